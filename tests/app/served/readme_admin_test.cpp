// The README's administration of a served cloud, run as it is written: every `corvane-cloud --store
// /srv/corvane/store.sqlite ...` line of its shell blocks (only the store's address is the test's), on a
// store served with the demo data, on each store. The accounts they make then sign in through the
// terminal's own sign-in and rights rules, at the branch and register the lines gave them.
#include "features/auth/data/firebase_auth_repo.h"
#include "features/catalog/data/firebase_branch_inventory.h"
#include "localcloud/serve/remote_fixture.h"
#include "platform/installation_settings.h"
#include "support/serve_process.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>

using namespace remotetest;

namespace {

const QString kReadmeStore = QStringLiteral("/srv/corvane/store.sqlite");

// The README's shell lines (continuations joined) that begin with `prefix`.
QStringList readmeLines(const QString& prefix) {
    QFile f(CORVANE_README);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << CORVANE_README;
    QStringList out;
    bool inShell = false;
    QString pending;
    for (const QString& raw : QString::fromUtf8(f.readAll()).split('\n')) {
        const QString line = raw.trimmed();
        if (line.startsWith("```")) {
            inShell = !inShell && line == "```sh";
            continue;
        }
        if (!inShell) continue;
        pending += line;
        if (pending.endsWith('\\')) {
            pending.chop(1);
            continue;
        }
        if (pending.startsWith(prefix)) out << pending.simplified();
        pending.clear();
    }
    return out;
}

class ReadmeAdministration : public OnEachStore {
protected:
    // Runs one README line in a shell that finds this build's corvane-cloud, on the test's store.
    QString run(QString line, const QString& store) {
        line.replace(kReadmeStore, store);
        QProcess sh;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("PATH", bin_.path() + ":" + env.value("PATH"));
        sh.setProcessEnvironment(env);
        sh.start("/bin/sh", {"-c", line});
        EXPECT_TRUE(sh.waitForFinished(60000));
        const QString out = QString::fromUtf8(sh.readAllStandardOutput());
        EXPECT_EQ(sh.exitCode(), 0) << line.toStdString() << "\n"
                                    << out.toStdString() << sh.readAllStandardError().constData();
        return out;
    }
    void SetUp() override {
        OnEachStore::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        ASSERT_TRUE(QFile::link(CORVANE_CLOUD_BIN, bin_.filePath("corvane-cloud")));
    }
    void TearDown() override {
        auto& settings = corvane::InstallationSettings::current();
        settings.functionsBaseUrl.clear();
        settings.functionsBaseUrls.clear();
    }
    QTemporaryDir bin_, dir_;
};

// The terminal's sign-in (profile function and rights rules) of `email` on the server at `origin`.
AppUser signIn(const QString& origin, const QString& sessionFile, const std::string& email, const std::string& password,
               std::unique_ptr<localcloud::RemoteCloud>& terminal) {
    localcloud::RemoteCloudOptions o;
    o.servers = {origin};
    o.sessionFile = sessionFile;
    o.installInstances = false;
    terminal = testsupport::await(localcloud::RemoteCloud::connect(o));
    corvane::InstallationSettings::current().functionsBaseUrl = origin + "/functions";
    FirebaseAuthRepo repo(terminal->auth(), terminal->firestore(), nullptr);
    std::optional<AppUser> user;
    try {
        user = testsupport::await(repo.loginWithEmailPassword(email, password));
    } catch (const std::exception& e) {
        ADD_FAILURE() << email << " could not sign in: " << e.what();
    }
    return user.value_or(AppUser{});
}

}  // namespace

TEST_P(ReadmeAdministration, TheReadmesLinesGiveACounterItsCashierAndABranchItsCatalogue) {
    const QString store = target ? QString::fromStdString(storeAddress()) : dir_.filePath("store.sqlite");
    const QStringList lines = readmeLines("corvane-cloud --store " + kReadmeStore + " ");
    for (const char* command :
         {" add-register ", " create-user ", " grant-membership ", " setup-branch ", " copy-catalogue "})
        ASSERT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.contains(command); }))
            << "the README no longer shows" << command;

    // The store as the README's server leaves it: served with --seed-demo.
    run("corvane-cloud --store " + kReadmeStore + " seed", store);
    std::map<std::string, std::string> passwords;
    const QRegularExpression created("Cuenta creada: (\\S+) .*\\nContraseña: (\\S+)");
    for (const QString& line : lines) {
        SCOPED_TRACE(line.toStdString());
        const QString out = run(line, store);
        if (const auto m = created.match(out); m.hasMatch())
            passwords[m.captured(1).toStdString()] = m.captured(2).toStdString();
    }
    ASSERT_EQ(passwords.size(), 2u);

    testsupport::ServeProcess server(CORVANE_CLOUD_BIN, store);
    ASSERT_FALSE(server.origin().isEmpty());
    std::unique_ptr<localcloud::RemoteCloud> terminal;
    // The counter's cashier works at the demo's branch, at the register the README added.
    const AppUser cashier = signIn(server.origin(), dir_.filePath("cajera.json"), "cajera2@example.mx",
                                   passwords["cajera2@example.mx"], terminal);
    EXPECT_EQ(cashier.orgId, "org-demo");
    EXPECT_EQ(cashier.branchId, std::optional<std::string>("suc-centro"));
    EXPECT_EQ(cashier.cajaId, std::optional<std::string>("caja-2"));
    EXPECT_EQ(cashier.employeerId, std::optional<std::string>("EMP-0010"));
    EXPECT_EQ(cashier.registerNames.count("caja-2"), 1u) << "the register's name is read";

    // The new branch's account lands there, and the branch sells the demo branch's products.
    const AppUser manager = signIn(server.origin(), dir_.filePath("gerente.json"), "gerente@example.mx",
                                   passwords["gerente@example.mx"], terminal);
    EXPECT_EQ(manager.branchId, std::optional<std::string>("suc-norte"));
    EXPECT_EQ(manager.cajaId, std::optional<std::string>("suc-norte-caja"));
    FirebaseBranchInventoryRepo inventory(terminal->firestore());
    const auto northern = testsupport::await(inventory.fetchBranchInventory("suc-norte"));
    cloud::Firestore direct(localcloud::openStore(store));
    const auto centralRows =
        testsupport::await(direct.collection("branchInventory").where("branchId", cloud::Op::Eq, "suc-centro").get());
    EXPECT_EQ(northern.size(), centralRows.size());
    EXPECT_FALSE(northern.empty());
}

// The port the README serves on, the one its terminals dial and the command's own default are one.
TEST(ReadmePorts, TheReadmeAndTheCommandNameOnePort) {
    QProcess help;
    help.start(CORVANE_CLOUD_BIN, {"--help"});
    ASSERT_TRUE(help.waitForFinished(30000));
    const auto m =
        QRegularExpression("default 127\\.0\\.0\\.1:(\\d+)").match(QString::fromUtf8(help.readAllStandardOutput()));
    ASSERT_TRUE(m.hasMatch());
    const QString port = m.captured(1);
    QFile f(CORVANE_README);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QString readme = QString::fromUtf8(f.readAll());
    const auto listens = QRegularExpression("--listen [0-9.]+:(\\d+)").globalMatch(readme);
    const auto dials = QRegularExpression("https://[a-z0-9.]+:(\\d+)").globalMatch(readme);
    int seen = 0;
    for (auto it : {listens, dials})
        while (it.hasNext()) {
            EXPECT_EQ(it.next().captured(1), port);
            ++seen;
        }
    EXPECT_GE(seen, 3);
}

INSTANTIATE_TEST_SUITE_P(Stores, ReadmeAdministration, ::testing::ValuesIn(conformance::storeKinds()), storeName);
