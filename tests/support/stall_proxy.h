#pragma once
// A TCP proxy on 127.0.0.1, on a thread of its own, between a terminal and a served cloud: it passes
// requests at once and can hold the answers — each for a while (a stalling server or network), or until
// told (a server that committed and has not answered yet) — or cut every connection, dropping what it
// holds (the answer lost with its server).
//
//   testsupport::StallProxy proxy(QUrl(server.origin()));
//   terminal connects to proxy.origin();
//   proxy.setDelay(10s);        // every answer arrives 10 s late
//   proxy.hold(true);           // answers wait until hold(false) ...
//   proxy.cutAll();             // ... or are dropped with their connections

#include <QByteArray>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMetaObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <atomic>
#include <chrono>
#include <deque>
#include <list>
#include <memory>

namespace testsupport {

class StallProxy {
public:
    explicit StallProxy(QUrl upstream) : upstream_(std::move(upstream)) {
        thread_.start();
        context_ = new QObject();
        context_->moveToThread(&thread_);
        onThread([this] {
            server_ = new QTcpServer(context_);
            server_->listen(QHostAddress::LocalHost, 0);
            port_ = server_->serverPort();
            QObject::connect(server_, &QTcpServer::newConnection, context_, [this] {
                while (QTcpSocket* client = server_->nextPendingConnection()) accept(client);
            });
        });
    }
    ~StallProxy() {
        onThread([this] {
            pairs_.clear();
            delete context_;
        });
        thread_.quit();
        thread_.wait();
    }
    StallProxy(const StallProxy&) = delete;
    StallProxy& operator=(const StallProxy&) = delete;

    QString origin() const { return QStringLiteral("http://127.0.0.1:%1").arg(port_); }

    // Every chunk of an answer reaches the terminal this long after it left the server (0: at once).
    void setDelay(std::chrono::milliseconds delay) {
        onThread([this, delay] { delay_ = delay; });
    }
    // While set, answers are kept; clearing it passes on what was kept.
    void hold(bool on) {
        onThread([this, on] {
            holding_ = on;
            for (auto& p : pairs_) p->pump();
        });
    }
    // Closes every connection, dropping the answers held.
    void cutAll() {
        onThread([this] { pairs_.clear(); });
    }
    // Bytes of requests passed on so far.
    qint64 requestBytes() const { return requestBytes_.load(); }
    // Whether an answer that the server sent is being kept from a terminal still connected.
    bool holdsAnAnswer() {
        bool held = false;
        onThread([this, &held] {
            for (const auto& p : pairs_) held = held || (p->client && !p->toClient.empty());
        });
        return held;
    }

private:
    struct Pair {
        StallProxy* proxy;
        QPointer<QTcpSocket> client;
        QPointer<QTcpSocket> server;
        QByteArray toServer;  // until the server connection is up
        struct Chunk {
            QByteArray bytes;
            QElapsedTimer arrived;
        };
        std::deque<Chunk> toClient;
        QTimer* timer = nullptr;
        bool serverGone = false;

        ~Pair() {
            if (client) client->deleteLater();
            if (server) server->deleteLater();
            if (client) client->abort();
            if (server) server->abort();
        }
        // Passes on the chunks whose time has come.
        void pump() {
            while (!toClient.empty() && !proxy->holding_) {
                const auto waited = std::chrono::milliseconds(toClient.front().arrived.elapsed());
                if (waited < proxy->delay_) {
                    timer->start(proxy->delay_ - waited);
                    return;
                }
                if (client) client->write(toClient.front().bytes);
                toClient.pop_front();
            }
            if (toClient.empty() && serverGone && client) client->disconnectFromHost();
        }
    };

    template <typename F>
    void onThread(F f) {
        if (QThread::currentThread() == &thread_)
            f();
        else
            QMetaObject::invokeMethod(context_, f, Qt::BlockingQueuedConnection);
    }

    void accept(QTcpSocket* client) {
        auto pair = std::make_shared<Pair>();
        Pair* p = pair.get();
        p->proxy = this;
        p->client = client;
        client->setParent(context_);
        p->server = new QTcpSocket(context_);
        p->timer = new QTimer(client);
        p->timer->setSingleShot(true);
        pairs_.push_back(pair);
        std::weak_ptr<Pair> weak = pair;
        QObject::connect(p->timer, &QTimer::timeout, context_, [weak] {
            if (auto q = weak.lock()) q->pump();
        });
        QObject::connect(client, &QTcpSocket::readyRead, context_, [this, weak] {
            auto q = weak.lock();
            if (!q || !q->client) return;
            const QByteArray bytes = q->client->readAll();
            requestBytes_ += bytes.size();
            if (q->server && q->server->state() == QAbstractSocket::ConnectedState)
                q->server->write(bytes);
            else
                q->toServer += bytes;
        });
        QObject::connect(client, &QTcpSocket::disconnected, context_, [this, weak] { drop(weak); });
        QObject::connect(p->server, &QTcpSocket::connected, context_, [weak] {
            auto q = weak.lock();
            if (!q || !q->server) return;
            q->server->write(q->toServer);
            q->toServer.clear();
        });
        QObject::connect(p->server, &QTcpSocket::readyRead, context_, [weak] {
            auto q = weak.lock();
            if (!q || !q->server) return;
            Pair::Chunk c{q->server->readAll(), {}};
            c.arrived.start();
            q->toClient.push_back(std::move(c));
            q->pump();
        });
        auto serverEnded = [weak] {
            auto q = weak.lock();
            if (!q) return;
            q->serverGone = true;
            q->pump();
        };
        QObject::connect(p->server, &QTcpSocket::disconnected, context_, serverEnded);
        QObject::connect(p->server, &QTcpSocket::errorOccurred, context_, serverEnded);
        p->server->connectToHost(QHostAddress::LocalHost, static_cast<quint16>(upstream_.port()));
    }

    void drop(const std::weak_ptr<Pair>& weak) {
        auto q = weak.lock();
        if (!q) return;
        // Deleted later: this runs inside one of the pair's own signals.
        QTimer::singleShot(0, context_, [this, q] { pairs_.remove(q); });
    }

    QUrl upstream_;
    QThread thread_;
    QObject* context_ = nullptr;
    QTcpServer* server_ = nullptr;
    quint16 port_ = 0;
    std::chrono::milliseconds delay_{0};
    bool holding_ = false;
    std::atomic<qint64> requestBytes_{0};
    std::list<std::shared_ptr<Pair>> pairs_;
};

}  // namespace testsupport
