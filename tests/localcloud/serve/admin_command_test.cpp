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

class AdminCommands : public OnEachStore {};

struct Outcome {
    int exitCode = -1;
    QString out;
    QString err;
};

Outcome corvaneCloud(const QString& workingDir, const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(workingDir);
    p.start(CORVANE_CLOUD_BIN, args);
    EXPECT_TRUE(p.waitForFinished(60000)) << args.join(' ').toStdString();
    return {p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1, QString::fromUtf8(p.readAllStandardOutput()),
            QString::fromUtf8(p.readAllStandardError())};
}

QString passwordIn(const QString& out) {
    const auto m =
        QRegularExpression(QStringLiteral(": ([A-Za-z0-9]{16})\\s*$"), QRegularExpression::MultilineOption).match(out);
    return m.hasMatch() ? m.captured(1) : QString();
}

nlohmann::json signIn(const QString& origin, const std::string& email, const QString& password) {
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
    auto cli = [&](QStringList args) {
        args.prepend(store);
        args.prepend(QStringLiteral("--store"));
        const Outcome o = corvaneCloud(dir.path(), args);
        EXPECT_EQ(o.exitCode, 0) << args.join(' ').toStdString() << "\n" << o.err.toStdString();
        return o;
    };
    cli({"seed"});
    const Outcome created = cli({"create-user", "lucia@corvane.test", "--name", "Lucía", "--last-name", "Ríos"});
    ASSERT_FALSE(passwordIn(created.out).isEmpty()) << created.out.toStdString();
    cli({"grant-membership", "lucia@corvane.test", "--employee-id", "EMP-0100", "--org", "org-demo", "--branch",
         "suc-centro", "--cash", "caja-1"});
    cli({"setup-branch", "lucia@corvane.test", "--org", "org-demo", "--branch", "suc-norte", "--name",
         "Sucursal Norte"});
    cli({"disable", "lucia@corvane.test"});
    cli({"enable", "lucia@corvane.test"});
    const QString password = passwordIn(cli({"reset-password", "lucia@corvane.test"}).out);
    ASSERT_FALSE(password.isEmpty());

    // What the commands wrote is in the store.
    auto db = localcloud::openStore(store);
    EXPECT_TRUE(db->get("user-memberships/EMP-0100_suc-centro"));
    EXPECT_TRUE(db->get("branches/suc-norte"));
    EXPECT_TRUE(db->get("organizations/org-demo"));

    // Two servers given only the store's address (no accounts file, no secret file).
    testsupport::ServeProcess one(CORVANE_CLOUD_BIN, store), two(CORVANE_CLOUD_BIN, store);
    ASSERT_FALSE(one.origin().isEmpty());
    ASSERT_FALSE(two.origin().isEmpty());
    const auto a = signIn(one.origin(), "lucia@corvane.test", password);
    const auto b = signIn(two.origin(), "lucia@corvane.test", password);
    ASSERT_TRUE(a.contains("uid") && b.contains("uid"));
    EXPECT_EQ(a["uid"], b["uid"]);
    // A token of one server is good at the other.
    const std::string uid = a["uid"].get<std::string>();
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

TEST(AdminCommandAddresses, AnAddressThatNamesNoStoreIsRefusedAndNoFileIsMade) {
    QTemporaryDir dir;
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
        EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden))
            << QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).join(' ').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, AdminCommands, ::testing::ValuesIn(conformance::storeKinds()), storeName);
