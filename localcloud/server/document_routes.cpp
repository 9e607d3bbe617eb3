// /documents/...: the controller of the document database (the messages of net/wire.h). It checks the
// caller's bearer ID token (401), the method (GET for the event stream, POST for the rest) and the body's
// text, decodes the message, hands it to the document service and writes its answer; a failure the
// service throws answers {"error": {code, message}} with the code's status.
#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/functions/function_call.h"
#include "localcloud/net/wire.h"
#include "localcloud/serve/document_service.h"
#include "localcloud/server/routes.h"
#include "platform/log.h"

namespace localcloud::routes {

namespace {

const QString kPrefix = QStringLiteral("/documents/");

// A terminal's event stream as the service sees it.
class ExchangeSink : public DocumentService::EventSink {
public:
    explicit ExchangeSink(std::shared_ptr<net::HttpExchange> exchange) : exchange_(std::move(exchange)) {}
    void send(const QByteArray& event, const QByteArray& data) override { exchange_->send(event, data); }
    void close() override { exchange_->close(); }

private:
    std::shared_ptr<net::HttpExchange> exchange_;
};

// The bearer token of an Authorization header that bearerCaller accepted.
std::string bearerToken(const QByteArray& authorization) {
    return authorization.trimmed().mid(7).trimmed().toStdString();
}

void openStream(DocumentService& documents, const std::shared_ptr<net::HttpExchange>& ex, const std::string& uid,
                const QByteArray& authorization) {
    const std::string id = documents.openStream(uid, bearerToken(authorization), std::make_shared<ExchangeSink>(ex));
    ex->startStream();
    ex->send("ready", wire::encode(cloud::Map{{"stream", id}}));
    ex->onClosed(documents.closer(id));
}

void serve(DocumentService& documents, const net::HttpRequest& req, const std::shared_ptr<net::HttpExchange>& ex,
           const IdTokenClaims& claims) {
    const QString op = req.path.mid(kPrefix.size());
    if (op == QLatin1String("listen")) {
        if (req.method != "GET") throw cloud::Exception("invalid-argument", "Método no permitido.");
        openStream(documents, ex, claims.uid, req.header("authorization"));
        return;
    }
    if (req.method != "POST") throw cloud::Exception("invalid-argument", "Método no permitido.");
    if (auto why = wire::textRefusal(std::string_view(req.body.constData(), static_cast<std::size_t>(req.body.size()))))
        throw cloud::Exception("invalid-argument", *why);
    const cloud::Map in = wire::decode(req.body);
    const access::CallerScope& scope = documents.scopeOf(claims.uid);
    QByteArray answer;
    if (op == QLatin1String("get"))
        answer = documents.get(scope, in);
    else if (op == QLatin1String("query"))
        answer = documents.query(scope, in);
    else if (op == QLatin1String("commit"))
        answer = documents.commit(scope, in);
    else if (op == QLatin1String("listen/add"))
        answer = documents.addListener(scope, in);
    else if (op == QLatin1String("listen/remove"))
        answer = documents.removeListener(scope, in);
    else
        throw cloud::Exception("not-found", "No encontrado.");
    ex->reply(200, answer, wire::kContentType);
}

}  // namespace

void addDocumentRoutes(net::Router& router, DocumentService& documents, const AuthProvider& auth,
                       const std::string& logName) {
    router.add(kPrefix, [&documents, &auth, logName](net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex) {
        QElapsedTimer timer;
        timer.start();
        std::string uid;
        try {
            const auto claims = functioncall::bearerCaller(req.header("authorization"), auth);
            if (!claims) {
                replyFailure(ex, "unauthenticated", functioncall::kSessionExpired);
            } else {
                uid = claims->uid;
                serve(documents, req, ex, *claims);
            }
        } catch (const cloud::Exception& e) {
            replyFailure(ex, e.code(), e.message());
        } catch (const std::exception& e) {
            corvane::log::record(logName, functioncall::loggablePath(req.path) + " failed", corvane::log::kError,
                                 e.what());
            replyFailure(ex, "internal", "Error interno.");
        }
        logRequest(logName, req, ex->status(), uid, timer);
    });
}

}  // namespace localcloud::routes
