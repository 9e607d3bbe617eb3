// The embedded local cloud's start-up: the demo seed with the kinds the terminal's readers need, one-time
// passwords, the first release manifest, and the corvane-cloud administration command.
#include "cloud/auth.h"
#include "localcloud/local_cloud.h"
#include "localcloud/store/document_store.h"
#include "support/event_loop.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <regex>
#include <sstream>

using testsupport::await;
using Kind = cloud::Value::Type;

namespace {

// Starts the embedded cloud on a temporary directory and checks what a first start leaves there:
// seeded documents, printed passwords and a release manifest. Each start goes through the
// fixture's start(), which empties the captured seed output first, and passwordFor then cuts an
// account's password out of that text, giving an empty string when the account or a password after
// it is not found. The directory outlives the LocalCloud objects, so a test can end one cloud by
// closing a scope and then open the same data with a second cloud, the administration command or
// an AuthProvider of its own.
std::string passwordFor(const std::string& output, const std::string& email) {
    const auto at = output.find(email);
    if (at == std::string::npos) return {};
    std::smatch m;
    // Searching from the address onwards keeps a password printed for an earlier account from
    // being taken for this one.
    const std::string rest = output.substr(at);
    if (!std::regex_search(rest, m, std::regex("Contraseña: ([A-Za-z0-9]+)"))) return {};
    return m[1];
}

// GoogleTest builds a new fixture object for each test, so every test begins with an empty
// directory and its start is a first start.
class LocalCloudTest : public ::testing::Test {
protected:
    // The returned pointer owns the running cloud, and dropping it stops the cloud. The options
    // point at out_, which as a fixture member lives longer than the test's local variables.
    std::unique_ptr<localcloud::LocalCloud> start(bool withHubUser = false) {
        out_.str("");
        localcloud::LocalCloudOptions o;
        o.dataDir = dir_.path();
        o.seedOutput = &out_;
        o.withHubUser = withHubUser;
        return await(localcloud::LocalCloud::start(o));
    }
    // The directory is deleted with the fixture, after the clouds held in a test's local variables
    // are gone.
    QTemporaryDir dir_;
    std::ostringstream out_;
};

TEST_F(LocalCloudTest, FirstStartSeedsAndPrintsTheCashiersPasswordOnceASecondStartDoesNot) {
    std::string password;
    {
        auto lc = start();
        EXPECT_TRUE(lc->seeded());
        password = passwordFor(out_.str(), "cajero@corvane.test");
        // passwordFor accepts any length from one character up, so the exact length of 16 is
        // checked here. An empty result, meaning nothing was printed, fails here too.
        EXPECT_TRUE(std::regex_match(password, std::regex("[A-Za-z0-9]{16}"))) << out_.str();
        // Addresses are compared: the process-wide instances must be the very objects this cloud
        // owns, not equal ones.
        EXPECT_EQ(&cloud::Auth::instance(), &lc->auth());
        EXPECT_EQ(&cloud::Firestore::instance(), &lc->firestore());
        const cloud::User u =
            await(lc->auth().signInWithEmailAndPassword("cajero@corvane.test", QString::fromStdString(password)));
        const auto user = await(lc->firestore().doc("users/" + u.uid).get());
        EXPECT_EQ(user.get("employeerId").asString(), "EMP-0001");
        // An exact count, so adding or dropping a field of the seeded user means changing this
        // number.
        EXPECT_EQ(user.data().size(), 17u);
        await(lc->auth().signOut());
    }
    EXPECT_FALSE(cloud::Auth::hasInstance()) << "a stopped local cloud leaves no dangling instance";

    auto again = start();
    EXPECT_FALSE(again->seeded());
    // start() has emptied the buffer, so the first start's text cannot hide here: anything found
    // was printed by the second start.
    EXPECT_EQ(out_.str(), "");
    // The password from the first start must still work, which shows that the second start kept
    // the stored account and did not draw a new password.
    EXPECT_NO_THROW(again->authProvider().signInWithPassword("cajero@corvane.test", password));
    // The supervisor belongs to the hub seed, and both starts here ran with withHubUser left at
    // false.
    EXPECT_FALSE(again->authProvider().findByEmail("supervisor@corvane.test"));
}

TEST_F(LocalCloudTest, SeededDocumentsKeepTheKindsTheReadersNeed) {
    auto lc = start();
    auto& db = lc->firestore();
    struct Case {
        const char* path;
        const char* field;
        Kind kind;
    };
    // A dotted field walks into nested maps, as in cashBreakdown.bill500. Kinds are compared
    // strictly: a whole amount seeded as an integer fails where Double is listed.
    const std::vector<Case> cases = {
        {"organizations/org-demo", "dollarPrice", Kind::Double},
        {"organizations/org-demo", "logoUrl", Kind::String},
        {"organizations/org-demo", "fiscal_data.address.zip", Kind::String},
        {"branches/suc-centro", "timestamp", Kind::Timestamp},
        {"branches/suc-centro", "latitude", Kind::Double},
        {"branches/suc-centro", "website", Kind::Null},
        {"branches/suc-centro", "isOpen", Kind::Bool},
        {"registers/caja-1", "limite", Kind::Double},
        {"registers/caja-1", "cashBreakdown.bill500", Kind::Int},
        {"registers/caja-1", "cashBreakdown.dollar1", Kind::Int},
        {"registers/caja-1", "createdAt", Kind::Timestamp},
        {"registers/tarjeta-1", "cashBreakdown", Kind::Null},
        {"registers/hub-1", "isHub", Kind::Bool},
        {"categories/cat-extras", "branchId", Kind::Null},
        {"products/prod-hamburguesa", "precio", Kind::Double},
        {"products/prod-hamburguesa", "timestamp", Kind::String},
        {"products/prod-hamburguesa", "supplies", Kind::List},
        {"products/prod-pan", "precio", Kind::Double},
        {"products/paq-combo", "packageProducts", Kind::List},
        {"products/prod-refresco", "stock", Kind::Null},
        {"branchInventory/suc-centro_prod-hamburguesa", "updatedAt", Kind::Timestamp},
        {"branchInventory/suc-centro_prod-hamburguesa", "price", Kind::Double},
        {"branchInventory/suc-centro_serv-domicilio", "stock", Kind::Double},
        {"warehouse-stock/alm-centro_prod-hamburguesa", "updatedAt", Kind::String},
        {"warehouse-stock/alm-centro_prod-hamburguesa", "state.unrestricted", Kind::Double},
        {"contacts/cli-0001", "timestamp", Kind::Timestamp},
        {"contacts/cli-0001", "fiscal_address.exterior", Kind::String},
        {"user-memberships/EMP-0001_suc-centro", "registers.cash", Kind::String},
        {"user-memberships/EMP-0001_suc-centro", "roles", Kind::List},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.path) + " " + c.field);
        const auto snap = await(db.doc(c.path).get());
        // A missing document ends the whole test, so the cases after it are not checked in that
        // run.
        ASSERT_TRUE(snap.exists());
        EXPECT_EQ(snap.get(c.field).type(), c.kind) << snap.get(c.field).toDisplayString();
        EXPECT_EQ(snap.get("orgId").stringOr(""), "org-demo");
    }
    // ISO text without a zone, as the product and stock readers parse it.
    const auto product = await(db.doc("products/prod-hamburguesa").get());
    // The pattern must cover the whole text: 2024-10-04T10:00:00.000 passes, while the same text
    // with a Z at its end does not.
    EXPECT_TRUE(
        std::regex_match(product.get("timestamp").asString(), std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3})")));
    // The nested option: the burger's fries carry the optional sauce.
    const auto& supplies = product.get("supplies").asList();
    // Stops the test before supplies[2] could read past the end of a shorter list.
    ASSERT_EQ(supplies.size(), 3u);
    const auto& papas = supplies[2].asMap();
    EXPECT_EQ(papas.get("product").asMap().get("id").asString(), "prod-papas");
    EXPECT_TRUE(papas.get("isDefault").asBool());
    EXPECT_TRUE(papas.get("quantity").isDouble());
    EXPECT_EQ(
        papas.get("product").asMap().get("supplies").asList()[0].asMap().get("product").asMap().get("id").asString(),
        "prod-salsa-bbq");
    // Two different states: the bread has no inventory document in the branch at all, while the
    // fries have one that is switched off.
    EXPECT_FALSE(await(db.doc("branchInventory/suc-centro_prod-pan").get()).exists());
    EXPECT_FALSE(await(db.doc("branchInventory/suc-centro_prod-papas").get()).get("active").asBool());
}

TEST_F(LocalCloudTest, WithTheHubUserTheSupervisorsCashRegisterIsTheHub) {
    auto lc = start(true);
    EXPECT_FALSE(passwordFor(out_.str(), "supervisor@corvane.test").empty());
    const auto m = await(lc->firestore().doc("user-memberships/EMP-0002_suc-centro").get());
    EXPECT_EQ(m.get("registers.cash").asString(), "hub-1");
}

TEST_F(LocalCloudTest, FirstStartWritesAManifestThatIsNeverNewer) {
    auto lc = start();
    QFile f(dir_.filePath("releases/windows/latest.json"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const auto j = nlohmann::json::parse(f.readAll().toStdString());
    // 0.0.0 is the lowest version of this form, so an installed release never sees it as an
    // update.
    EXPECT_EQ(j["version"], "0.0.0");
    EXPECT_TRUE(j["mandatory"].is_boolean());
    EXPECT_EQ(j["mandatory"], false);
    const std::string url = j["downloadUrl"];
    // The file name must be a single path segment, since [^/]+ allows no further slash before
    // .exe.
    EXPECT_TRUE(std::regex_match(url, std::regex(R"(https://127\.0\.0\.1/corvane-releases/windows/[^/]+\.exe)")))
        << url;
    // Only the end of the address is compared, which leaves the host and port open.
    EXPECT_TRUE(lc->releaseManifestUrl().endsWith("/corvane-releases/windows/latest.json"));
}

TEST_F(LocalCloudTest, CorvaneCloudResetsAPasswordAndPrintsTheNewOneOnce) {
    const QString store = dir_.filePath("localcloud/store.sqlite");
    std::string oldPassword;
    {
        // The cloud is stopped at the end of this scope, before the command opens the same store
        // file.
        auto lc = start();
        oldPassword = passwordFor(out_.str(), "cajero@corvane.test");
    }
    QProcess p;
    // The address is written with a capital C although the account was seeded in lower case, so
    // the command has to find it regardless of case.
    p.start(CORVANE_CLOUD_BIN, {"--store", store, "reset-password", "Cajero@corvane.test"});
    // False when the program could not be started or ran longer than 60 seconds; the exit code
    // would mean nothing then.
    ASSERT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const std::string out = p.readAllStandardOutput().toStdString();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(out, m, std::regex(": ([A-Za-z0-9]{16})\n"))) << out;
    const std::string fresh = m[1];

    // Opens the account store directly, with no cloud running, so the result depends only on what
    // the command wrote to disk.
    localcloud::AuthProvider auth(store.toStdString(), dir_.filePath("localcloud/jwt-secret.bin").toStdString());
    EXPECT_NO_THROW(auth.signInWithPassword("cajero@corvane.test", fresh));
    EXPECT_THROW(auth.signInWithPassword("cajero@corvane.test", oldPassword), cloud::AuthException);

    QProcess unknown;
    // An unknown account must give exit code 1 and leave standard output empty, so a script
    // reading that output never takes an error text for a password.
    unknown.start(CORVANE_CLOUD_BIN, {"--store", store, "reset-password", "nadie@corvane.test"});
    ASSERT_TRUE(unknown.waitForFinished(60000));
    EXPECT_EQ(unknown.exitCode(), 1);
    EXPECT_EQ(unknown.readAllStandardOutput(), "");

    QProcess help;
    // Help has to work without a --store argument.
    help.start(CORVANE_CLOUD_BIN, {"--help"});
    ASSERT_TRUE(help.waitForFinished(60000));
    EXPECT_EQ(help.exitCode(), 0);
    EXPECT_TRUE(help.readAllStandardOutput().contains("reset-password"));
}

}  // namespace
