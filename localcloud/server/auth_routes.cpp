// POST /auth/<operation>: the controller of accounts and tokens. It reads the JSON body, calls the auth
// backend (the store's accounts, off the server's thread) and answers its tokens or its failure:
//
//   signUp | signInWithPassword   {email, password}                        -> {uid, email, idToken, refreshToken,
//   expiresIn} token                         {grant_type: "refresh_token", refresh_token} -> the same signOut
//   {refresh_token}                           -> {}
//
// A failure of the backend answers {"error": {code, message}} with the status its code has
// (AuthProvider::httpStatus); a request that is not a POST of a JSON object answers as the documents' do.
#include "cloud/auth_backend.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/functions/function_call.h"
#include "localcloud/server/routes.h"

#include <QCoro/QCoroTask>

namespace localcloud::routes {

namespace {

const QString kPrefix = QStringLiteral("/auth/");

Json tokenJson(const cloud::TokenReply& r) {
    return Json{{"uid", r.uid},
                {"email", r.email},
                {"idToken", r.idToken},
                {"refreshToken", r.refreshToken},
                {"expiresIn", r.expiresIn}};
}

QCoro::Task<void> runAuth(net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex,
                          std::shared_ptr<cloud::AuthBackend> backend, Json body, std::string logName,
                          QElapsedTimer timer) {
    const std::string op = req.path.mid(kPrefix.size()).toStdString();
    auto text = [&](const char* key) {
        return body.contains(key) && body[key].is_string() ? body[key].get<std::string>() : std::string();
    };
    int status = 200;
    Json reply;
    try {
        if (op == "signUp" || op == "signInWithPassword") {
            std::string email = text("email");
            std::string password = text("password");
            QCoro::Task<cloud::TokenReply> task =
                op == "signUp" ? backend->signUp(std::move(email), std::move(password))
                               : backend->signInWithPassword(std::move(email), std::move(password));
            const cloud::TokenReply r = co_await std::move(task);
            reply = tokenJson(r);
        } else if (op == "token") {
            if (text("grant_type") != "refresh_token")
                throw cloud::AuthException("invalid-refresh-token", "grant_type");
            std::string refresh = text("refresh_token");
            const cloud::TokenReply r = co_await backend->refreshIdToken(std::move(refresh));
            reply = tokenJson(r);
        } else if (op == "signOut") {
            std::string refresh = text("refresh_token");
            co_await backend->signOut(std::move(refresh));
            reply = Json::object();
        } else {
            throw cloud::AuthException("operation-not-allowed", "Operación no disponible.");
        }
    } catch (const cloud::AuthException& e) {
        status = AuthProvider::httpStatus(e.code());
        reply = Json{{"error", {{"code", e.code()}, {"message", e.message()}}}};
    } catch (const std::exception&) {
        status = 400;
        reply = Json{{"error", {{"code", "unknown"}, {"message", "Error interno."}}}};
    }
    // Nothing is sent when the client or the server went meanwhile; the exchange knows.
    replyJson(ex, status, reply);
    // Never the body: it holds passwords and tokens.
    logRequest(logName, req, status, {}, timer);
}

}  // namespace

void addAuthRoutes(net::Router& router, std::shared_ptr<cloud::AuthBackend> accounts, const std::string& logName) {
    router.add(kPrefix,
               [accounts = std::move(accounts), logName](net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex) {
                   QElapsedTimer timer;
                   timer.start();
                   auto refuse = [&](const std::string& message) {
                       replyFailure(ex, "invalid-argument", message);
                       logRequest(logName, req, ex->status(), {}, timer);
                   };
                   if (req.method != "POST") return refuse("Método no permitido.");
                   std::variant<Json, functioncall::Refusal> body = functioncall::parseBody(req.body);
                   if (!std::holds_alternative<Json>(body)) return refuse("La solicitud debe ser un objeto JSON.");
                   req.body.clear();
                   runAuth(std::move(req), std::move(ex), accounts, std::move(std::get<Json>(body)), logName, timer);
               });
}

}  // namespace localcloud::routes
