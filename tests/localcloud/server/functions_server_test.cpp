// The local cloud's HTTP server on 127.0.0.1: routing, the checks every function gets (method, size, token,
// JSON object), reply headers, logs, and the release files.
#include "cloud/value_json.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/server/functions_server.h"
#include "localcloud/store/document_store.h"
#include "platform/log.h"
#include "support/event_loop.h"
#include "support/test_certificates.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QSslConfiguration>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

using localcloud::ErrorStyle;
using localcloud::FunctionContext;
using localcloud::FunctionReply;
using localcloud::Json;

namespace {

// The parts of a reply that the tests look at, copied out so that they outlive the network reply.
// A status of 0 means that no HTTP answer came.
struct HttpResult {
    int status = 0;
    QByteArray contentType;
    QByteArray cacheControl;
    QByteArray allow;
    QByteArray body;
    // Parsing with exceptions off turns a malformed body into a discarded value, for which
    // is_object() is false, so a test can report it instead of ending on a throw.
    Json json() const { return Json::parse(body.toStdString(), nullptr, false); }
};

// Sends back the caller the server worked out and the body as it was parsed, so a test can compare
// both with what it sent.
QCoro::Task<FunctionReply> echo(FunctionContext ctx, Json body) {
    co_return FunctionReply::ok(
        Json{{"success", true}, {"uid", ctx.caller.uid}, {"email", ctx.caller.email}, {"body", body}});
}

// Suspends twice, first on a timer and then on the store, so its reply is ready only after the
// event loop has run. The context is taken by value and the timer is a local, so both live in the
// coroutine's frame across the waits.
QCoro::Task<FunctionReply> later(FunctionContext ctx, Json) {
    QTimer t;
    t.setSingleShot(true);
    t.start(20);
    co_await t;
    auto snap = co_await ctx.db.doc("users/" + ctx.caller.uid).get();
    co_return FunctionReply::ok(Json{{"success", true}, {"exists", snap.exists()}});
}

QCoro::Task<FunctionReply> boom(FunctionContext, Json) {
    throw std::runtime_error("something broke");
    // Never reached, but it makes this function a coroutine. Without it the exception would leave
    // the call itself instead of being kept in the task and rethrown where the task is awaited.
    co_return FunctionReply{};
}

QCoro::Task<FunctionReply> refuse(FunctionContext ctx, Json) {
    // Leaves the reply's shape to the context, so the error style given at registration decides
    // how this refusal looks.
    co_return ctx.failure(409, "La caja ya tiene una sesión abierta.");
}

class ServerTest : public ::testing::Test {
protected:
    // Gives every test a fresh directory with its own store, account and running server. The
    // accounts and the document store share one SQLite file.
    void SetUp() override {
        const std::string file = dir_.filePath("store.sqlite").toStdString();
        db_ = std::make_unique<cloud::Firestore>(localcloud::openDocumentStore(QString::fromStdString(file)));
        auth_ = std::make_unique<localcloud::AuthProvider>(file, dir_.filePath("secret.bin").toStdString());
        // The token of a real sign-up, used by post() and by the tests that write their own
        // header; the uid is what the server should work out from it.
        token_ = auth_->signUp("cajero@corvane.test", "secreto123").idToken;
        uid_ = auth_->findByEmail("cajero@corvane.test")->uid;

        localcloud::FunctionRegistry registry;
        registry.add("echo", echo);
        registry.add("later", later);
        registry.add("boom", boom);
        // The only function registered with ErrorStatus; the others keep the default style, whose
        // refusals carry success and message.
        registry.add("refuse", refuse, ErrorStyle::ErrorStatus);
        // The releases directory is only named here. Nothing creates it until a test does.
        server_ =
            std::make_unique<localcloud::FunctionsServer>(std::move(registry), *db_, *auth_, dir_.filePath("releases"));
        server_->start();
    }

    // Sends one request and runs the event loop until the reply has finished, so tests read as if
    // the call were blocking. An empty authorization leaves the header out altogether, which is
    // how the cases without a token are made.
    HttpResult send(const QByteArray& verb, const QString& path, const QByteArray& body,
                    const QByteArray& authorization) {
        QNetworkRequest req(QUrl(server_->origin() + path));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        if (!authorization.isEmpty()) req.setRawHeader("Authorization", authorization);
        QNetworkReply* reply = nam_.sendCustomRequest(req, verb, body);
        // The reply advances only while events are processed, so its status, headers and body are
        // read after this wait.
        EXPECT_TRUE(testsupport::spinUntil([reply] { return reply->isFinished(); }));
        HttpResult r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.contentType = reply->rawHeader("Content-Type");
        r.cacheControl = reply->rawHeader("Cache-Control");
        r.allow = reply->rawHeader("Allow");
        r.body = reply->readAll();
        reply->deleteLater();
        return r;
    }
    // Calls a function with the valid token. The default body is the smallest one that passes the
    // check for a JSON object.
    HttpResult post(const QString& name, const QByteArray& body = "{}") {
        return send("POST", "/functions/" + name, body, "Bearer " + QByteArray::fromStdString(token_));
    }

    // Members are destroyed in reverse order: the server goes before the accounts and the store it
    // was given, and the directory goes last. Declared further down, the directory would be
    // removed while the SQLite file in it was still in use.
    QTemporaryDir dir_;
    std::unique_ptr<cloud::Firestore> db_;
    std::unique_ptr<localcloud::AuthProvider> auth_;
    std::unique_ptr<localcloud::FunctionsServer> server_;
    QNetworkAccessManager nam_;
    std::string token_;
    std::string uid_;
};

TEST_F(ServerTest, ListensOnLoopbackAndNamesItsAddresses) {
    EXPECT_NE(server_->port(), 0);
    EXPECT_EQ(server_->functionsBaseUrl(), QString("http://127.0.0.1:%1/functions").arg(server_->port()));
    EXPECT_EQ(server_->releaseManifestUrl(),
              QString("http://127.0.0.1:%1/corvane-releases/windows/latest.json").arg(server_->port()));
}

TEST_F(ServerTest, AFunctionGetsTheVerifiedCallerAndTheBodyWithItsKindsAndOrder) {
    // The body names another uid under createdBy. It must come back as plain data, while the
    // caller's uid still comes from the token.
    const auto r = post("echo", R"({"z": 1, "a": 2.0, "m": {"q": [1, 2.5, "x"]}, "createdBy": {"uid": "intruso"}})");
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
    const Json j = r.json();
    EXPECT_EQ(j["uid"], uid_);
    EXPECT_EQ(j["email"], "cajero@corvane.test");
    // Comparing the dumped text checks order and kinds together: z stays ahead of a, and 2.0 does
    // not shrink to 2. Only the blanks between tokens are gone.
    EXPECT_EQ(j["body"].dump(), R"({"z":1,"a":2.0,"m":{"q":[1,2.5,"x"]},"createdBy":{"uid":"intruso"}})");
    EXPECT_TRUE(j["success"].is_boolean());
}

TEST_F(ServerTest, AnAsyncFunctionMayAwaitTheStore) {
    const auto r = post("later");
    EXPECT_EQ(r.status, 200);
    // No document was written under users/ for this account, so a completed read reports false.
    // The answer shows that the function resumed after both waits.
    EXPECT_EQ(r.json()["exists"], false);
}

TEST_F(ServerTest, EveryRefusalIsAJsonObjectWithTheCharset) {
    const QByteArray bearer = "Bearer " + QByteArray::fromStdString(token_);
    // Spoil the signature's first character: the last one carries two padding bits a decoder ignores.
    std::string wrongSig = token_;
    {
        // Picks the character after the last dot. An 'A' becomes 'B' and anything else becomes
        // 'A', so the signature is sure to differ from the real one.
        char& first = wrongSig[token_.rfind('.') + 1];
        first = first == 'A' ? 'B' : 'A';
    }
    struct Case {
        const char* name;
        QByteArray verb;
        QString path;
        QByteArray body;
        QByteArray authorization;
        int status;
        const char* message;
    };
    // The filler alone is 1,048,576 bytes, and the JSON around it adds nine, which puts the body
    // just over 1 MiB.
    const QByteArray big = "{\"x\": \"" + QByteArray(1024 * 1024, 'a') + "\"}";
    // Each row spoils one thing and keeps the rest valid, so the status can be put down to that
    // one check. In the last row the client gets the general message and not the exception's own
    // text.
    const std::vector<Case> cases = {
        {"GET", "GET", "/functions/echo", {}, bearer, 405, "Método no permitido."},
        {"PUT", "PUT", "/functions/echo", "{}", bearer, 405, "Método no permitido."},
        {"unknown function", "POST", "/functions/nothing", "{}", bearer, 404, "Función no encontrada."},
        {"outside /functions", "POST", "/other", "{}", bearer, 404, "No encontrado."},
        {"over 1 MiB", "POST", "/functions/echo", big, bearer, 413, "La solicitud es demasiado grande."},
        {"no token", "POST", "/functions/echo", "{}", {}, 401, "Tu sesión expiró. Inicia sesión de nuevo."},
        {"bad signature", "POST", "/functions/echo", "{}", "Bearer " + QByteArray::fromStdString(wrongSig), 401,
         "Tu sesión expiró. Inicia sesión de nuevo."},
        {"not a bearer", "POST", "/functions/echo", "{}", "Basic " + QByteArray::fromStdString(token_), 401,
         "Tu sesión expiró. Inicia sesión de nuevo."},
        {"array body", "POST", "/functions/echo", "[1, 2]", bearer, 400, "La solicitud debe ser un objeto JSON."},
        {"broken JSON", "POST", "/functions/echo", "{\"a\": ", bearer, 400, "La solicitud debe ser un objeto JSON."},
        {"empty body", "POST", "/functions/echo", "", bearer, 400, "La solicitud debe ser un objeto JSON."},
        {"function throws", "POST", "/functions/boom", "{}", bearer, 500, "Error interno."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto r = send(c.verb, c.path, c.body, c.authorization);
        EXPECT_EQ(r.status, c.status);
        EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
        const Json j = r.json();
        // Asserted because the lookups below need an object; the start of the body is printed to
        // show what came instead.
        ASSERT_TRUE(j.is_object()) << r.body.left(200).toStdString();
        EXPECT_EQ(j["success"], false);
        EXPECT_EQ(j["message"], c.message);
        // A 405 must also name the method that is accepted.
        if (c.status == 405) {
            EXPECT_EQ(r.allow, "POST");
        }
    }
}

TEST_F(ServerTest, TheRegisterStyleFunctionRefusesInItsOwnShape) {
    auto r = post("refuse");
    EXPECT_EQ(r.status, 409);
    // The whole body is compared, so a leftover success or message field at the top level would
    // fail. Status 409 appears in the text as FAILED_PRECONDITION.
    EXPECT_EQ(r.json().dump(),
              R"({"error":{"status":"FAILED_PRECONDITION","message":"La caja ya tiene una sesión abierta."}})");
    // Without a token the server refuses before the function runs, yet the reply still takes the
    // shape this function was registered with.
    r = send("POST", "/functions/refuse", "{}", {});
    EXPECT_EQ(r.status, 401);
    EXPECT_EQ(r.json()["error"]["status"], "UNAUTHENTICATED");
    EXPECT_EQ(r.json()["error"]["message"], "Tu sesión expiró. Inicia sesión de nuevo.");
}

TEST_F(ServerTest, ATokenOfADisabledAccountIsRefused) {
    // The token was issued earlier and is itself unchanged, so the 401 has to come from the
    // account's present state and not from the signature.
    auth_->setDisabled("cajero@corvane.test", true);
    EXPECT_EQ(post("echo").status, 401);
}

TEST_F(ServerTest, LogsMethodPathStatusAndUidButNeverTokensOrBodies) {
    // Has to exist before the requests, since the test reads its records afterwards.
    corvane::log::LogCapture capture;
    post("echo", R"({"password": "secreto-en-el-cuerpo"})");
    // The throwing function brings the error path's records under the same checks.
    post("boom", R"({"password": "secreto-en-el-cuerpo"})");
    bool sawEcho = false;
    for (const auto& rec : capture.records()) {
        const std::string all = rec.message + rec.error;
        EXPECT_EQ(all.find(token_), std::string::npos);
        // Also finds a token that was logged cut short, as long as its first 20 characters are
        // there.
        EXPECT_EQ(all.find(token_.substr(0, 20)), std::string::npos);
        EXPECT_EQ(all.find("secreto-en-el-cuerpo"), std::string::npos);
        // rfind with position 0 matches only at the start of the message, so more text may follow
        // the uid.
        if (rec.name == "LocalCloud.server" && rec.message.rfind("POST /functions/echo 200 uid=" + uid_, 0) == 0)
            sawEcho = true;
    }
    // Without this the loop above would also pass if nothing had been logged at all.
    EXPECT_TRUE(sawEcho);
}

TEST_F(ServerTest, ServesTheReleaseManifestWithoutCacheAnd404WhenAbsent) {
    const QString path = "/corvane-releases/windows/latest.json";
    // Sent without a token: the manifest is open to callers who are not signed in, so the only
    // reason for this 404 is the missing file.
    auto r = send("GET", path, {}, {});
    EXPECT_EQ(r.status, 404);
    EXPECT_EQ(r.contentType, "application/json; charset=utf-8");

    // The directory and file appear while the server is already running, so the 200 below shows
    // that the manifest is looked up at request time.
    QDir().mkpath(dir_.filePath("releases/windows"));
    QFile f(dir_.filePath("releases/windows/latest.json"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // In a raw string the \n stays a backslash and a letter in the file. It becomes a line break
    // only when the JSON is parsed, as the changelog check expects.
    f.write(R"({"version": "0.0.0", "changelog": "línea 1\nlínea 2"})");
    f.close();
    // A real file one level above the windows directory. Because it exists, the 404 further down
    // means it was refused and not merely absent.
    QFile secret(dir_.filePath("releases/secret.txt"));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("no");
    secret.close();

    r = send("GET", path, {}, {});
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.contentType, "application/json; charset=utf-8");
    EXPECT_EQ(r.cacheControl, "no-cache");
    EXPECT_EQ(r.json()["changelog"], "línea 1\nlínea 2");

    EXPECT_EQ(send("POST", path, "{}", {}).status, 405);
    // With the slash encoded, "..%2Fsecret.txt" is a single path segment, so the client does not
    // resolve the dots away and the server gets to see them.
    EXPECT_EQ(send("GET", "/corvane-releases/windows/..%2Fsecret.txt", {}, {}).status, 404);
    EXPECT_EQ(send("GET", "/corvane-releases/windows/.hidden", {}, {}).status, 404);
}

// start() returns as soon as the port listens; the server itself is made on its thread afterwards. Whatever
// reaches the port in between is answered, and a server stopped right after starting stops cleanly.
TEST_F(ServerTest, AConnectionMadeTheMomentItStartsIsAnsweredAndAnEarlyStopIsClean) {
    for (int i = 0; i < 5; ++i) {
        // The registry is empty and the request below has no token, so the expected 404 also shows
        // that an unknown function is reported before a missing token.
        localcloud::FunctionsServer server(localcloud::FunctionRegistry{}, *db_, *auth_, dir_.filePath("releases"));
        const quint16 port = server.start();
        ASSERT_NE(port, 0);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, port);
        // Written without waiting for the connection: the socket holds the bytes and sends them
        // once it is connected, which brings the request in as early as possible.
        socket.write("POST /functions/echo HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Length: 2\r\n\r\n{}");
        QByteArray answer;
        EXPECT_TRUE(testsupport::spinUntil([&] {
            answer += socket.readAll();
            // The end of the head is enough, because only the status line is checked.
            return answer.contains("\r\n\r\n");
        }));
        EXPECT_TRUE(answer.startsWith("HTTP/1.1 404")) << answer.toStdString();
    }
    for (int i = 0; i < 5; ++i) {
        localcloud::FunctionsServer server(localcloud::FunctionRegistry{}, *db_, *auth_, dir_.filePath("releases"));
        // The server is destroyed at the end of each pass, right after start() has returned and
        // before anyone has connected.
        EXPECT_NE(server.start(), 0);
    }
}

// The embedded server takes requests through the served cloud's HTTP layer: a body over the limit is refused
// from its declared length before any of it arrives, and the framing a lenient parser would let through
// gets 400 before any function runs.
TEST_F(ServerTest, RefusesAnOversizedBodyBeforeReadingItAndMalformedFraming) {
    // These requests go through a bare socket because a network access manager writes its own
    // well-formed head and could not send such framing.
    struct Case {
        const char* name;
        QByteArray request;
        const char* status;
    };
    const QByteArray auth = "Authorization: Bearer " + QByteArray::fromStdString(token_) + "\r\n";
    // The first row declares 67,108,864 bytes, which is 64 × 1024 × 1024, and sends none, so a 413
    // can rest only on the header. The others write the length with a sign, put a blank before the
    // colon, or continue a header on an indented line.
    const std::vector<Case> cases{
        {"64 MiB declared, none sent",
         "POST /functions/echo HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: 67108864\r\n\r\n", "HTTP/1.1 413 "},
        {"signed length", "POST /functions/echo HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length: +2\r\n\r\n{}",
         "HTTP/1.1 400 "},
        {"blank before the colon",
         "POST /functions/echo HTTP/1.1\r\nHost: x\r\n" + auth + "Content-Length : 2\r\n\r\n{}", "HTTP/1.1 400 "},
        {"folded line",
         "POST /functions/echo HTTP/1.1\r\nHost: x\r\n" + auth + "X-Note: a\r\n b\r\nContent-Length: 2\r\n\r\n{}",
         "HTTP/1.1 400 "},
    };
    corvane::log::LogCapture capture;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTcpSocket socket;
        socket.connectToHost(QHostAddress::LocalHost, server_->port());
        socket.write(c.request);
        QByteArray answer;
        EXPECT_TRUE(testsupport::spinUntil([&] {
            answer += socket.readAll();
            // Stops at the closing brace of a JSON body, or when the server has closed the
            // connection, so a refusal without a body does not wait for the timeout.
            return answer.contains("}") || socket.state() == QAbstractSocket::UnconnectedState;
        }));
        EXPECT_TRUE(answer.startsWith(c.status)) << answer.left(80).toStdString();
    }
    // No function ran: nothing reached the functions' routes.
    for (const auto& rec : capture.records())
        EXPECT_EQ(rec.message.find("POST /functions/echo"), std::string::npos) << rec.message;
}

// With a certificate the server speaks HTTPS on its port.
TEST_F(ServerTest, WithACertificateItAnswersOverHttps) {
    // Writes cert.pem and key.pem into the test's directory; where that cannot be done the test is
    // skipped rather than failed.
    if (!testsupport::makeCertificate(dir_.path())) GTEST_SKIP() << "openssl is not installed";

    localcloud::FunctionRegistry registry;
    registry.add("echo", echo);
    localcloud::FunctionsServer server(std::move(registry), *db_, *auth_, dir_.filePath("releases"));
    // Set before start(), so that the port speaks TLS from its first connection. This server runs
    // beside the fixture's own, on another port.
    server.useTls(dir_.filePath("cert.pem"), dir_.filePath("key.pem"));
    server.start();
    ASSERT_TRUE(server.origin().startsWith("https://127.0.0.1:"));

    QNetworkRequest req(QUrl(server.functionsBaseUrl() + "/echo"));
    req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
    req.setRawHeader("Authorization", "Bearer " + QByteArray::fromStdString(token_));
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    // Replaces the default authorities with the test's own certificate for this request alone.
    // Verification stays on, so the request succeeds only if the server presents a certificate
    // that this one vouches for.
    tls.setCaCertificates(QSslCertificate::fromPath(dir_.filePath("cert.pem")));
    req.setSslConfiguration(tls);
    QNetworkReply* reply = nam_.post(req, QByteArray("{}"));
    // Asserted, because the error and the body mean nothing until the reply has finished.
    ASSERT_TRUE(testsupport::spinUntil([reply] { return reply->isFinished(); }));
    EXPECT_EQ(reply->error(), QNetworkReply::NoError) << reply->errorString().toStdString();
    EXPECT_EQ(Json::parse(reply->readAll().toStdString(), nullptr, false)["uid"], uid_);
    reply->deleteLater();
}

}  // namespace
