/*
 * Puts a seeded store behind a running server and gives tests several ways to reach it.
 * ServedCloud opens the document store and the account provider on one address, fills both, and
 * only then starts the server on that address. Terminals go through the network and need signIn
 * before calls made as an account, while the store member reads and writes behind the server's
 * back, which lets a test check what was really committed. rawPost skips the terminal classes and
 * sends a bare HTTP request. OnEachStore supplies the address, so one test body can run on either
 * kind of store.
 */
#pragma once
// A served cloud for tests: a CloudServer on its own thread (the terminal's document calls block, so the
// server cannot share the test's thread), over a store in a temporary folder with two organisations, and
// terminals connected to it through the network backends.

#include "cloud/auth.h"
#include "cloud/firestore.h"
#include "localcloud/auth/account_db.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/conformance/store_targets.h"
#include "localcloud/net/http_client.h"
#include "localcloud/net/wire.h"
#include "localcloud/serve/server_thread.h"
#include "localcloud/store/open_store.h"
#include "support/event_loop.h"

#include <QDir>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace remotetest {

using ServerThread = localcloud::ServerThread;

// The credentials a test signs in with, plus the uid the provider assigned, which is also the last
// part of the account's "users/" document path.
struct Account {
    std::string email;
    std::string password;
    std::string uid;
};

// The store with org-demo (branch suc-centro, where the cashier works) and org-otra (suc-otra).
class ServedCloud {
public:
    // On an SQLite file of its own, or on the PostgreSQL database at storeAddress.
    explicit ServedCloud(localcloud::ServeOptions options = {}, const std::string& storeAddress = {})
        : ServedCloud(NoServer{}, storeAddress) {
        // The delegated constructor has already set address_ and seeded the store, so the server
        // starts on existing data. Both this field and the next overwrite whatever the caller
        // passed; the remaining options, such as the TLS files, are kept.
        options.storeFile = address_;
        options.scopeCacheMillis = 0;
        server = std::make_unique<ServerThread>(options);
    }
    // Only the seeded store (for server processes of the test's own): the SQLite file, or the PostgreSQL
    // database at storeAddress. Either holds the accounts too.
    struct NoServer {};
    // Leaves server null, so on such an object terminal() must be given its servers explicitly:
    // its default asks server for the origin.
    explicit ServedCloud(NoServer, const std::string& storeAddress = {}) {
        file_ = dir_.filePath("store.sqlite");
        // An empty address selects the file in the temporary folder; with any other, file_ is only
        // a path that nothing here opens.
        address_ = storeAddress.empty() ? file_ : QString::fromStdString(storeAddress);
        store = localcloud::openStore(address_);
        provider = std::make_shared<localcloud::AuthProvider>(address_.toStdString());
        seed();
    }

    // Writes straight to the store in a single commit, without a server or a signed-in user. Each
    // entry is a Set on a full document path, such as "branches/suc-centro/printers/p1".
    void bulkSet(const std::vector<std::pair<std::string, cloud::Map>>& docs) {
        std::vector<cloud::DocumentWrite> writes;
        for (const auto& [path, data] : docs)
            writes.push_back(cloud::DocumentWrite{cloud::DocumentWrite::Kind::Set, path, data});
        store->commit(writes);
    }

    // The two organisations mirror each other (branch, printer, register, product, order), so a
    // test can ask for the other one's document and know that it exists. Tests rely on these ids
    // and values, for example "Hamburguesa" in products/p-1, so a change here reaches them.
    void seed() {
        const cloud::Timestamp now = cloud::Timestamp::now();
        bulkSet({
            {"organizations/org-demo", cloud::Map{{"id", "org-demo"}, {"name", "Corvane Demo"}}},
            {"organizations/org-otra", cloud::Map{{"id", "org-otra"}, {"name", "Otra"}}},
            {"branches/suc-centro", cloud::Map{{"id", "suc-centro"}, {"orgId", "org-demo"}, {"isOpen", true}}},
            {"branches/suc-otra", cloud::Map{{"id", "suc-otra"}, {"orgId", "org-otra"}, {"isOpen", true}}},
            {"branches/suc-centro/printers/p1", cloud::Map{{"name", "Cocina"}}},
            {"branches/suc-otra/printers/p9", cloud::Map{{"name", "Ajena"}}},
            {"registers/caja-1", cloud::Map{{"orgId", "org-demo"}, {"branchId", "suc-centro"}, {"isCash", true}}},
            {"registers/caja-otra", cloud::Map{{"orgId", "org-otra"}, {"branchId", "suc-otra"}, {"isCash", true}}},
            {"products/p-1",
             cloud::Map{{"orgId", "org-demo"}, {"name", "Hamburguesa"}, {"precio", 89.0}, {"stock", 3}}},
            {"products/p-2", cloud::Map{{"orgId", "org-demo"}, {"name", "Refresco"}, {"precio", 25.0}, {"stock", 10}}},
            {"products/p-otra", cloud::Map{{"orgId", "org-otra"}, {"name", "Ajeno"}, {"precio", 1.0}}},
            {"branchInventory/suc-centro_p-1", cloud::Map{{"branchId", "suc-centro"}, {"active", true}}},
            {"orders/o-1", cloud::Map{{"id", "o-1"},
                                      {"orgId", "org-demo"},
                                      {"branchId", "suc-centro"},
                                      {"status", "pending"},
                                      {"total", 89.0},
                                      {"timestamp", now},
                                      {"orderNumber", 1}}},
            {"orders/o-otra", cloud::Map{{"id", "o-otra"},
                                         {"orgId", "org-otra"},
                                         {"branchId", "suc-otra"},
                                         {"status", "pending"},
                                         {"total", 1.0},
                                         {"timestamp", now},
                                         {"orderNumber", 1}}},
        });
        cashier = addAccount("cajero@corvane.test", "EMP-0001", "org-demo", "suc-centro");
        outsider = addAccount("otra@corvane.test", "EMP-0009", "org-otra", "suc-otra");
    }

    // Creates the login first, because the uid it yields names the user document. The membership
    // is keyed by employee and branch instead: EMP-0001 in suc-centro gives
    // "user-memberships/EMP-0001_suc-centro". Both documents go in one commit, and the role is
    // "cashier" for every account made here.
    Account addAccount(const std::string& email, const std::string& employeeId, const std::string& org,
                       const std::string& branch) {
        // The password is derived from the employee id, so callers take it from the returned
        // Account.
        Account a{email, "secreto-" + employeeId, {}};
        a.uid = provider->createAccount(email, a.password).uid;
        bulkSet({
            {"users/" + a.uid, cloud::Map{{"email", email},
                                          {"employeerId", employeeId},
                                          {"orgId", org},
                                          {"branchId", branch},
                                          {"active", true}}},
            {"user-memberships/" + employeeId + "_" + branch, cloud::Map{{"id", employeeId + "_" + branch},
                                                                         {"employeeId", employeeId},
                                                                         {"orgId", org},
                                                                         {"branchId", branch},
                                                                         {"roles", cloud::List{"cashier"}}}},
        });
        return a;
    }

    // A terminal connected to this server, or to `servers` (not installed as the process's instances).
    std::unique_ptr<localcloud::RemoteCloud> terminal(const QString& name = "t1", const QStringList& servers = {}) {
        localcloud::RemoteCloudOptions o;
        o.servers = servers.isEmpty() ? QStringList{server->origin()} : servers;
        // The session file is named after the terminal: "t2" gets t2-session.json. Terminals that
        // should keep separate sessions need different names.
        o.sessionFile = dir_.filePath(name + "-session.json");
        o.installInstances = false;
        return testsupport::await(localcloud::RemoteCloud::connect(o));
    }

    // The lambda captures nothing and takes the account by value, so the coroutine's own frame
    // holds the copy across the suspension. The Auth object is held by reference and must outlive
    // the wait, which it does because await finishes before this returns.
    static void signIn(localcloud::RemoteCloud& t, const Account& a) {
        testsupport::await([](cloud::Auth& auth, Account who) -> QCoro::Task<void> {
            co_await auth.signInWithEmailAndPassword(QString::fromStdString(who.email),
                                                     QString::fromStdString(who.password));
        }(t.auth(), a));
    }

    // The signing secret the store holds (to forge tokens of our own).
    std::string signingSecret() const {
        // Opens the account database afresh on the same address the server uses. The column holds
        // hex text, so the result is the raw bytes, half as many as the digits, and may include
        // zero bytes.
        const auto rows =
            localcloud::openAccountDb(address_.toStdString())->run("SELECT secret FROM auth_secret WHERE id = 1");
        return QByteArray::fromHex(QByteArray::fromStdString(rows.at(0).at(0).value())).toStdString();
    }

    QString dir() const { return dir_.path(); }
    const QString& storeAddress() const { return address_; }

    // Members are destroyed in reverse order, so the server goes first, then the provider and the
    // store, and the folder holding their file last. Keep dir_ first and server last.
    QTemporaryDir dir_;
    QString file_;
    QString address_;
    std::shared_ptr<cloud::DocumentBackend> store;
    std::shared_ptr<localcloud::AuthProvider> provider;
    Account cashier;
    Account outsider;
    std::unique_ptr<ServerThread> server;
};

// Passes only if fn throws a cloud::Exception with exactly this code. Returning normally is
// recorded as a failure without ending the test, and an exception of another type passes through
// to the caller.
inline void expectCode(const std::function<void()>& fn, const std::string& code) {
    try {
        fn();
        ADD_FAILURE() << "expected a failure with code " << code;
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), code) << e.what();
    }
}

// A document call sent as it is, with a bearer token (none when empty).
inline localcloud::net::HttpResponse rawPost(const QString& origin, const QString& path, const QByteArray& body,
                                             const std::string& token) {
    // A new client for each call, so no request depends on a connection left by an earlier one.
    localcloud::net::BlockingHttpClient http{QUrl(origin)};
    localcloud::net::BlockingHttpClient::Headers headers;
    if (!token.empty()) headers.emplace_back("Authorization", "Bearer " + QByteArray::fromStdString(token));
    return http.post(path, body, localcloud::wire::kContentType, headers);
}
// Encodes the map to match the content type the other overload declares. Use that overload
// directly to send bytes that are not a valid encoding.
inline localcloud::net::HttpResponse rawPost(const QString& origin, const QString& path, const cloud::Map& body,
                                             const std::string& token) {
    return rawPost(origin, path, localcloud::wire::encode(body), token);
}

// A test run on each store: "sqlite" always, "postgresql" when CORVANE_TEST_POSTGRES names a server (a new
// database per test, dropped after it).
class OnEachStore : public ::testing::TestWithParam<std::string> {
protected:
    // A skip or a failed assertion here keeps the test body from running. For "sqlite" nothing is
    // prepared and target stays null.
    void SetUp() override {
        if (GetParam() == "postgresql") {
            if (conformance::postgresServer().empty())
                GTEST_SKIP() << "CORVANE_TEST_POSTGRES is not set (scripts/test.sh starts a throwaway cluster)";
            target = std::make_unique<conformance::StoreTarget>("postgresql");
            ASSERT_TRUE(target->available());
        }
    }
    // Empty for "sqlite", which makes ServedCloud fall back to the file in its own folder. A
    // ServedCloud local to the test body is destroyed before the fixture, and so before target.
    std::string storeAddress() const { return target ? target->address() : std::string(); }
    std::unique_ptr<conformance::StoreTarget> target;
};

// The store's name ends the test's name, as in
// "Stores/RemoteStall.ACallOnTheUiThreadIsCaught/sqlite". GoogleTest needs these names to be
// unique, non-empty and made of letters, digits or underscores.
inline std::string storeName(const ::testing::TestParamInfo<std::string>& info) { return info.param; }

}  // namespace remotetest
