// The embedded functions server and `corvane-cloud serve` refuse a function call alike: same status,
// same message, same shape, since both take it through the one set of checks.
#include "localcloud/functions/function_registry.h"
#include "localcloud/server/functions_server.h"
#include "remote_fixture.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>

namespace {

using localcloud::Json;

struct Reply {
    int status = 0;
    QByteArray allow;
    Json json;
};

Reply send(QNetworkAccessManager& nam, const QString& url, const QByteArray& verb, const QByteArray& body,
           const QByteArray& authorization) {
    QNetworkRequest req{QUrl(url)};
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    if (!authorization.isEmpty()) req.setRawHeader("Authorization", authorization);
    QNetworkReply* reply = nam.sendCustomRequest(req, verb, body);
    EXPECT_TRUE(testsupport::spinUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(20)));
    Reply r;
    r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    r.allow = reply->rawHeader("Allow");
    r.json = Json::parse(reply->readAll().toStdString(), nullptr, false);
    reply->deleteLater();
    return r;
}

TEST(FunctionRefusals, BothServersRefuseAlike) {
    remotetest::ServedCloud served;
    cloud::Firestore db(served.store);
    localcloud::FunctionRegistry registry;
    localcloud::registerAllFunctions(registry);
    localcloud::FunctionsServer embedded(std::move(registry), db, *served.provider, served.dir() + "/releases");
    embedded.start();

    const QByteArray token = QByteArray::fromStdString(
        served.provider->signInWithPassword(served.cashier.email, served.cashier.password).idToken);
    const QByteArray bearer = "Bearer " + token;
    const QByteArray deep = "{\"a\": " + QByteArray(40, '[') + QByteArray(40, ']') + "}";
    struct Case {
        const char* name;
        QByteArray verb;
        QString function;
        QByteArray body;
        QByteArray authorization;
        int status;
        std::string message;
    };
    const std::vector<Case> cases{
        {"GET", "GET", "getUserProfile", {}, bearer, 405, "Método no permitido."},
        {"unknown function", "POST", "nothing", "{}", bearer, 404, "Función no encontrada."},
        {"a path below a function", "POST", "getUserProfile/x", "{}", bearer, 404, "Función no encontrada."},
        {"no token", "POST", "getUserProfile", "{}", {}, 401, "Tu sesión expiró. Inicia sesión de nuevo."},
        {"not a bearer", "POST", "getUserProfile", "{}", "Basic " + token, 401,
         "Tu sesión expiró. Inicia sesión de nuevo."},
        {"array body", "POST", "getUserProfile", "[1, 2]", bearer, 400, "La solicitud debe ser un objeto JSON."},
        {"broken body", "POST", "getUserProfile", "{\"a\": ", bearer, 400, "La solicitud debe ser un objeto JSON."},
        {"nested too deep", "POST", "getUserProfile", deep, bearer, 400,
         "La solicitud está anidada demasiado profundo."},
        {"over 1 MiB", "POST", "getUserProfile", "{\"x\": \"" + QByteArray(1024 * 1024, 'a') + "\"}", bearer, 413,
         "La solicitud es demasiado grande."},
    };
    QNetworkAccessManager nam;
    for (const QString& origin : {embedded.origin(), served.server->origin()}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(origin.toStdString() + " " + c.name);
            const Reply r = send(nam, origin + "/functions/" + c.function, c.verb, c.body, c.authorization);
            EXPECT_EQ(r.status, c.status);
            ASSERT_TRUE(r.json.is_object());
            EXPECT_EQ(r.json.value("success", true), false);
            EXPECT_EQ(r.json.value("message", std::string()), c.message);
            if (c.status == 405) {
                EXPECT_EQ(r.allow, "POST");
            }
        }
        // And both run the function for a good call.
        const Reply ok = send(nam, origin + "/functions/getUserProfile", "POST", "{}", bearer);
        EXPECT_EQ(ok.status, 200) << origin.toStdString() << " " << ok.json.dump();
    }
}

}  // namespace
