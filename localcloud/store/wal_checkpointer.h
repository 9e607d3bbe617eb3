#pragma once
// Copies an SQLite store's write-ahead log back into the store file on a thread of its own.
//
// Left to itself SQLite does that copy inside the commit that takes the log past a thousand pages, and
// that commit waits for it (thousands of pages written and two more syncs): every few dozen sales one sale
// would take several times as long. Here the commit only wakes this thread. Commits are as durable as
// before: each is in the synced log before it returns; the copy only keeps the log from growing.
//
//   store::Connection db(path);                        // the connection that commits
//   store::WalCheckpointer checkpointer(db, path);     // destroy it before db

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>

class QThread;
struct sqlite3;

namespace localcloud::store {

class Connection;

class WalCheckpointer {
public:
    // Takes over `writer`'s automatic checkpoints (a copy once the log holds `pages` pages); copies through
    // a connection of its own to `path`. Throws cloud::Exception when that connection cannot be opened.
    WalCheckpointer(Connection& writer, const std::string& path, int pages = 1000);
    ~WalCheckpointer();
    WalCheckpointer(const WalCheckpointer&) = delete;
    WalCheckpointer& operator=(const WalCheckpointer&) = delete;

    // How many copies have run (for tests).
    int copies() const;

private:
    static int onCommit(void* self, sqlite3* db, const char* name, int pages);
    void run();

    Connection& writer_;
    std::unique_ptr<Connection> own_;
    const int pages_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    bool due_ = false;
    bool stopping_ = false;
    int copies_ = 0;
    std::unique_ptr<QThread> thread_;
};

}  // namespace localcloud::store
