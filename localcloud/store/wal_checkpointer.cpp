#include "localcloud/store/wal_checkpointer.h"

#include "localcloud/store/sqlite_db.h"

#include <QThread>

namespace localcloud::store {

WalCheckpointer::WalCheckpointer(Connection& writer, const std::string& path, int pages)
    : writer_(writer), own_(std::make_unique<Connection>(path)), pages_(pages) {
    // The copy syncs the log before it and the store file after it, as SQLite's own does.
    own_->exec("PRAGMA synchronous=FULL");
    thread_.reset(QThread::create([this] { run(); }));
    thread_->setObjectName(QStringLiteral("corvane-store-log"));
    thread_->start();
    sqlite3_wal_hook(writer_.handle(), &WalCheckpointer::onCommit, this);
}

WalCheckpointer::~WalCheckpointer() {
    sqlite3_wal_hook(writer_.handle(), nullptr, nullptr);
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_one();
    thread_->wait();
}

int WalCheckpointer::copies() const {
    std::lock_guard lock(mutex_);
    return copies_;
}

// Called by SQLite on the committing thread once a commit is in the log (and its lock released).
int WalCheckpointer::onCommit(void* self, sqlite3*, const char*, int pages) {
    auto* c = static_cast<WalCheckpointer*>(self);
    if (pages < c->pages_) return SQLITE_OK;
    {
        std::lock_guard lock(c->mutex_);
        c->due_ = true;
    }
    c->wake_.notify_one();
    return SQLITE_OK;
}

void WalCheckpointer::run() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return due_ || stopping_; });
        if (stopping_) return;
        due_ = false;
        lock.unlock();
        // Passive: copies what no reader still needs and never waits for a reader or a writer. What it
        // cannot copy now goes with a later copy (the next full log wakes it again).
        int logPages = 0, copied = 0;
        sqlite3_wal_checkpoint_v2(own_->handle(), "main", SQLITE_CHECKPOINT_PASSIVE, &logPages, &copied);
        lock.lock();
        ++copies_;
    }
}

}  // namespace localcloud::store
