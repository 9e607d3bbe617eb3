/*
 * Exercises RegisterOrchestrator against a real HTTP server on the local machine, from the request
 * it sends to the exception or success the caller sees. ScriptedServer gives a chosen reply or
 * stays silent and records what arrived, while token() or a signed-in cloud::Auth supplies the
 * bearer token. The tests cover how replies become messages, what is logged, how a silent or
 * unreachable server ends, and when an idempotency key is reused. Server and client share one
 * event loop, so the server answers only while a test awaits or spins. Function limits, the auth
 * instance and the functions base URL outlive a single orchestrator, so the tests set them before
 * the call that depends on them.
 */
#include "cloud/auth.h"
#include "cloud/auth_backend.h"
#include "cloud/value_json.h"
#include "platform/log.h"
#include "services/environment_config.h"
#include "services/operation_keys.h"
#include "services/register_orchestrator.h"
#include "support/event_loop.h"
#include "support/function_limits.h"
#include "support/idempotency_key.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// A one-route HTTP server that answers every request with a fixed status and body (or never answers).
class ScriptedServer {
public:
    ScriptedServer() {
        // Port 0 lets the system choose a free port, which url() then reads back; the address is
        // therefore known only after this call.
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            // One signal may stand for several waiting connections, so the loop takes them until
            // none is left.
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                ++connections;
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { onData(s); });
            }
        });
    }
    QUrl url() const {
        return QUrl(QString("http://127.0.0.1:%1/functions/updateRegisterOnCall").arg(server_.serverPort()));
    }

    // Status and body are read when a request is complete, so a test can change them between calls
    // on the same server.
    int status = 200;
    QByteArray body = R"({"result":{}})";
    // When true, a request is still recorded but its socket stays open without a reply, which the
    // client sees as a hung server.
    bool silent = false;
    // Counts accepted connections, even one that never sends a full request.
    int connections = 0;
    QByteArray lastRequest;
    std::vector<QByteArray> bodies;  // every request's body, in order

private:
    // Gathers bytes until one whole request is there, then records and answers it. readyRead may
    // deliver a request in pieces, so an incomplete one returns early and waits for the next
    // signal. The buffer is shared by the sockets, which requires requests to come one after
    // another.
    void onData(QTcpSocket* s) {
        buffer_ += s->readAll();
        const int headerEnd = buffer_.indexOf("\r\n\r\n");
        if (headerEnd < 0) return;
        // Header names are matched in lower case because HTTP lets a client write them in any
        // case; the recorded request keeps its original letters.
        const QByteArray head = buffer_.left(headerEnd).toLower();
        const int lenAt = head.indexOf("content-length:");
        // 15 is the length of "content-length:". A request without that header counts as having no
        // body.
        const int len =
            lenAt < 0 ? 0 : head.mid(lenAt + 15, head.indexOf("\r\n", lenAt) - lenAt - 15).trimmed().toInt();
        // The 4 skips the blank line "\r\n\r\n" between head and body. With the head ending at 200
        // and a length of 50, the request is complete at 254 bytes.
        if (buffer_.size() < headerEnd + 4 + len) return;
        lastRequest = buffer_;
        bodies.push_back(buffer_.mid(headerEnd + 4, len));
        // Cleared before the silent return too, so that a repeated request starts from an empty
        // buffer.
        buffer_.clear();
        if (silent) return;
        QByteArray reply = "HTTP/1.1 " + QByteArray::number(status) +
                           " X\r\nContent-Type: application/json\r\n"
                           "Content-Length: " +
                           QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
        s->write(reply);
        // Closes only after the pending reply has been written, so the client gets the whole body.
        s->disconnectFromHost();
    }
    QTcpServer server_;
    QByteArray buffer_;
};

RegisterOrchestrator::TokenProvider token(std::optional<QString> t) {
    // The coroutine reads t through the closure, so the provider must stay alive until its task
    // has finished.
    return [t]() -> QCoro::Task<std::optional<QString>> { co_return t; };
}

cloud::Map openPayload() {
    return cloud::Map{{"action", "open"},
                      {"orgId", "org"},
                      {"branchId", "b"},
                      {"registerId", "caja-1"},
                      {"createdBy", cloud::Map{{"employeeId", "EMP-1"}}},
                      {"baseCashMXN", 500.5}};
}

// The message of the RegisterOrchestratorException the call ends with ("" when it succeeds).
std::string outcome(RegisterOrchestrator& o) {
    try {
        // Other exception types are not caught here and reach the test itself.
        testsupport::await(o.update(openPayload()));
        return "";
    } catch (const RegisterOrchestratorException& e) {
        return e.message;
    }
}

}  // namespace

TEST(RegisterOrchestrator, ReplyRules) {
    struct Case {
        int status;
        QByteArray body;
        std::string expected;
    };
    // The presence of "result" or "data" makes a success, even when the result is null. An "error"
    // wins over a result beside it, also with status 200. An error without a message yields the
    // general text with the status, here 400, and a body that is not a JSON object is an invalid
    // reply whatever its status.
    const std::vector<Case> cases{
        {200, R"({"result":null})", ""},
        {200, R"({"data":{"sessionId":"s"}})", ""},
        {200, "{}", "La función devolvió una respuesta inválida."},
        {200, R"({"error":{"message":"La caja ya tiene una sesión abierta."},"result":{}})",
         "La caja ya tiene una sesión abierta."},
        {400, R"({"error":{"status":"INVALID_ARGUMENT"}})", "No se pudo actualizar la caja (400)."},
        {409, R"({"error":{"status":"X","message":"Fondos insuficientes en la caja."}})",
         "Fondos insuficientes en la caja."},
        {500, "<html>oops</html>", "La función devolvió una respuesta inválida."},
        {200, "[]", "La función devolvió una respuesta inválida."},
        {201, R"({"result":1})", ""},
    };
    ScriptedServer server;
    for (const auto& c : cases) {
        server.status = c.status;
        server.body = c.body;
        RegisterOrchestrator o(server.url(), token(QString("tok")));
        EXPECT_EQ(outcome(o), c.expected) << c.status << " " << c.body.toStdString();
    }
}

TEST(RegisterOrchestrator, SendsTheEnvelopeWithBearerAndLogs) {
    ScriptedServer server;
    // Must exist before the call, since it collects the records the call writes.
    corvane::log::LogCapture capture;
    RegisterOrchestrator o(server.url(), token(QString("tok-123")));
    EXPECT_EQ(outcome(o), "");
    const QByteArray req = server.lastRequest;
    EXPECT_TRUE(req.startsWith("POST /functions/updateRegisterOnCall"));
    EXPECT_TRUE(req.contains("Authorization: Bearer tok-123") || req.contains("authorization: Bearer tok-123"));
    EXPECT_TRUE(req.toLower().contains("content-type: application/json"));
    const QByteArray body = req.mid(req.indexOf("\r\n\r\n") + 4);
    // The key is taken out before comparing because it differs from one operation to the next.
    EXPECT_EQ(
        testsupport::withoutIdempotencyKey(body),
        R"({"data":{"action":"open","orgId":"org","branchId":"b","registerId":"caja-1","createdBy":{"employeeId":"EMP-1"},"baseCashMXN":500.5}})");
    std::vector<std::string> logged;
    // Console lines are left out so that only the orchestrator's own records are counted.
    for (const auto& r : capture.records())
        if (!r.isConsoleLine && r.name == "RegisterOrchestrator") logged.push_back(r.message);
    ASSERT_EQ(logged.size(), 2u);
    // The logged payload is the body exactly as sent, idempotency key included, whereas the bearer
    // token must appear in neither record.
    EXPECT_EQ(logged[0], "POST " + server.url().toString().toStdString() + " payload=" + body.toStdString());
    EXPECT_EQ(logged[1], "POST " + server.url().toString().toStdString() + R"( status=200 response={"result":{}})");
    for (const auto& l : logged) EXPECT_EQ(l.find("tok-123"), std::string::npos);
}

TEST(RegisterOrchestrator, NoSessionSendsNothing) {
    ScriptedServer server;
    // A missing token and an empty one are treated alike: both mean that there is no session.
    for (auto t : {std::optional<QString>(), std::optional<QString>(QString())}) {
        RegisterOrchestrator o(server.url(), token(t));
        EXPECT_EQ(outcome(o), "No hay una sesión autenticada para actualizar la caja.");
    }
    // A connection is counted only when the event loop runs, so without this wait a stray one
    // could go unnoticed.
    testsupport::spinFor(50ms);
    EXPECT_EQ(server.connections, 0);
}

// A server that says nothing gets the same call again (same body, same key) until the operation's one
// deadline; then the cashier reads that the outcome is not known.
TEST(RegisterOrchestrator, AHungServerIsAskedAgainUntilTheDeadline) {
    // One silent attempt and its pause take about 170 ms, so several fit into the 800 ms deadline;
    // two are enough for the check below.
    testsupport::ScopedFunctionLimits limits({.silentServer = 150ms, .retryPause = 20ms});
    ScriptedServer server;
    server.silent = true;
    RegisterOrchestrator o(server.url(), token(QString("tok")), 800ms);
    try {
        testsupport::await(o.transfer(openPayload()));
        FAIL() << "expected a time-out";
    } catch (const RegisterTimeoutException& e) {
        EXPECT_NE(e.message.find("no se sabe si la operación de caja se registró"), std::string::npos) << e.message;
    }
    EXPECT_GE(server.bodies.size(), 2u);
    // Equal bodies also mean equal keys, as the key travels in the body.
    for (const auto& body : server.bodies) EXPECT_EQ(body, server.bodies.front());
}

// A server nobody can reach: the operation surely did nothing, and the cashier is told so in Spanish.
TEST(RegisterOrchestrator, AnUnreachableServerSaysTheOperationWasNotRecorded) {
    testsupport::ScopedFunctionLimits limits({.retryPause = 20ms});
    QUrl dead;
    {
        // Borrows a free port and gives it up at the end of the block, so that nothing listens on
        // the address when the call is made.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        dead = QUrl(QString("http://127.0.0.1:%1/functions/updateRegisterOnCall").arg(probe.serverPort()));
    }
    RegisterOrchestrator o(dead, token(QString("tok")), 300ms);
    try {
        testsupport::await(o.update(openPayload()));
        FAIL() << "expected a failure";
    } catch (const RegisterTimeoutException& e) {
        // A time-out stands for an unknown outcome, which would be the wrong answer when no
        // connection was ever made.
        FAIL() << "nothing reached a server, so the outcome is known: " << e.message;
    } catch (const RegisterOrchestratorException& e) {
        EXPECT_EQ(e.message,
                  "No se pudo conectar con el servidor; la operación de caja no se registró. Revisa la red e "
                  "inténtalo de nuevo.");
    }
}

// The cashier's retry of an operation whose outcome is unknown carries its key, so the function answers
// with what it recorded; once the outcome is known, the same request is a new operation with a new key.
TEST(RegisterOrchestrator, ARetryOfAnUnknownOperationCarriesItsKey) {
    testsupport::ScopedFunctionLimits limits({.silentServer = 100ms, .retryPause = 20ms});
    ScriptedServer server;
    auto keyOf = [](const QByteArray& body) {
        // The key sits beside "data" at the top level of the body. A missing one reads as an empty
        // text.
        return cloud::mapFromJson(cloud::Json::parse(body.toStdString())).get("idempotencyKey").stringOr("");
    };
    server.silent = true;
    // This orchestrator is a temporary and is gone before the retry, so the key has to be kept
    // outside the instance.
    EXPECT_THROW(
        testsupport::await(RegisterOrchestrator(server.url(), token(QString("tok")), 300ms).update(openPayload())),
        RegisterTimeoutException);
    const std::string first = keyOf(server.bodies.back());

    server.silent = false;
    RegisterOrchestrator retry(server.url(), token(QString("tok")), 300ms);
    EXPECT_EQ(outcome(retry), "");
    EXPECT_EQ(keyOf(server.bodies.back()), first);

    // The retry was answered and settled the key, so the same payload now counts as a new
    // operation.
    RegisterOrchestrator again(server.url(), token(QString("tok")), 300ms);
    EXPECT_EQ(outcome(again), "");
    EXPECT_NE(keyOf(server.bodies.back()), first);
    EXPECT_EQ(RegisterOrchestrator::unsettledKeys().size(), 0u);
}

namespace {

// An auth provider whose sign-in hands out an ID token that is already stale, so that asking for a token
// refreshes it, and the refresh fails as told.
class StaleTokenBackend : public cloud::AuthBackend {
public:
    std::optional<std::string> refreshFailure;  // the code the refresh fails with; none: it succeeds
    // A lifetime of 0 makes the signed-in token stale at once, which forces the refresh under
    // test.
    int expiresIn = 0;

    QCoro::Task<cloud::TokenReply> signUp(std::string email, std::string password) override {
        co_return co_await signInWithPassword(std::move(email), std::move(password));
    }
    QCoro::Task<cloud::TokenReply> signInWithPassword(std::string email, std::string) override {
        co_return cloud::TokenReply{"u1", email, "tok-stale", "refresh-1", expiresIn};
    }
    QCoro::Task<cloud::TokenReply> signInWithCredential(cloud::OAuthCredential) override {
        throw cloud::AuthException("operation-not-allowed", "no");
        // Never reached, but a co_return makes this function a coroutine, so the exception
        // surfaces when the task is awaited and not at the call.
        co_return cloud::TokenReply{};
    }
    QCoro::Task<cloud::TokenReply> refreshIdToken(std::string) override {
        if (refreshFailure) throw cloud::AuthException(*refreshFailure, "refresh failed: " + *refreshFailure);
        co_return cloud::TokenReply{"u1", "", "tok-fresh", "", 3600};
    }
    QCoro::Task<void> signOut(std::string) override { co_return; }
};

}  // namespace

// The default instance asks the signed-in user of the auth client for the token: only a missing user is
// "no session"; a token the auth client cannot give fails with the auth client's own failure.
TEST(RegisterOrchestrator, TheDefaultTokenReportsTheAuthClientsOwnFailure) {
    ScriptedServer server;
    QString base = server.url().toString();
    // Removes the function's name from the address, because the base URL setting holds only the
    // part before it.
    base.chop(QString("/updateRegisterOnCall").size());
    EnvironmentConfig::setFunctionsBaseUrl(base);

    struct Case {
        const char* name;
        bool withAuth;
        bool signedIn;
        std::optional<std::string> refreshFailure;
        std::string expected;  // "" success; "auth:<code>" the auth client's failure; else the message
        int requests;          // requests that leave the machine
    };
    const std::string noSession = "No hay una sesión autenticada para actualizar la caja.";
    const std::vector<Case> cases{
        {"no auth client", false, false, std::nullopt, noSession, 0},
        {"nobody signed in", true, false, std::nullopt, noSession, 0},
        {"the refresh cannot reach the provider", true, true, std::string("network-request-failed"),
         "auth:network-request-failed", 0},
        {"the provider refuses the refresh", true, true, std::string("internal-error"), "auth:internal-error", 0},
        {"a fresh token", true, true, std::nullopt, "", 1},
    };
    for (const auto& c : cases) {
        auto backend = std::make_shared<StaleTokenBackend>();
        backend->refreshFailure = c.refreshFailure;
        std::unique_ptr<cloud::Auth> auth;
        if (c.withAuth) {
            auth = std::make_unique<cloud::Auth>(backend);
            // Registered before the orchestrator is built, since the default one takes its token
            // from this instance.
            cloud::Auth::setInstance(auth.get());
            if (c.signedIn) testsupport::await(auth->signInWithEmailAndPassword("ana@x.mx", "secreto123"));
        }
        // The server is shared by the cases, so requests are counted as a difference.
        const int before = server.connections;
        std::string got;
        try {
            RegisterOrchestrator o;
            testsupport::await(o.update(openPayload()));
        } catch (const RegisterOrchestratorException& e) {
            got = e.message;
        } catch (const cloud::AuthException& e) {
            got = "auth:" + e.code();
        } catch (const std::exception& e) {
            // Puts an unexpected exception into the comparison, so a failure shows its text beside
            // the case's name.
            got = std::string("other:") + e.what();
        }
        EXPECT_EQ(got, c.expected) << c.name;
        testsupport::spinFor(20ms);
        EXPECT_EQ(server.connections - before, c.requests) << c.name;
        // The auth object dies at the end of this round, so the global pointer must be cleared
        // first.
        cloud::Auth::setInstance(nullptr);
    }
    // Restores the empty setting so that later tests do not call this server's address.
    EnvironmentConfig::setFunctionsBaseUrl({});
}
