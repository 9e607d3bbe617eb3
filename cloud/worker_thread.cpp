#include "cloud/worker_thread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

namespace cloud {

// Suspends the awaiting coroutine, runs the job on the worker and resumes the coroutine through the event
// loop of the thread it was suspended on.
struct WorkerThread::Hop {
    WorkerThread* worker;
    std::function<void()> job;  // never throws: run() catches into its own frame

    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> awaiting) {
        QObject* home = new QObject();  // lives on the awaiting thread
        std::function<void()> work = std::move(job);
        worker->post([work, home, awaiting] {
            work();
            QMetaObject::invokeMethod(
                home,
                [home, awaiting] {
                    delete home;
                    awaiting.resume();
                },
                Qt::QueuedConnection);
        });
    }
    void await_resume() const noexcept {}
};

WorkerThread::WorkerThread(const QString& name) : thread_(std::make_unique<QThread>()) {
    thread_->setObjectName(name);
    context_ = new QObject();
    context_->moveToThread(thread_.get());
    thread_->start();
}

WorkerThread::~WorkerThread() {
    QThread* thread = thread_.get();
    if (QCoreApplication::instance() && !QCoreApplication::closingDown()) {
        // Queued after every job posted so far: those still run, then the loop ends.
        QMetaObject::invokeMethod(
            context_, [thread] { thread->quit(); }, Qt::QueuedConnection);
    } else {
        // The application is going away and no longer delivers what is posted: stop at once.
        thread->quit();
    }
    thread_->wait();
    delete context_;  // its thread has ended: nothing else touches it
}

bool WorkerThread::isCurrent() const { return QThread::currentThread() == thread_.get(); }

void WorkerThread::post(std::function<void()> job) {
    QMetaObject::invokeMethod(context_, std::move(job), Qt::QueuedConnection);
}

QCoro::Task<void> WorkerThread::run(std::function<void()> job) {
    std::exception_ptr failure;
    if (isCurrent()) {
        job();
        co_return;
    }
    Hop hop{this, [&job, &failure] {
                try {
                    job();
                } catch (...) {
                    failure = std::current_exception();
                }
            }};
    co_await hop;
    if (failure) std::rethrow_exception(failure);
}

}  // namespace cloud
