/*
 * Starts an in-process cloud, fills its store and sends requests to its functions server over real
 * HTTP. LocalCloud's constructor publishes the server's address in the process-wide
 * EnvironmentConfig and its destructor clears it, so instances should not overlap. seed() writes
 * documents straight into the store and then creates the accounts, which have to exist before a
 * token can be had. The free functions build sales and request bodies around the same ids that
 * seed() writes, so changing an id there means changing it here too. FunctionsTest joins the
 * parts: construct, seed, take a token, post.
 */
#pragma once
// A whole local cloud for tests: the SQLite store in a temporary folder, the auth provider, the functions
// server on 127.0.0.1 with every function registered, and, after seed(), a small installation (two
// organisations, registers, cashiers, a customer). signIn() signs the auth client in. Tests and bench/ use
// it alike; it asserts nothing itself except that a POST got an answer.

#include "cloud/auth.h"
#include "cloud/firestore.h"
#include "cloud/value_json.h"
#include "features/sales/domain/entities/sale.h"
#include "localcloud/local_cloud.h"
#include "localcloud/store/document_store.h"
#include "services/environment_config.h"
#include "support/entity_builders.h"
#include "support/event_loop.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

namespace testcloud {

using localcloud::Json;

// What post() read from the reply. The status stays 0 when no HTTP answer came, and json is a
// discarded value, not an exception, when the body does not parse.
struct HttpResult {
    int status = 0;
    QByteArray contentType;
    Json json;
};

// The login is kept beside the two ids because tokenOf() and signIn() sign in with it again. The
// uid names the users document, the employeeId starts the name of the membership document.
struct Cashier {
    std::string email;
    std::string password;
    std::string uid;
    std::string employeeId;
};

// The list dump() walks. A write to a collection that is not named here goes unnoticed by a
// comparison of two dumps, so a collection the functions newly write belongs in it.
inline const std::vector<std::string>& watchedCollections() {
    static const std::vector<std::string> c{
        "orders",    "order-counters",    "order-payments",        "sale-requests",      "invoices",
        "registers", "register-sessions", "register-transactions", "register-transfers", "register-balances"};
    return c;
}

// Owns the running cloud and hands out its parts as public members. The raw pointers among them
// borrow from cloud_ and are good only while this object lives, which is also why it cannot be
// copied.
class LocalCloud {
public:
    // Started as the program starts its embedded cloud, without the demo seed and without a release
    // manifest; the instances it installs are the process's Firestore and Auth until it goes.
    explicit LocalCloud(const QString& storeFile = {}) {
        localcloud::LocalCloudOptions options;
        options.dataDir = dir_.path();
        // A path given by the caller lets a test start the cloud on a store file of its own
        // choosing; the data folder is still the temporary one.
        options.storeFile = storeFile.isEmpty() ? dir_.filePath("store.sqlite") : storeFile;
        options.seedWhenEmpty = false;
        options.writeFirstManifest = false;
        // Blocks on the start task, so that the constructor returns with a cloud whose parts can
        // be taken at once.
        cloud_ = testsupport::await(localcloud::LocalCloud::start(options));
        file_ = cloud_->storeFile();
        store = cloud_->store();
        db = &cloud_->firestore();
        provider = &cloud_->authProvider();
        auth = &cloud_->auth();
        server = &cloud_->server();
        // Code that asks EnvironmentConfig for the address now reaches this server. The setting is
        // shared by the process, so the instance constructed last wins.
        EnvironmentConfig::setFunctionsBaseUrl(server->functionsBaseUrl());
    }
    // The body runs before the members are destroyed, so the address is withdrawn while the server
    // still exists.
    ~LocalCloud() { EnvironmentConfig::setFunctionsBaseUrl({}); }
    LocalCloud(const LocalCloud&) = delete;
    LocalCloud& operator=(const LocalCloud&) = delete;

    // The demo organisation with its branch, registers and customer, and a second organisation.
    void seed() {
        // Read once, so every seeded timestamp is the same instant.
        const cloud::Timestamp now = cloud::Timestamp::now();
        // The same eleven keys that breakdown() fills in; keep the two lists alike.
        const cloud::Map zeros{{"bill1000", 0}, {"bill500", 0}, {"bill200", 0}, {"bill100", 0},
                               {"bill50", 0},   {"bill20", 0},  {"coin10", 0},  {"coin5", 0},
                               {"coin2", 0},    {"coin1", 0},   {"dollar1", 0}};
        // Makes the path and document of one register. The cash flag decides five fields together:
        // payment_form, type, isCash, cashBreakdown and limite. A card register such as tarjeta-1
        // still has the last two keys, but with null values, while a cash one starts from all
        // zeros and a limit of 5000.
        auto reg = [&](const std::string& id, const std::string& org, const std::string& branch,
                       const std::string& desc, bool cash, bool hub, bool requireCount) {
            return std::pair<std::string, cloud::Map>{
                "registers/" + id, cloud::Map{{"id", id},
                                              {"orgId", org},
                                              {"branchId", branch},
                                              {"description", desc},
                                              {"payment_form", cash ? "efectivo" : "tarjeta"},
                                              {"type", cash ? "cash" : "card"},
                                              {"createdAt", now},
                                              {"lastUpdated", now},
                                              {"cashBreakdown", cash ? cloud::Value(zeros) : cloud::Value()},
                                              {"limite", cash ? cloud::Value(5000.0) : cloud::Value()},
                                              {"isDriveThru", false},
                                              {"llevarPorDefault", false},
                                              {"showOutOfStock", true},
                                              {"isHub", hub},
                                              {"requireCashBreakdown", requireCount},
                                              {"isCash", cash}}};
        };
        // The set covers contrasts that tests can lean on. Of the four registers only caja-1
        // requires a cash breakdown and only hub-1 is a hub. Among the contacts, cli-sin has no
        // fiscal data and cli-otra belongs to the second organisation, which itself has no
        // dollarPrice.
        store->bulkSet({
            {"organizations/org-demo", cloud::Map{{"id", "org-demo"},
                                                  {"name", "Corvane Demo"},
                                                  {"description", "d"},
                                                  {"logoUrl", ""},
                                                  {"dollarPrice", 17.5}}},
            {"organizations/org-otra",
             cloud::Map{{"id", "org-otra"}, {"name", "Otra"}, {"description", "d"}, {"logoUrl", ""}}},
            {"branches/suc-centro", cloud::Map{{"id", "suc-centro"},
                                               {"orgId", "org-demo"},
                                               {"name", "Sucursal Centro"},
                                               {"isOpen", true},
                                               {"defaultWarehouseId", "alm-centro"},
                                               {"defaultRegisterId", "caja-1"},
                                               {"timestamp", now}}},
            {"branches/suc-otra",
             cloud::Map{
                 {"id", "suc-otra"}, {"orgId", "org-otra"}, {"name", "Otra"}, {"isOpen", true}, {"timestamp", now}}},
            reg("caja-1", "org-demo", "suc-centro", "Caja 1", true, false, true),
            reg("tarjeta-1", "org-demo", "suc-centro", "Terminal tarjeta", false, false, false),
            reg("hub-1", "org-demo", "suc-centro", "Caja concentradora", true, true, false),
            reg("caja-otra", "org-otra", "suc-otra", "Caja otra", true, false, false),
            {"contacts/cli-0001", cloud::Map{{"id", "cli-0001"},
                                             {"orgId", "org-demo"},
                                             {"name", "Comercial del Norte"},
                                             {"taxId", "CNO010101AB1"},
                                             {"hasFiscalData", true}}},
            {"contacts/cli-otra", cloud::Map{{"id", "cli-otra"},
                                             {"orgId", "org-otra"},
                                             {"name", "Otra SA"},
                                             {"taxId", "OTR010101AB1"},
                                             {"hasFiscalData", true}}},
            {"contacts/cli-sin",
             cloud::Map{{"id", "cli-sin"}, {"orgId", "org-demo"}, {"name", "Sin datos"}, {"hasFiscalData", false}}},
        });
        // The first two work in the same branch at different registers; the third belongs to the
        // other organisation, for requests that cross the border between them.
        cashier = addCashier("cajero@corvane.test", "EMP-0001", "org-demo", "suc-centro", "caja-1");
        supervisor = addCashier("supervisor@corvane.test", "EMP-0002", "org-demo", "suc-centro", "hub-1");
        outsider = addCashier("otra@corvane.test", "EMP-0009", "org-otra", "suc-otra", "caja-otra");
    }

    // Creates the account, then the two documents that tie it to an organisation, a branch and a
    // register. The membership's id joins employee and branch, as in EMP-0001_suc-centro. The
    // role, the card register and the warehouse are fixed, whatever branch is passed.
    Cashier addCashier(const std::string& email, const std::string& employeeId, const std::string& org,
                       const std::string& branch, const std::string& cash) {
        Cashier c{email, "secreto-" + employeeId, {}, employeeId};
        // The account comes first because the provider chooses the uid, and the users document is
        // named by it.
        c.uid = provider->createAccount(email, c.password).uid;
        store->bulkSet({
            {"users/" + c.uid, cloud::Map{{"email", email},
                                          {"name", "Ana"},
                                          {"lastName", employeeId},
                                          {"orgId", org},
                                          {"branchId", branch},
                                          {"cajaId", cash},
                                          {"employeerId", employeeId},
                                          {"active", true}}},
            {"user-memberships/" + employeeId + "_" + branch,
             cloud::Map{{"id", employeeId + "_" + branch},
                        {"employeeId", employeeId},
                        {"orgId", org},
                        {"branchId", branch},
                        {"roles", cloud::List{"cashier"}},
                        {"registers", cloud::Map{{"cash", cash}, {"debit", cloud::List{"tarjeta-1"}}}},
                        {"assignedWarehouses", cloud::List{"alm-centro"}},
                        {"defaultBranch", true}}},
        });
        return c;
    }

    // Signs in at the provider directly, not through the auth client that signIn() uses. Each call
    // is a new sign-in.
    std::string tokenOf(const Cashier& c) { return provider->signInWithPassword(c.email, c.password).idToken; }

    // Signs the auth client in (what the terminal's FunctionsClient uses).
    void signIn(const Cashier& c) {
        // The lambda captures nothing and takes its inputs as parameters, because a coroutine
        // keeps its parameters in its own frame but not the lambda's captures. The auth client is
        // passed by reference and must outlive the wait, which it does here.
        testsupport::await([](cloud::Auth& a, Cashier who) -> QCoro::Task<void> {
            co_await a.signInWithEmailAndPassword(QString::fromStdString(who.email),
                                                  QString::fromStdString(who.password));
        }(*auth, c));
    }

    // Takes the body as raw bytes, so a test can also send something that is not JSON. Network
    // errors are not examined: a 4xx or 5xx answer is returned with its status and body like a
    // 200.
    HttpResult post(const std::string& function, const QByteArray& body, const std::string& token) {
        QNetworkRequest req(QUrl(server->functionsBaseUrl() + "/" + QString::fromStdString(function)));
        req.setHeader(QNetworkRequest::ContentTypeHeader, "application/json");
        // With an empty token no Authorization header is sent at all, which is how a test makes an
        // unauthenticated call.
        if (!token.empty()) req.setRawHeader("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
        QNetworkReply* reply = nam_.post(req, body);
        // The reply only advances while the event loop runs, so the wait has to spin it. After 20
        // seconds the test is marked failed, but the function still goes on and returns whatever
        // has arrived.
        EXPECT_TRUE(testsupport::spinUntil([reply] { return reply->isFinished(); }, std::chrono::seconds(20)));
        HttpResult r;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
        // The last argument turns parse exceptions off, so an empty or non-JSON body can still be
        // judged by its status.
        r.json = Json::parse(reply->readAll().toStdString(), nullptr, false);
        // Deletion is left to the event loop, as Qt asks for replies.
        reply->deleteLater();
        return r;
    }
    // Serialises the body and passes it to the overload above.
    HttpResult post(const std::string& function, const Json& body, const std::string& token) {
        return post(function, QByteArray::fromStdString(body.dump()), token);
    }

    // Every document of the collections the functions write, for "nothing was written" checks.
    std::map<std::string, cloud::Map> dump() {
        // Keyed by document path, so dumps taken before and after a call line up entry by entry.
        std::map<std::string, cloud::Map> all;
        for (const auto& c : watchedCollections()) {
            cloud::QuerySpec querySpec;
            querySpec.collectionPath = c;
            for (const auto& d : store->query(querySpec)) all[d.path()] = d.data();
        }
        return all;
    }

    // Reads the store directly, not through the Firestore client. Without filters it asks for the
    // whole collection.
    std::vector<cloud::DocumentSnapshot> docs(const std::string& collection, std::vector<cloud::Filter> filters = {}) {
        cloud::QuerySpec querySpec;
        querySpec.collectionPath = collection;
        querySpec.filters = std::move(filters);
        return store->query(querySpec);
    }

    const QString& storeFile() const { return file_; }
    const QString& secretFile() const { return cloud_->secretFile(); }
    // The temporary folder the cloud keeps its files in; free for a test's own files too.
    QString dataDir() const { return dir_.path(); }

    std::shared_ptr<localcloud::SqliteDocumentStore> store;
    // Null only until the constructor has started the cloud.
    cloud::Firestore* db = nullptr;
    localcloud::AuthProvider* provider = nullptr;
    cloud::Auth* auth = nullptr;
    localcloud::FunctionsServer* server = nullptr;
    // Empty until seed() has run; a token asked for before that has no account behind it.
    Cashier cashier, supervisor, outsider;

private:
    // Declared before cloud_ and therefore destroyed after it, so the cloud object is gone before
    // its folder is removed.
    QTemporaryDir dir_;
    std::unique_ptr<localcloud::LocalCloud> cloud_;
    QString file_;
    // Declared last and so destroyed first, taking any reply it still owns with it before the
    // server goes.
    QNetworkAccessManager nam_;
};

// A sale of the installation's cashier at caja-1 (org-demo, suc-centro, warehouse alm-centro), made now;
// the caller sets the type, totals and payment.
inline Sale counterSale(const std::string& id, std::vector<SaleProduct> lines) {
    // The ids are those of seed(), so the sale refers to documents that exist once it has run. The
    // caller's lines are moved in and no total is worked out from them.
    Sale s;
    s.id = id;
    s.orgId = "org-demo";
    s.branchId = "suc-centro";
    s.cajaId = "caja-1";
    s.warehouseId = "alm-centro";
    s.products = std::move(lines);
    s.timestamp = corvane::DateTime::now();
    s.createdBy = SaleCreatedBy{"Ana Demo", "EMP-0001"};
    return s;
}

// Uses the product id of the line in countedCashSale(), with the price per unit.
inline SaleProduct burgerLine(double price, std::int64_t quantity) {
    return testsupport::build::saleLine("prod-hamburguesa", "Hamburguesa clásica", price, quantity);
}

// Request bodies the terminal sends.
inline Json countedCashSale(const std::string& id, double total, double received, Json breakdown) {
    // The total is not worked out from the product line, which is fixed at 2 × 89.0; pass 178.0
    // for the two to agree. Only the change is derived: 200.0 received on 178.0 gives 22.0. The
    // breakdown goes in as given, so a test can send one that does not match the money.
    return Json{{"sale",
                 {{"id", id},
                  {"orgId", "org-demo"},
                  {"branchId", "suc-centro"},
                  {"saleId", nullptr},
                  {"cajaId", "caja-1"},
                  {"warehouseId", "alm-centro"},
                  {"orderNumber", nullptr},
                  {"type", "Efectivo"},
                  {"products", Json::array({{{"id", "prod-hamburguesa"},
                                             {"name", "Hamburguesa clásica"},
                                             {"price", 89.0},
                                             {"quantity", 2},
                                             {"product", nullptr}}})},
                  {"total", total},
                  {"totalPaid", total},
                  {"cashReceived", received},
                  {"cashChange", received - total},
                  {"paymentMethod", "cash"},
                  {"paymentForm", "01"},
                  {"printKitchenOnly", false},
                  {"cashBreakdown", breakdown},
                  {"from", "POS"},
                  {"timestamp", "2025-03-01T13:45:00.000"},
                  {"createdBy", {{"name", "Ana Demo"}, {"userId", "EMP-0001"}}},
                  {"isTakeaway", false},
                  {"changeRemaining", 0.0},
                  {"isDriveThru", false}}}};
}

// An unpaid sale: totalPaid is 0 and the balance equals the total. Its single line costs 25.0, so
// that is the total that agrees with it.
inline Json pendingSale(const std::string& id, double total, bool kitchenOnly) {
    Json sale{{"id", id},
              {"orgId", "org-demo"},
              {"branchId", "suc-centro"},
              {"saleId", nullptr},
              {"cajaId", "caja-1"},
              {"orderNumber", nullptr},
              {"type", "Pendiente"},
              {"products", Json::array({{{"id", "prod-refresco"},
                                         {"name", "Refresco 600 ml"},
                                         {"price", 25.0},
                                         {"quantity", 1},
                                         {"product", nullptr}}})},
              {"total", total},
              {"totalPaid", 0.0},
              {"tableOrCustomerName", "Mesa 4"},
              {"notes", ""},
              {"paymentStatus", "pending"},
              {"balance", total},
              {"printKitchenOnly", kitchenOnly},
              {"cashBreakdown", nullptr},
              {"from", "POS"},
              {"timestamp", "2025-03-01T13:45:00.000"},
              {"createdBy", {{"name", "Ana Demo"}, {"userId", "EMP-0001"}}},
              {"isTakeaway", true},
              {"changeRemaining", 0.0},
              {"isDriveThru", false}};
    // The outer braces matter: a list of pairs that start with a string becomes an object, here
    // one with the single key "sale".
    return Json{{"sale", sale}};
}

// Gives a full count from a partial one: {bill100: 2} becomes bill100 = 2 and ten zeros. A key
// outside the list is dropped without a word, so a misspelt one counts as nothing.
inline Json breakdown(std::map<std::string, int> counts) {
    Json b = Json::object();
    for (const char* k : {"bill1000", "bill500", "bill200", "bill100", "bill50", "bill20", "coin10", "coin5", "coin2",
                          "coin1", "dollar1"})
        b[k] = counts.count(k) ? counts[k] : 0;
    return b;
}

// A register operation's payload as the terminal builds it (RegisterOrchestrator wraps it in "data").
inline cloud::Map registerPayload(const std::string& action, const std::string& registerId,
                                  const std::string& employeeId, cloud::Map extra = {}) {
    cloud::Map p{{"action", action},
                 {"orgId", "org-demo"},
                 {"branchId", "suc-centro"},
                 {"registerId", registerId},
                 {"createdBy", cloud::Map{{"employeeId", employeeId}}}};
    // Added after the common fields, so that a caller's entries come last.
    for (const auto& [k, v] : extra) p.set(k, v);
    return p;
}

// The JSON counterpart of registerPayload(), already wrapped in "data" and ready to post, with the
// employee fixed to the seeded cashier.
inline Json registerOp(const std::string& action, const std::string& registerId, Json extra = Json::object()) {
    Json p{{"action", action},
           {"orgId", "org-demo"},
           {"branchId", "suc-centro"},
           {"registerId", registerId},
           {"createdBy", {{"employeeId", "EMP-0001"}}}};
    // An extra key replaces a common one of the same name, so {"orgId": "org-otra"} turns the
    // request towards the other organisation. Nested objects are replaced whole, not merged: a new
    // createdBy has to bring its own employeeId.
    for (auto& [k, v] : extra.items()) p[k] = v;
    return Json{{"data", p}};
}

// A test of the functions over the seeded installation, posting with the cashier's token unless given
// another: post() gives the answer as it comes, ok() expects a 200.
class FunctionsTest : public ::testing::Test {
protected:
    // The order is needed: the cashier's account is created by seed(), and the token is asked for
    // with it.
    void SetUp() override {
        cloud_.seed();
        token_ = cloud_.tokenOf(cloud_.cashier);
    }
    // An empty token means the cashier's here, so a call without any token has to go through
    // cloud_.post() instead.
    HttpResult post(const std::string& fn, const Json& body, const std::string& token = {}) {
        return cloud_.post(fn, body, token.empty() ? token_ : token);
    }
    // The check does not stop the test: on another status the failure is recorded with the
    // answer's text, and the body is returned all the same.
    Json ok(const std::string& fn, const Json& body, const std::string& token = {}) {
        auto r = post(fn, body, token);
        EXPECT_EQ(r.status, 200) << fn << " " << r.json.dump();
        return r.json;
    }

    // GoogleTest builds a new fixture for each test, so each one gets its own cloud and store,
    // already running when SetUp() begins.
    LocalCloud cloud_;
    std::string token_;
};

}  // namespace testcloud
