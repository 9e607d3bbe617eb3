#pragma once
// Busy days for the benchmarks: a branch whose day already holds hundreds or thousands of orders before the
// first measured sale, the same installation served by corvane-cloud serve's code on SQLite or PostgreSQL,
// and the floor every sale is compared with (one POST on a kept connection plus one durable commit).
//
// The PostgreSQL cases need a server: CORVANE_TEST_POSTGRES (scripts/pg-cluster.sh starts a throwaway one);
// without it they end with an error saying so.
#include "cloud/document_backend.h"
#include "localcloud/auth/account_db.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/conformance/store_targets.h"
#include "localcloud/net/http_client.h"
#include "localcloud/serve/server_thread.h"
#include "localcloud/store/document_codec.h"
#include "localcloud/store/open_store.h"
#include "support/event_loop.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QDeadlineTimer>
#include <QDir>
#include <QString>
#include <QTimer>

#include <sqlite3.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace busyday {

// Waits on the event loop until `done` holds, as a terminal's UI thread waits: asleep until an event comes (a
// listener's delivery, a reply), not polling, so the threads being measured keep the cores of a two-core
// counter to themselves. A short timer wakes the wait in case what it waits for comes without an event.
inline bool waitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
    QDeadlineTimer deadline(timeout);
    QTimer wake;
    wake.start(5);
    while (!done()) {
        if (deadline.hasExpired()) return done();
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
    }
    return true;
}

// One order as the sale function writes it (two lines, each with its product).
inline cloud::Map order(const std::string& id, int number, const std::string& org, const std::string& branch,
                        cloud::Timestamp at) {
    cloud::List lines;
    for (int l = 0; l < 2; ++l)
        lines.push_back(cloud::Map{{"id", "prod-" + std::to_string(l)},
                                   {"name", "Hamburguesa clásica"},
                                   {"price", 89.0},
                                   {"quantity", 1 + l},
                                   {"product", cloud::Map{{"id", "prod-" + std::to_string(l)},
                                                          {"orgId", org},
                                                          {"type", "Producto"},
                                                          {"name", "Hamburguesa clásica"},
                                                          {"categoria", "cat-hamburguesas"},
                                                          {"costo", 35.0},
                                                          {"precio", 89.0},
                                                          {"active", true},
                                                          {"isCoockable", true},
                                                          {"unidad", "pieza"},
                                                          {"toppings", cloud::List{}}}}});
    return cloud::Map{{"id", id},
                      {"orderNumber", number},
                      {"orgId", org},
                      {"branchId", branch},
                      {"cajaId", "caja-1"},
                      {"clientId", nullptr},
                      {"status", "finished"},
                      {"products", std::move(lines)},
                      {"total", 267.0},
                      {"totalPaid", 267.0},
                      {"paymentStatus", "paid"},
                      {"paymentMethod", "cash"},
                      {"printKitchenOnly", false},
                      {"change", 33.0},
                      {"source", "POS"},
                      {"timestamp", at},
                      {"isTakeaway", false},
                      {"printed", true},  // already printed: automatic printing leaves them alone
                      {"changeRemaining", 0.0},
                      {"changeBreakdown", nullptr},
                      {"isDriveThru", false}};
}

// Fills the branch's day (the last minutes before now) with `n` orders, in commits of 500.
inline void fillDay(cloud::DocumentBackend& store, int n, const std::string& org = "org-demo",
                    const std::string& branch = "suc-centro") {
    const cloud::Timestamp now = cloud::Timestamp::now();
    std::vector<cloud::DocumentWrite> writes;
    for (int i = 0; i < n; ++i) {
        const std::string id = "seed-" + std::to_string(i);
        writes.push_back({cloud::DocumentWrite::Kind::Set, "orders/" + id,
                          order(id, 10000 + i, org, branch, cloud::Timestamp{now.micros - (n - i) * 20000LL})});
        if (writes.size() == 500) {
            store.commit(writes);
            writes.clear();
        }
    }
    if (!writes.empty()) store.commit(writes);
}

// Copies every document of an SQLite store file into another store (the same installation on PostgreSQL).
inline void copyDocuments(const QString& sqliteFile, cloud::DocumentBackend& to) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(sqliteFile.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(db, "SELECT path, data FROM documents", -1, &st, nullptr);
    std::vector<cloud::DocumentWrite> writes;
    while (sqlite3_step(st) == SQLITE_ROW) {
        const std::string path(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        const std::string text(reinterpret_cast<const char*>(sqlite3_column_text(st, 1)));
        writes.push_back({cloud::DocumentWrite::Kind::Set, path, localcloud::store::decodeDocument(text)});
        if (writes.size() == 500) {
            to.commit(writes);
            writes.clear();
        }
    }
    sqlite3_finalize(st);
    sqlite3_close(db);
    if (!writes.empty()) to.commit(writes);
}

// The accounts and the signing secret of an SQLite store file, into a fresh database of another store.
inline void copyAccounts(const QString& from, const std::string& to) {
    auto src = localcloud::openAccountDb(from.toStdString());
    auto dst = localcloud::openAccountDb(to);
    auto copy = [&](const char* select, const char* insert) {
        for (const auto& row : src->run(select)) {
            std::vector<std::string> params;
            for (const auto& v : row) params.push_back(v.value_or(std::string()));
            dst->run(insert, params);
        }
    };
    copy("SELECT uid, email, password_hash, disabled, created_at, tokens_valid_after FROM auth_accounts",
         "INSERT INTO auth_accounts(uid, email, password_hash, disabled, created_at, tokens_valid_after) "
         "VALUES($1, $2, $3, $4, $5, $6)");
    copy("SELECT id, secret FROM auth_secret", "INSERT INTO auth_secret(id, secret) VALUES($1, $2)");
}

// The installation of an SQLite store file served on a thread of this process: from that file, or from a
// fresh PostgreSQL database holding a copy of its documents and accounts.
struct Served {
    std::unique_ptr<conformance::StoreTarget> postgres;
    std::unique_ptr<localcloud::ServerThread> server;
    std::shared_ptr<cloud::DocumentBackend> store;  // a handle on the served store (another process's, as it were)
    std::string error;

    Served(const QString& storeFile, const QString& secretFile, bool onPostgres) {
        localcloud::ServeOptions o;
        o.storeFile = storeFile;
        o.secretFile = secretFile;
        // Every terminal here shares the loopback address; on a branch each has its own.
        o.limits.maxConnectionsPerAddress = 256;
        if (onPostgres) {
            if (conformance::postgresServer().empty()) {
                error = "CORVANE_TEST_POSTGRES is not set";
                return;
            }
            postgres = std::make_unique<conformance::StoreTarget>("postgresql");
            if (!postgres->available()) {
                error = "no PostgreSQL database";
                return;
            }
            store = postgres->open();
            copyDocuments(storeFile, *store);
            copyAccounts(storeFile, postgres->address());
            o.storeFile = QString::fromStdString(postgres->address());
        } else {
            store = localcloud::openStore(storeFile);
        }
        server = std::make_unique<localcloud::ServerThread>(o);
    }
    QString origin() const { return server ? server->origin() : QString(); }
};

// A terminal on a served cloud, signed in; `install` makes it the process's Firestore and Auth.
inline std::unique_ptr<localcloud::RemoteCloud> terminal(const Served& served, const QString& dir, const QString& name,
                                                         const std::string& email, const std::string& password,
                                                         bool install) {
    localcloud::RemoteCloudOptions ro;
    ro.servers = {served.origin()};
    ro.sessionFile = QDir(dir).filePath(name + "-session.json");
    ro.installInstances = install;
    auto t = testsupport::await(localcloud::RemoteCloud::connect(ro));
    testsupport::await([](cloud::Auth& a, QString e, QString p) -> QCoro::Task<void> {
        co_await a.signInWithEmailAndPassword(e, p);
    }(t->auth(), QString::fromStdString(email), QString::fromStdString(password)));
    return t;
}

// The floor: one POST on a kept connection (answered at once) plus one durable commit of a small document.
struct Floor {
    localcloud::net::BlockingHttpClient http;
    cloud::DocumentBackend& store;
    std::int64_t n = 0;
    Floor(const QUrl& origin, cloud::DocumentBackend& s) : http(origin), store(s) {}
    void once() {
        http.post(QStringLiteral("/functions/benchFloor"), "{}", "application/json");
        store.commit(
            {{cloud::DocumentWrite::Kind::Set, "bench-floor/f" + std::to_string(++n % 16), cloud::Map{{"n", n}}}});
    }
};

}  // namespace busyday
