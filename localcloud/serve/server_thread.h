#pragma once
// A CloudServer on a thread of its own, for tests and benchmarks that drive terminals in the same process:
// the terminal's document calls block, so the server cannot share the terminal's thread.
//
//   localcloud::ServerThread server(options);       // throws what CloudServer::start throws
//   QString origin = server.origin();               // "http://127.0.0.1:<port>"

#include "localcloud/serve/cloud_server.h"

#include <QMetaObject>
#include <QThread>

#include <memory>
#include <stdexcept>
#include <string>

namespace localcloud {

class ServerThread {
public:
    explicit ServerThread(ServeOptions options) {
        thread_.start();
        context_ = new QObject();
        context_->moveToThread(&thread_);
        std::exception_ptr error;
        QMetaObject::invokeMethod(
            context_,
            [this, &options, &error] {
                try {
                    server_ = CloudServer::start(options);
                    origin_ = server_->origin();
                } catch (...) {
                    error = std::current_exception();
                }
            },
            Qt::BlockingQueuedConnection);
        if (error) {
            stop();
            std::rethrow_exception(error);
        }
    }
    ~ServerThread() { stop(); }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;

    void stop() {
        if (!thread_.isRunning()) return;
        QMetaObject::invokeMethod(
            context_,
            [this] {
                server_.reset();
                delete context_;
            },
            Qt::BlockingQueuedConnection);
        thread_.quit();
        thread_.wait();
    }

    const QString& origin() const { return origin_; }

private:
    QThread thread_;
    QObject* context_ = nullptr;
    std::unique_ptr<CloudServer> server_;
    QString origin_;
};

}  // namespace localcloud
