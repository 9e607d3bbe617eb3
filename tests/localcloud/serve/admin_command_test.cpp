// corvane-cloud on a fresh store (an SQLite file or a new PostgreSQL database): every administration
// command works on it, and servers given nothing but the store's address accept the same accounts.
#include "remote_fixture.h"
#include "support/serve_process.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

#include <nlohmann/json.hpp>

using namespace remotetest;

namespace {

// Fixture whose tests run once for each store kind listed at the end of the file. When target is
// not set the store is an SQLite file and the test puts it in its own temporary folder; otherwise
// storeAddress() gives the database to use.
class AdminCommands : public OnEachStore {};

// An exitCode of -1 stands for a process that did not end normally, so it can never be mistaken
// for success.
struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the real binary as a child process and waits up to 60 seconds. A timeout is recorded with
// EXPECT, not ASSERT, so the caller still gets an Outcome. Files the command names relatively land
// in workingDir, which lets a test look for strays there.
Outcome corvaneCloud(const QString& workingDir, const QStringList& args,
                     const QProcessEnvironment& env = QProcessEnvironment::systemEnvironment()) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.setWorkingDirectory(workingDir);
    p.start(CORVANE_CLOUD_BIN, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    // QProcess::exitCode() means something only after a normal exit, so a crash is mapped to -1.
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

// Takes the password from the end of a line, on any line of the output, and gives an empty string
// if there is none. Exactly 16 letters or digits must follow the colon and space: ":
// Ab12Cd34Ef56Gh78" matches, while a run of 15 or 17 does not.
QString passwordIn(const QString& out) {
    const auto m =
        QRegularExpression(QStringLiteral(": ([A-Za-z0-9]{16})\\s*$"), QRegularExpression::MultilineOption).match(out);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Parsing is told not to throw, so a body that is not JSON comes back as a discarded value.
// contains("uid") is false on that, and the caller's assertion reports it.
nlohmann::json signIn(const QString& origin, const std::string& email, const QString& password) {
    // The braces matter: with round brackets this line would declare a function taking a QUrl
    // instead of making a client.
    localcloud::net::BlockingHttpClient http{QUrl(origin)};
    const nlohmann::json body = {{"email", email}, {"password", password.toStdString()}};
    const auto r = http.post("/auth/signInWithPassword", QByteArray::fromStdString(body.dump()), "application/json");
    EXPECT_EQ(r.status, 200) << r.body.constData();
    return nlohmann::json::parse(r.body.constBegin(), r.body.constEnd(), nullptr, false);
}

}  // namespace

TEST_P(AdminCommands, EveryCommandWorksAndEveryServerOfTheStoreSignsTheSameUserIn) {
    QTemporaryDir dir;
    const QString store = target ? QString::fromStdString(storeAddress()) : dir.filePath("store.sqlite");
    // args is taken by value because it is changed here. The two prepends run in reverse order, so
    // {"seed"} becomes {"--store", store, "seed"}. Success is expected of every command in this
    // test, so it is checked here once.
    auto cli = [&](QStringList args) {
        args.prepend(store);
        args.prepend(QStringLiteral("--store"));
        const Outcome o = corvaneCloud(dir.path(), args);
        EXPECT_EQ(o.exitCode, 0) << args.join(' ').toStdString() << "\n" << o.err.toStdString();
        return o;
    };
    // Must come first: org-demo, suc-centro and caja-1, which the grant below names, come from the
    // seed.
    cli({"seed"});
    const Outcome created = cli({"create-user", "lucia@corvane.test", "--name", "Lucía", "--last-name", "Ríos"});
    ASSERT_FALSE(passwordIn(created.out).isEmpty()) << created.out.toStdString();
    cli({"grant-membership", "lucia@corvane.test", "--employee-id", "EMP-0100", "--org", "org-demo", "--branch",
         "suc-centro", "--cash", "caja-1"});
    cli({"setup-branch", "lucia@corvane.test", "--org", "org-demo", "--branch", "suc-norte", "--name",
         "Sucursal Norte"});
    // Disabling and then enabling must leave the account usable; the sign-ins further down would
    // fail if enable did not undo disable.
    cli({"disable", "lucia@corvane.test"});
    cli({"enable", "lucia@corvane.test"});
    // The reset replaces the password printed by create-user, so this is the one the servers must
    // accept.
    const QString password = passwordIn(cli({"reset-password", "lucia@corvane.test"}).out);
    ASSERT_FALSE(password.isEmpty());

    // What the commands wrote is in the store.
    auto db = localcloud::openStore(store);
    // The key of a membership is the employee id and the branch joined by an underscore.
    EXPECT_TRUE(db->get("user-memberships/EMP-0100_suc-centro"));
    EXPECT_TRUE(db->get("branches/suc-norte"));
    EXPECT_TRUE(db->get("organizations/org-demo"));

    // Two servers given only the store's address (no accounts file, no secret file).
    testsupport::ServeProcess one(CORVANE_CLOUD_BIN, store), two(CORVANE_CLOUD_BIN, store);
    ASSERT_FALSE(one.origin().isEmpty());
    ASSERT_FALSE(two.origin().isEmpty());
    const auto a = signIn(one.origin(), "lucia@corvane.test", password);
    const auto b = signIn(two.origin(), "lucia@corvane.test", password);
    // Both objects are const, and operator[] on a const json requires the key to exist, so the
    // test has to stop here if either lacks it.
    ASSERT_TRUE(a.contains("uid") && b.contains("uid"));
    EXPECT_EQ(a["uid"], b["uid"]);
    // A token of one server is good at the other.
    const std::string uid = a["uid"].get<std::string>();
    // Server two did not issue this token. It can accept it only if both servers use the same
    // signing secret, and the store is all they were given in common.
    const auto r =
        rawPost(two.origin(), "/documents/get", cloud::Map{{"path", "users/" + uid}}, a["idToken"].get<std::string>());
    EXPECT_EQ(r.status, 200) << r.body.constData();

    if (!target) {
        // The store file holds password hashes and the signing secret: its owner's only, and nothing beside it.
        EXPECT_EQ(QFileInfo(store).permissions() & ~(QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                     QFileDevice::ReadUser | QFileDevice::WriteUser),
                  QFileDevice::Permissions());
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("jwt-secret.bin")));
    }
}

// What a command names must exist (an organisation, a branch of it, a register of that branch that takes
// cash, warehouses) and an employee id is one account's: otherwise the command says what and writes
// nothing. setup-branch leaves an account where it works unless asked to move it, and says what it changed.
TEST_P(AdminCommands, WhatNamesNothingIsRefusedAndNobodyIsMovedUnasked) {
    QTemporaryDir dir;
    const QString store = target ? QString::fromStdString(storeAddress()) : dir.filePath("store.sqlite");
    // Unlike the helper of the first test this one does not check the exit code, since most
    // commands here are meant to fail.
    auto cli = [&](QStringList args) {
        args.prepend(store);
        args.prepend(QStringLiteral("--store"));
        return corvaneCloud(dir.path(), args);
    };
    ASSERT_EQ(cli({"seed"}).exitCode, 0);
    ASSERT_EQ(cli({"create-user", "ana@corvane.test"}).exitCode, 0);
    // A grant that lacks only its registers; the first rows of the table complete it with one bad
    // name each.
    const QStringList grant{"grant-membership", "ana@corvane.test", "--employee-id", "EMP-0100", "--org",
                            "org-demo",         "--branch",         "suc-centro"};
    // Each row spoils one argument of an otherwise acceptable command, so the expected fragment of
    // the error text shows which check refused it.
    const struct {
        QStringList args;
        const char* says;
    } refused[] = {
        {grant + QStringList{"--cash", "caja-2"}, "no register caja-2 (corvane-cloud add-register"},
        {grant + QStringList{"--cash", "tarjeta-1"}, "register tarjeta-1 does not take cash"},
        {grant + QStringList{"--cash", "caja-1", "--debit", "tarjeta-nada"}, "no register tarjeta-nada"},
        {grant + QStringList{"--cash", "caja-1", "--warehouses", "alm-nada"}, "no warehouse alm-nada"},
        {{"grant-membership", "ana@corvane.test", "--employee-id", "EMP-0100", "--org", "org-demo", "--branch",
          "suc-nada", "--cash", "caja-1"},
         "no branch suc-nada"},
        {{"grant-membership", "ana@corvane.test", "--employee-id", "EMP-0100", "--org", "org-nada", "--branch",
          "suc-centro", "--cash", "caja-1"},
         "no organisation org-nada"},
        {{"grant-membership", "ana@corvane.test", "--employee-id", "EMP-0001", "--org", "org-demo", "--branch",
          "suc-centro", "--cash", "caja-1"},
         "employee id EMP-0001 is cajero@corvane.test's"},
        {{"add-register", "caja-1", "--branch", "suc-centro"}, "register caja-1 exists already"},
        {{"add-register", "caja-9", "--branch", "suc-nada"}, "no branch suc-nada"},
        {{"add-register", "caja-9", "--branch", "suc-centro", "--kind", "efectivo"}, "--kind must be"},
        {{"copy-catalogue", "suc-centro", "suc-nada"}, "no branch suc-nada"},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.args.join(' ').toStdString());
        const Outcome o = cli(c.args);
        // A crash would also give a non-zero code, so the message is what proves a deliberate
        // refusal.
        EXPECT_NE(o.exitCode, 0) << o.out.toStdString();
        EXPECT_TRUE(o.err.contains(c.says)) << o.err.toStdString();
    }
    auto db = localcloud::openStore(store);
    EXPECT_FALSE(db->get("user-memberships/EMP-0100_suc-centro"));
    // Two rows tried to add caja-9, one with an unknown branch and one with a bad kind; neither
    // may have left it behind.
    EXPECT_FALSE(db->get("registers/caja-9"));
    // Expects exactly one account per address, and returns an empty map when there is none so that
    // front() is never called on an empty result.
    auto users = [&db](const char* email) {
        cloud::QuerySpec q;
        q.collectionPath = "users";
        q.filters.push_back(cloud::Filter{"email", cloud::Op::Eq, cloud::Value(email)});
        const auto found = db->query(q);
        EXPECT_EQ(found.size(), 1u) << email;
        return found.empty() ? cloud::Map{} : found.front().data();
    };
    // Still the empty string, so no refused grant got as far as changing the account.
    EXPECT_EQ(users("ana@corvane.test").get("employeerId"), cloud::Value(""));

    // A branch for the demo cashier, who works at suc-centro: it stays there unless asked.
    const Outcome kept = cli({"setup-branch", "cajero@corvane.test", "--org", "org-demo", "--branch", "suc-sur"});
    ASSERT_EQ(kept.exitCode, 0) << kept.err.toStdString();
    EXPECT_TRUE(kept.out.contains("sigue en su sucursal suc-centro")) << kept.out.toStdString();
    EXPECT_EQ(users("cajero@corvane.test").get("branchId"), cloud::Value("suc-centro"));
    const Outcome moved =
        cli({"setup-branch", "cajero@corvane.test", "--org", "org-demo", "--branch", "suc-oeste", "--move-user"});
    ASSERT_EQ(moved.exitCode, 0) << moved.err.toStdString();
    EXPECT_TRUE(moved.out.contains("branchId = suc-oeste")) << moved.out.toStdString();
    EXPECT_EQ(users("cajero@corvane.test").get("branchId"), cloud::Value("suc-oeste"));

    // The catalogue, once; a second copy keeps what is there.
    const Outcome first = cli({"copy-catalogue", "suc-centro", "suc-sur"});
    ASSERT_EQ(first.exitCode, 0) << first.err.toStdString();
    // [1-9]\d* demands at least one product, so copying nothing does not pass: "12 productos
    // añadidos, 0 ya estaban" matches, "0 productos añadidos" does not.
    EXPECT_TRUE(QRegularExpression("[1-9]\\d* productos añadidos, 0 ya estaban").match(first.out).hasMatch())
        << first.out.toStdString();
    const Outcome again = cli({"copy-catalogue", "suc-centro", "suc-sur"});
    // The leading ": " keeps the zero from matching the last digit of a number such as 10.
    EXPECT_TRUE(QRegularExpression(": 0 productos añadidos, [1-9]\\d* ya estaban").match(again.out).hasMatch())
        << again.out.toStdString();
    const auto row = db->get("branchInventory/suc-sur_prod-hamburguesa");
    ASSERT_TRUE(row);
    // The copied row is rewritten to belong to the new branch, while its price is carried over
    // unchanged.
    EXPECT_EQ(row->get("branchId"), cloud::Value("suc-sur"));
    EXPECT_EQ(row->get("price"), db->get("branchInventory/suc-centro_prod-hamburguesa")->get("price"));
}

// A store that is a database keeps nothing on the computer that administers or serves it: no command, serve
// included, makes a data folder in the home folder.
TEST_P(AdminCommands, ADatabaseStoreLeavesTheHomeFolderAlone) {
    if (!target) GTEST_SKIP() << "a store file lives in a folder of its own choosing";
    QTemporaryDir home, work;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", home.path());
    // The XDG variables take precedence over HOME, so if the test runner had them set, files could
    // go elsewhere and the home folder would look empty for the wrong reason.
    for (const char* name : {"CORVANE_DATA_DIR", "CORVANE_SETTINGS", "XDG_DATA_HOME", "XDG_CONFIG_HOME"})
        env.remove(name);
    const QString store = QString::fromStdString(storeAddress());
    // Order counts: caja-2 is added before the grant and the cash breakdown name it, and suc-norte
    // is set up before the catalogue is copied into it.
    const std::vector<QStringList> commands{
        {"seed"},
        {"create-user", "ana@corvane.test"},
        {"reset-password", "ana@corvane.test"},
        {"disable", "ana@corvane.test"},
        {"enable", "ana@corvane.test"},
        {"add-register", "caja-2", "--branch", "suc-centro"},
        {"grant-membership", "ana@corvane.test", "--employee-id", "EMP-0100", "--org", "org-demo", "--branch",
         "suc-centro", "--cash", "caja-2"},
        {"setup-branch", "ana@corvane.test", "--branch", "suc-norte"},
        {"copy-catalogue", "suc-centro", "suc-norte"},
        {"require-cash-breakdown", "caja-2", "on"},
    };
    for (const auto& args : commands) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome o = corvaneCloud(work.path(), QStringList{"--store", store} + args, env);
        EXPECT_EQ(o.exitCode, 0) << o.err.toStdString();
    }
    QProcess serve;
    serve.setProcessEnvironment(env);
    serve.setWorkingDirectory(work.path());
    // Port 0 lets the system pick a free port, so servers running at the same time do not collide.
    serve.start(CORVANE_CLOUD_BIN, {"--store", store, "serve", "--listen", "127.0.0.1:0"});
    QByteArray out;
    // Output is gathered across polls because the line may arrive in pieces. The wait also ends
    // when the process stops, so a failed start does not use up the 30 seconds.
    EXPECT_TRUE(testsupport::spinUntil(
        [&] {
            out += serve.readAllStandardOutput();
            return out.contains("Sirviendo en") || serve.state() == QProcess::NotRunning;
        },
        std::chrono::seconds(30)))
        << serve.readAllStandardError().constData();
    // The server is stopped before the home folder is examined, so that anything written during
    // shutdown counts too.
    serve.terminate();
    serve.waitForFinished(10000);
    // Needed as well as the wait above, which also succeeds when the process has merely exited.
    EXPECT_TRUE(out.contains("Sirviendo en"));
    // Hidden entries are included because data folders in a home folder often begin with a dot.
    EXPECT_TRUE(QDir(home.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
        << QDir(home.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).join(' ').toStdString();
}

// Not parameterised, as no store is ever opened successfully here. The commands run inside dir, so
// an address mistaken for a relative file name would leave something there to be found.
TEST(AdminCommandAddresses, AnAddressThatNamesNoStoreIsRefusedAndNoFileIsMade) {
    QTemporaryDir dir;
    // With a single slash the first address could pass for a file path. The last two name a file
    // that does not exist: seed may create one, as the tests above rely on, but these commands
    // must not.
    const std::vector<QStringList> cases{
        {"--store", "postgresql:/localhost/corvane", "create-user", "a@corvane.test"},
        {"--store", "postgresql:/localhost/corvane", "seed"},
        {"--store", "mysql://localhost/corvane", "seed"},
        {"--store", dir.filePath("falta.sqlite"), "create-user", "a@corvane.test"},
        {"--store", dir.filePath("falta.sqlite"), "grant-membership", "a@corvane.test"},
    };
    for (const auto& args : cases) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const Outcome o = corvaneCloud(dir.path(), args);
        EXPECT_NE(o.exitCode, 0) << o.out.toStdString();
        // The folder is shared by all the cases, so it has to be empty after each of them.
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, AdminCommands, ::testing::ValuesIn(conformance::storeKinds()), storeName);
