// The served cloud's HTTP layer against careless and hostile clients: oversized bodies are refused from
// their declared length, slow and idle connections time out, one address holds a bounded number of
// connections.
#include "localcloud/net/http_server.h"
#include "support/event_loop.h"

#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <memory>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using localcloud::net::HttpExchange;
using localcloud::net::HttpLimits;
using localcloud::net::HttpRequest;
using localcloud::net::HttpServer;

namespace {

struct Fixture {
    explicit Fixture(HttpLimits limits) {
        server = std::make_unique<HttpServer>(
            [this](HttpRequest req, std::shared_ptr<HttpExchange> ex) {
                ++handled;
                lastBodySize = req.body.size();
                ex->reply(200, "{\"ok\":true}", "application/json");
            },
            limits);
        port = server->start(QHostAddress::LocalHost, 0);
    }

    std::unique_ptr<QTcpSocket> connect() {
        auto s = std::make_unique<QTcpSocket>();
        s->connectToHost(QHostAddress::LocalHost, port);
        EXPECT_TRUE(testsupport::spinUntil([&] { return s->state() == QAbstractSocket::ConnectedState; }));
        return s;
    }

    // Reads until the peer closes or `needle` arrived.
    static QByteArray readUntil(QTcpSocket& s, const QByteArray& needle,
                                std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        QByteArray got;
        testsupport::spinUntil(
            [&] {
                got += s.readAll();
                return got.contains(needle) || s.state() == QAbstractSocket::UnconnectedState;
            },
            timeout);
        return got + s.readAll();
    }

    std::unique_ptr<HttpServer> server;
    quint16 port = 0;
    int handled = 0;
    qint64 lastBodySize = -1;
};

HttpLimits quick() {
    HttpLimits l;
    l.headerTimeout = std::chrono::milliseconds(400);
    l.bodyTimeout = std::chrono::milliseconds(400);
    l.idleTimeout = std::chrono::milliseconds(400);
    l.maxBodyBytes = 1024 * 1024;
    l.maxConnectionsPerAddress = 4;
    return l;
}

}  // namespace

TEST(HttpServerLimits, OversizedBodyIsRefusedFromItsDeclaredLength) {
    Fixture f(quick());
    auto s = f.connect();
    // 64 MiB declared; not one byte of it is sent. The answer comes anyway, and the handler never runs.
    s->write(
        "POST /functions/createSaleHttp HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\n"
        "Content-Length: 67108864\r\n\r\n");
    const QByteArray reply = Fixture::readUntil(*s, "}");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 413 ")) << reply.constData();
    EXPECT_TRUE(reply.contains("Connection: close"));
    EXPECT_EQ(f.handled, 0);

    // Exactly the limit is accepted.
    auto ok = f.connect();
    const QByteArray body(1024 * 1024, 'a');
    ok->write("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    EXPECT_TRUE(Fixture::readUntil(*ok, "}").startsWith("HTTP/1.1 200 "));
    EXPECT_EQ(f.lastBodySize, body.size());
}

// A client that sends its whole body before it reads (as a blocking client does) and sends it slower than
// the refusal is written: the refused body is drained until the client is done, so its writes are not
// reset and it still reads the 413.
TEST(HttpServerLimits, ASlowSenderOfARefusedBodyStillReadsTheRefusal) {
    Fixture f(quick());
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(f.port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    std::atomic<bool> done = false;
    bool wroteAll = true;
    std::string reply;
    std::thread client([&] {
        const int chunk = 64 * 1024, chunks = 18;  // 1.1 MiB, over the 1 MiB limit, over about a second
        std::string head =
            "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(chunk * chunks) + "\r\n\r\n";
        wroteAll = ::send(fd, head.data(), head.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(head.size());
        const std::string piece(chunk, 'a');
        for (int i = 0; i < chunks && wroteAll; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(60));
            for (std::size_t sent = 0; sent < piece.size() && wroteAll;) {
                const ssize_t n = ::send(fd, piece.data() + sent, piece.size() - sent, MSG_NOSIGNAL);
                if (n <= 0)
                    wroteAll = false;
                else
                    sent += static_cast<std::size_t>(n);
            }
        }
        char buf[4096];
        for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;) reply.append(buf, static_cast<std::size_t>(n));
        done = true;
    });
    testsupport::spinUntil([&] { return done.load(); }, std::chrono::seconds(10));
    client.join();
    ::close(fd);
    EXPECT_TRUE(wroteAll) << "the connection was reset while the client was still sending";
    EXPECT_EQ(reply.substr(0, 13), "HTTP/1.1 413 ") << reply.substr(0, 60);
    EXPECT_EQ(f.handled, 0);
}

TEST(HttpServerLimits, MalformedRequestsAreRefused) {
    Fixture f(quick());
    struct Case {
        const char* name;
        QByteArray request;
        const char* status;
    };
    const std::vector<Case> cases{
        {"chunked body", "POST /x HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n0\r\n\r\n",
         " 411 "},
        {"head too large", "GET /x HTTP/1.1\r\nHost: x\r\nX-Big: " + QByteArray(40 * 1024, 'b') + "\r\n\r\n", " 431 "},
        {"negative length", "POST /x HTTP/1.1\r\nContent-Length: -5\r\n\r\n", " 400 "},
        {"two lengths", "POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 100\r\n\r\nx", " 400 "},
        {"not http", "HELLO\r\n\r\n", " 400 "},
        // RFC 9112: a length is digits only; no blank between a field's name and its colon; no header
        // line continued on the next (obs-fold), with a space or a tab.
        {"signed length", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: +0\r\n\r\n", " 400 "},
        {"blank before the colon", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length : 0\r\n\r\n", " 400 "},
        {"folded with a space", "GET /x HTTP/1.1\r\nHost: x\r\nX-Note: a\r\n b\r\n\r\n", " 400 "},
        {"folded with a tab", "GET /x HTTP/1.1\r\nHost: x\r\nX-Note: a\r\n\tb\r\n\r\n", " 400 "},
        {"folded length", "POST /x HTTP/1.1\r\nHost: x\r\nContent-Length:\r\n 0\r\n\r\n", " 400 "},
        {"bare line feeds", "GET /x HTTP/1.1\nHost: x\n\n", " 400 "},
        {"HTTP/2 text", "GET /x HTTP/2.0\r\nHost: x\r\n\r\n", " 400 "},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto s = f.connect();
        s->write(c.request);
        const QByteArray reply = Fixture::readUntil(*s, "}");
        EXPECT_TRUE(reply.mid(8, 5) == c.status) << reply.left(60).constData();
    }
    EXPECT_EQ(f.handled, 0);
}

TEST(HttpServerLimits, SlowAndIdleConnectionsTimeOut) {
    Fixture f(quick());
    // A body that never arrives in full: 408 after the body time-out, then the connection goes.
    auto slow = f.connect();
    slow->write("POST /x HTTP/1.1\r\nHost: x\r\nContent-Length: 100\r\n\r\n0123456789");
    QByteArray reply = Fixture::readUntil(*slow, "}");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 408 ")) << reply.constData();
    EXPECT_TRUE(testsupport::spinUntil([&] { return slow->state() == QAbstractSocket::UnconnectedState; }));

    // A head that trickles in and never ends.
    auto trickle = f.connect();
    trickle->write("GET /x HTTP/1.1\r\nHost:");
    reply = Fixture::readUntil(*trickle, "}");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 408 ")) << reply.constData();

    // A connection that says nothing is closed.
    auto idle = f.connect();
    EXPECT_TRUE(testsupport::spinUntil([&] { return idle->state() == QAbstractSocket::UnconnectedState; }));

    // After an answer the kept-alive connection may serve the next request, then idles out too.
    auto kept = f.connect();
    kept->write("GET /a HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(Fixture::readUntil(*kept, "}").startsWith("HTTP/1.1 200 "));
    kept->write("GET /b HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(Fixture::readUntil(*kept, "}").startsWith("HTTP/1.1 200 "));
    EXPECT_TRUE(testsupport::spinUntil([&] { return kept->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(f.handled, 2);
    EXPECT_TRUE(testsupport::spinUntil([&] { return f.server->openConnections() == 0; }));
}

TEST(HttpServerLimits, ConnectionsPerAddressAreBounded) {
    HttpLimits limits = quick();
    limits.idleTimeout = std::chrono::seconds(30);
    limits.headerTimeout = std::chrono::seconds(30);
    Fixture f(limits);
    std::vector<std::unique_ptr<QTcpSocket>> held;
    for (int i = 0; i < 4; ++i) held.push_back(f.connect());
    ASSERT_TRUE(testsupport::spinUntil([&] { return f.server->openConnections() == 4; }));

    auto extra = f.connect();
    extra->write("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
    const QByteArray reply = Fixture::readUntil(*extra, "}");
    EXPECT_TRUE(reply.startsWith("HTTP/1.1 503 ")) << reply.constData();
    EXPECT_TRUE(testsupport::spinUntil([&] { return extra->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(f.handled, 0);

    // One goes, a new one is served.
    held.front()->disconnectFromHost();
    held.erase(held.begin());
    ASSERT_TRUE(testsupport::spinUntil([&] { return f.server->openConnections() == 3; }));
    auto next = f.connect();
    next->write("GET /x HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(Fixture::readUntil(*next, "}").startsWith("HTTP/1.1 200 "));
}
