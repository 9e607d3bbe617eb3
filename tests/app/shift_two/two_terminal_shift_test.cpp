// Two terminals of one branch, each a program of its own, on one served cloud (`corvane-cloud serve` over
// the demo store), as a branch with two counters runs: both print new orders automatically, and every
// order of the shift, whichever terminal sent it, is printed exactly once over the two.
#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/seed/demo_seed.h"
#include "localcloud/store/document_store.h"
#include "support/event_loop.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Two terminals, a server and this program share the machine with other builds: waits are generous.
constexpr auto kStepWait = 120s;

// `corvane-cloud serve` on the store file, on a free loopback port.
class CloudServer {
public:
    CloudServer(const QString& storeFile) {
        proc_.setProgram(CORVANE_CLOUD_BIN);
        proc_.setArguments({"--store", storeFile, "serve", "--listen", "127.0.0.1:0", "--accounts", storeFile});
        proc_.start();
        EXPECT_TRUE(proc_.waitForStarted(10000));
        QByteArray out;
        testsupport::spinUntil(
            [&] {
                out += proc_.readAllStandardOutput();
                return (out.contains("Sirviendo en ") && out.endsWith('\n')) || proc_.state() == QProcess::NotRunning;
            },
            30s);
        const auto m = QRegularExpression("Sirviendo en (\\S+)").match(QString::fromUtf8(out));
        if (m.hasMatch()) origin_ = m.captured(1);
        EXPECT_FALSE(origin_.isEmpty()) << out.constData() << proc_.readAllStandardError().constData();
    }
    ~CloudServer() {
        proc_.terminate();
        if (!proc_.waitForFinished(10000)) proc_.kill();
    }
    const QString& origin() const { return origin_; }

private:
    QProcess proc_;
    QString origin_;
};

// One terminal program (shift_peer), driven a step at a time.
class TerminalProgram {
public:
    TerminalProgram(const QString& name, const QString& email, const QString& password, const QString& server,
                    const QDir& root)
        : name_(name), jobs_(root.filePath("jobs-" + name)) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("CORVANE_DATA_DIR", root.filePath("terminal-" + name));
        env.insert("CORVANE_LOCALCLOUD_SERVER_URL", server);
        env.insert("QT_QPA_PLATFORM", "offscreen");
        proc_.setProcessEnvironment(env);
        proc_.setProgram(SHIFT_PEER_BIN);
        proc_.setArguments({name, email, password, jobs_.path()});
        proc_.start();
        EXPECT_TRUE(proc_.waitForStarted(10000));
        EXPECT_TRUE(waitFor("ready")) << log();
    }
    ~TerminalProgram() {
        if (proc_.state() != QProcess::NotRunning) {
            proc_.kill();
            proc_.waitForFinished(10000);
        }
    }

    // Sends a step; finish() waits for its answer.
    void start(const std::string& step) { proc_.write(QByteArray::fromStdString(step + "\n")); }
    // Empty when the step was done, else the terminal's reason.
    std::string finish(const std::string& step) {
        std::string answer;
        const bool answered = testsupport::spinUntil(
            [&] {
                pump();
                for (const QByteArray& line : lines_) {
                    if (line == "@@ done " + QByteArray::fromStdString(step)) answer = "ok";
                    if (line.startsWith("@@ failed " + QByteArray::fromStdString(step) + ":")) answer = line.toStdString();
                }
                return !answer.empty() || proc_.state() == QProcess::NotRunning;
            },
            kStepWait);
        if (!answered || answer.empty()) return "no answer to \"" + step + "\"\n" + log();
        // Answered steps are forgotten so that a step may be repeated.
        lines_.erase(std::remove_if(lines_.begin(), lines_.end(),
                                    [&](const QByteArray& l) { return l.startsWith("@@ done " + QByteArray::fromStdString(step)) ||
                                                                      l.startsWith("@@ failed " + QByteArray::fromStdString(step) + ":"); }),
                     lines_.end());
        return answer == "ok" ? std::string() : answer;
    }
    std::string step(const std::string& step) {
        start(step);
        return finish(step);
    }

    // "quit": the terminal closes its root view and ends.
    bool quit() {
        start("quit");
        return testsupport::spinUntil(
            [&] {
                pump();
                return proc_.state() == QProcess::NotRunning;
            },
            60s);
    }
    int exitCode() const { return proc_.exitCode(); }
    QProcess::ExitStatus exitStatus() const { return proc_.exitStatus(); }

    // The documents this terminal's spooler finished, in order.
    std::vector<QByteArray> jobs(const QString& printer) const {
        std::vector<QByteArray> out;
        for (const QString& f : jobs_.entryList({"*_" + printer + ".bin"}, QDir::Files, QDir::Name)) {
            QFile file(jobs_.filePath(f));
            if (file.open(QIODevice::ReadOnly)) out.push_back(file.readAll());
        }
        return out;
    }
    int printedCount() {
        pump();
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(), [](const QByteArray& l) { return l.startsWith("@@ printed "); }));
    }
    std::string log() {
        pump();
        return name_.toStdString() + " output:\n" + all_.toStdString() + "\n" + name_.toStdString() +
               " errors:\n" + proc_.readAllStandardError().right(4000).toStdString();
    }

private:
    bool waitFor(const QByteArray& word) {
        return testsupport::spinUntil(
            [&] {
                pump();
                return std::find(lines_.begin(), lines_.end(), "@@ " + word) != lines_.end() ||
                       proc_.state() == QProcess::NotRunning;
            },
            kStepWait) &&
               std::find(lines_.begin(), lines_.end(), "@@ " + word) != lines_.end();
    }
    void pump() {
        const QByteArray more = proc_.readAllStandardOutput();
        all_ += more;
        partial_ += more;
        int end;
        while ((end = partial_.indexOf('\n')) >= 0) {
            const QByteArray line = partial_.left(end).trimmed();
            partial_.remove(0, end + 1);
            if (line.startsWith("@@ ")) lines_.push_back(line);
        }
    }

    QString name_;
    QDir jobs_;
    QProcess proc_;
    QByteArray all_, partial_;
    std::vector<QByteArray> lines_;
};

// The demo installation, with a second counter: register "caja-2" (no cash count: the light payment) and
// its cashier, as an administrator would add them.
struct BranchWithTwoCounters {
    QTemporaryDir dir;
    QString storeFile = dir.filePath("store.sqlite");
    std::shared_ptr<localcloud::SqliteDocumentStore> store = localcloud::openDocumentStore(storeFile);
    cloud::Firestore db{store};
    localcloud::AuthProvider auth{storeFile.toStdString(), dir.filePath("jwt-secret.bin").toStdString()};
    std::string firstEmail = "cajero@corvane.test", secondEmail = "cajera2@corvane.test";
    std::string firstPassword = "turno-de-prueba-1", secondPassword = "turno-de-prueba-2";

    BranchWithTwoCounters() {
        std::ostringstream out;
        testsupport::await(localcloud::seedDemo(db, auth, out));
        auth.setPassword(firstEmail, firstPassword);

        cloud::Map caja2 = get("registers/caja-1");
        caja2.set("id", "caja-2").set("description", "Caja 2").set("requireCashBreakdown", false);
        set("registers/caja-2", caja2);

        const std::string uid = auth.createAccount(secondEmail, secondPassword).uid;
        const std::string firstUid = auth.findByEmail(firstEmail)->uid;
        cloud::Map user = get("users/" + firstUid);
        user.set("uid", uid).set("email", secondEmail).set("name", "Beto").set("lastName", "Demo");
        user.set("cajaId", "caja-2").set("employeerId", "EMP-0003");
        set("users/" + uid, user);
        cloud::Map membership = get("user-memberships/EMP-0001_suc-centro");
        cloud::Map registers = membership.get("registers").asMap();
        registers.set("cash", "caja-2");
        membership.set("id", "EMP-0003_suc-centro").set("employeeId", "EMP-0003").set("registers", registers);
        set("user-memberships/EMP-0003_suc-centro", membership);
    }

    cloud::Map get(const std::string& path) { return testsupport::await(db.doc(path).get()).data(); }
    void set(const std::string& path, cloud::Map data) { testsupport::await(db.doc(path).set(std::move(data))); }
    std::vector<cloud::DocumentSnapshot> orders() { return testsupport::await(db.collection("orders").get()).docs(); }
};

// "Orden Cocina # 12" on a kitchen ticket, "Venta: <id>" on a receipt.
std::vector<std::string> matches(const std::vector<QByteArray>& jobs, const QString& pattern) {
    std::vector<std::string> out;
    const QRegularExpression re(pattern);
    for (const QByteArray& job : jobs) {
        const auto m = re.match(QString::fromLatin1(job));
        out.push_back(m.hasMatch() ? m.captured(1).toStdString() : std::string("?"));
    }
    return out;
}

TEST(TwoTerminalShift, EachNewOrderPrintsExactlyOnceOverBothTerminals) {
    BranchWithTwoCounters branch;
    CloudServer server(branch.storeFile);
    ASSERT_FALSE(server.origin().isEmpty());
    const QDir root(branch.dir.path());
    TerminalProgram a("a", QString::fromStdString(branch.firstEmail), QString::fromStdString(branch.firstPassword),
                      server.origin(), root);
    TerminalProgram b("b", QString::fromStdString(branch.secondEmail), QString::fromStdString(branch.secondPassword),
                      server.origin(), root);
    std::vector<TerminalProgram*> both{&a, &b};

    // Both counters work at once: each step is sent to both, then both answers are awaited.
    auto together = [&](const std::string& stepA, const std::string& stepB) {
        a.start(stepA);
        b.start(stepB);
        const std::string ra = a.finish(stepA), rb = b.finish(stepB);
        EXPECT_EQ(ra, "") << "terminal a, " << stepA;
        EXPECT_EQ(rb, "") << "terminal b, " << stepB;
        return ra.empty() && rb.empty();
    };
    ASSERT_TRUE(together("signin", "signin"));
    ASSERT_TRUE(together("terminal", "terminal"));
    ASSERT_TRUE(together("kitchen Mesa A1", "kitchen Mesa B1"));

    // Every order of the shift has been claimed and its kitchen ticket printed somewhere.
    const int expectedKitchen = 2;
    auto kitchenPrinted = [&] { return static_cast<int>(a.jobs("Cocina").size() + b.jobs("Cocina").size()); };
    EXPECT_TRUE(testsupport::spinUntil([&] { return kitchenPrinted() >= expectedKitchen; }, kStepWait))
        << a.log() << b.log();

    for (TerminalProgram* t : both) {
        EXPECT_TRUE(t->quit()) << t->log();
        EXPECT_EQ(t->exitStatus(), QProcess::NormalExit) << t->log();
        EXPECT_EQ(t->exitCode(), 0) << t->log();
    }

    // After both ended, nothing more can print: count each order's tickets over the two spoolers.
    std::map<std::string, std::vector<std::string>> kitchenBy;  // order number -> terminals that printed it
    for (TerminalProgram* t : both)
        for (const std::string& number : matches(t->jobs("Cocina"), "Orden Cocina # (\\d+)"))
            kitchenBy[number].push_back(t == &a ? "a" : "b");
    const auto orders = branch.orders();
    ASSERT_EQ(orders.size(), 2u);
    for (const auto& order : orders) {
        const std::string number = std::to_string(static_cast<long long>(order.get("orderNumber").numberOr(0)));
        EXPECT_EQ(order.get("printed"), cloud::Value(true)) << order.path();
        EXPECT_EQ(kitchenBy[number].size(), 1u) << "order #" << number << " ("
                                                 << order.get("tableOrCustomerName").stringOr("") << ")";
        std::cout << "order #" << number << " " << order.get("tableOrCustomerName").stringOr("") << ": printed by "
                  << (kitchenBy[number].empty() ? "nobody" : kitchenBy[number].front()) << "\n";
    }
    EXPECT_EQ(kitchenPrinted(), expectedKitchen);
}

}  // namespace
