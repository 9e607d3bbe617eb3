// The store's log is copied back into the file by a thread of its own, not by the commit that fills it.
#include "localcloud/store/sqlite_db.h"
#include "localcloud/store/wal_checkpointer.h"
#include "support/event_loop.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <thread>

using namespace std::chrono_literals;

namespace {

TEST(WalCheckpointer, AFullLogIsCopiedIntoTheFileAndEveryCommitStaysReadable) {
    QTemporaryDir dir;
    const std::string path = dir.filePath("log.sqlite").toStdString();
    localcloud::store::Connection db(path);
    db.exec("PRAGMA journal_mode=WAL");
    db.exec("PRAGMA synchronous=FULL");
    db.exec("CREATE TABLE t(n INTEGER, pad TEXT)");
    const qint64 emptySize = QFileInfo(QString::fromStdString(path)).size();
    constexpr int kCommits = 120;
    {
        localcloud::store::WalCheckpointer checkpointer(db, path, 16);
        for (int i = 0; i < kCommits; ++i)
            db.prepare("INSERT INTO t(n, pad) VALUES(?1, ?2)").bind(1, i).bind(2, std::string(3000, 'x')).run();
        // A commit only wakes the copy: it runs meanwhile on the checkpointer's thread.
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (checkpointer.copies() == 0 && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(5ms);
        EXPECT_GT(checkpointer.copies(), 0);
    }
    // What was copied is in the store file itself, not only in its log.
    EXPECT_GT(QFileInfo(QString::fromStdString(path)).size(), emptySize + 16 * 4096);
    localcloud::store::Connection fresh(path);
    EXPECT_EQ(fresh.pragmaInt("SELECT count(*) FROM t"), kCommits);
}

}  // namespace
