#pragma once
// A thread of its own for blocking work — store writes and transactions, which may wait seconds for
// another process's write lock — so that the caller's event loop keeps running meanwhile. The awaiting
// coroutine resumes on its own thread's event loop, after the work, and sees the work's failure there.
//
//   cloud::WorkerThread worker(QStringLiteral("corvane-store"));
//   int n = 0;
//   co_await worker.run([&] { n = countUnderTheWriteLock(); });   // n is set when this line is passed
//
// Work already running on the worker (a write made from inside a transaction's function) runs at once,
// in place. The destructor lets queued work finish, then stops the thread.

#include <QObject>
#include <QString>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <coroutine>
#include <exception>
#include <functional>
#include <memory>

class QThread;

namespace cloud {

class WorkerThread {
public:
    explicit WorkerThread(const QString& name);
    ~WorkerThread();
    WorkerThread(const WorkerThread&) = delete;
    WorkerThread& operator=(const WorkerThread&) = delete;

    // Whether the calling thread is this worker.
    bool isCurrent() const;

    // Runs `job` on the worker; the caller resumes on its own thread once it has run. A failure thrown by
    // the job is rethrown to the caller.
    QCoro::Task<void> run(std::function<void()> job);

private:
    struct Hop;
    void post(std::function<void()> job);

    std::unique_ptr<QThread> thread_;
    QObject* context_ = nullptr;  // lives on the worker: queued work is delivered to it
};

}  // namespace cloud
