// POST /functions/<name>: the controller of the cloud functions. The HTTP layer has already refused an
// oversized body (413, from its declared length); here the method and name (405, 404), the caller's token
// (401) and the body (400) are checked by the one set of checks (functions/function_call.h) before the
// function runs on the server's thread.
#include "localcloud/functions/function_call.h"
#include "localcloud/server/routes.h"

#include <map>

namespace localcloud {

// The style picks the body's shape: a 404 with message "x" becomes
// {"error":{"status":"NOT_FOUND","message":"x"}} for ErrorStatus and
// {"success":false,"message":"x"} otherwise.
FunctionReply FunctionReply::failure(ErrorStyle style, int status, const std::string& message) {
    if (style == ErrorStyle::ErrorStatus)
        return {status, Json{{"error", Json{{"status", errorStatusName(status)}, {"message", message}}}}};
    return {status, Json{{"success", false}, {"message", message}}};
}

// 405 and 413 share their name with 400, so a client that must tell them apart needs the HTTP
// status. Codes not listed fall into two groups: 502 gives INTERNAL, 418 gives UNKNOWN.
std::string errorStatusName(int httpStatus) {
    switch (httpStatus) {
        case 400: return "INVALID_ARGUMENT";
        case 401: return "UNAUTHENTICATED";
        case 403: return "PERMISSION_DENIED";
        case 404: return "NOT_FOUND";
        case 405: return "INVALID_ARGUMENT";
        case 409: return "FAILED_PRECONDITION";
        case 413: return "INVALID_ARGUMENT";
        case 429: return "RESOURCE_EXHAUSTED";
        case 503: return "UNAVAILABLE";
        default: return httpStatus >= 500 ? "INTERNAL" : "UNKNOWN";
    }
}

namespace routes {

namespace {

const QString kPrefix = QStringLiteral("/functions/");

// Takes its parameters by value because the coroutine can outlive the handler that started it.
// entry is a plain pointer, so the registry must keep that function in place until the run ends.
QCoro::Task<void> runFunction(net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex, const FunctionEntry* entry,
                              FunctionContext ctx, Json body, std::string logName, QElapsedTimer timer) {
    // Copied before ctx is moved into the call, since the log line needs it afterwards.
    const std::string uid = ctx.caller.uid;
    QCoro::Task<FunctionReply> call =
        functioncall::run(*entry, std::move(ctx), std::move(body), logName, functioncall::loggablePath(req.path));
    const FunctionReply r = co_await std::move(call);
    // Nothing is sent when the client or the server went meanwhile; the exchange knows.
    replyJson(ex, r.status, r.body);
    logRequest(logName, req, r.status, uid, timer);
}

}  // namespace

void addFunctionRoutes(net::Router& router, const ServerParts& parts) {
    // The references bind to the objects behind parts, not to parts itself: parts may be a local
    // of the caller, but the registry, store and auth provider must outlive the router.
    router.add(kPrefix, [&registry = parts.registry, &db = parts.db, &auth = parts.auth, logName = parts.logName](
                            net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex) {
        QElapsedTimer timer;
        timer.start();
        const QString name = req.path.mid(kPrefix.size());
        // A name with a slash is not looked up and counts as unknown; a null entry also means
        // SuccessMessage as the style of the refusal.
        const FunctionEntry* entry = name.contains(QLatin1Char('/')) ? nullptr : registry.find(name.toStdString());
        const ErrorStyle style = entry ? entry->errorStyle : ErrorStyle::SuccessMessage;
        std::string uid;
        // uid is captured by reference: a refusal before the token check logs "-", one for a bad
        // body logs the caller.
        auto fail = [&](int status, const std::string& message, const net::HttpExchange::Headers& extra = {}) {
            const auto r = FunctionReply::failure(style, status, message);
            replyJson(ex, r.status, r.body, extra);
            logRequest(logName, req, status, uid, timer);
        };
        if (auto refused = functioncall::refuseMethodOrName(req.method.toStdString(), entry))
            return fail(refused->status, refused->message, refused->headers);
        const std::optional<IdTokenClaims> claims = functioncall::bearerCaller(req.header("authorization"), auth);
        if (!claims) return fail(401, functioncall::kSessionExpired);
        uid = claims->uid;
        std::variant<Json, functioncall::Refusal> body = functioncall::parseBody(req.body);
        // req travels on into the coroutine for its log line, so the raw body is dropped here
        // rather than held while the function runs.
        req.body.clear();
        if (const auto* refused = std::get_if<functioncall::Refusal>(&body))
            return fail(refused->status, refused->message);
        std::map<std::string, std::string> headers;
        // Keeps the bearer token out of ctx.headers; the comparison expects lower-case header
        // names.
        for (const auto& [k, v] : req.headers)
            if (k != "authorization") headers[k.toStdString()] = v.toStdString();
        req.headers.clear();
        FunctionContext ctx{Caller{claims->uid, claims->email}, db, auth, std::move(headers), style};
        // The task is not kept: the handler may return before the function has answered, and the
        // coroutine then sends the reply.
        runFunction(std::move(req), std::move(ex), entry, std::move(ctx), std::move(std::get<Json>(body)), logName,
                    timer);
    });
}

}  // namespace routes
}  // namespace localcloud
