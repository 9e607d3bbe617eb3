// The blocking client reads answers with the HTTP parser: interim answers, bodies that run to the end of
// the connection, and answers it cannot take for one (a broken status line, a body cut short).
#include "cloud/firestore.h"
#include "localcloud/net/http_client.h"
#include "support/scripted_http_server.h"

#include <QThread>

#include <gtest/gtest.h>

#include <optional>

using localcloud::net::BlockingHttpClient;

namespace {

struct Case {
    const char* name;
    QByteArray raw;             // the whole answer, sent as is, then the connection closes
    std::optional<int> status;  // none: the call fails as "unavailable"
    QByteArray body;
};

}  // namespace

TEST(BlockingHttpClient, ReadsAnswersWithTheParser) {
    const std::vector<Case> cases{
        {"with a length", "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 5\r\n\r\nhola!", 200,
         "hola!"},
        {"interim answer first", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 201 Created\r\nContent-Length: 2\r\n\r\n{}",
         201, "{}"},
        {"body to the end of the connection", "HTTP/1.1 200 OK\r\nConnection: close\r\n\r\nhasta el final", 200,
         "hasta el final"},
        {"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n4\r\nhola\r\n0\r\n\r\n", 200, "hola"},
        {"broken status line", "HTTP/1.1 abc\r\nContent-Length: 0\r\n\r\n", std::nullopt, {}},
        {"not http", "hola\r\n\r\n", std::nullopt, {}},
        {"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 50\r\n\r\nsolo esto", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The client blocks its thread: the scripted server is made on a thread of its own and answers there.
        QThread thread;
        thread.start();
        QObject context;
        context.moveToThread(&thread);
        ScriptedHttpServer* server = nullptr;
        const QByteArray raw = c.raw;
        QMetaObject::invokeMethod(
            &context,
            [&server, raw] {
                server = new ScriptedHttpServer;
                server->handler = [raw](const ScriptedHttpServer::Request&) {
                    return ScriptedHttpServer::Response{raw, false};
                };
            },
            Qt::BlockingQueuedConnection);
        BlockingHttpClient http(QUrl(server->base()), std::chrono::seconds(5));
        try {
            const auto r = http.post("/x", "{}", "application/json");
            ASSERT_TRUE(c.status.has_value()) << "took status " << r.status;
            EXPECT_EQ(r.status, *c.status);
            EXPECT_EQ(r.body, c.body);
        } catch (const cloud::Exception& e) {
            EXPECT_FALSE(c.status.has_value()) << e.message();
            EXPECT_EQ(e.code(), "unavailable");
        }
        QMetaObject::invokeMethod(
            &context, [server] { delete server; }, Qt::BlockingQueuedConnection);
        thread.quit();
        thread.wait();
    }
}
