// Two terminals of one branch, each a program of its own, on one served cloud (`corvane-cloud serve` over
// the demo store), as a branch with two counters runs: both print new orders automatically, and every
// order of the shift, whichever terminal sent it, is printed exactly once over the two.
#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/seed/demo_seed.h"
#include "localcloud/store/document_store.h"
#include "support/event_loop.h"
#include "support/printer_reading.h"
#include "support/serve_process.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;

// Two terminals, a server and this program share the machine with other builds: waits are generous.
constexpr auto kStepWait = 120s;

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
    // Empty when the step was done, else the terminal's reason. A step's result (an order id) goes to
    // `result`.
    std::string finish(const std::string& step, std::string* result = nullptr) {
        const QByteArray done = "@@ done " + QByteArray::fromStdString(step);
        const QByteArray failed = "@@ failed " + QByteArray::fromStdString(step) + ":";
        std::optional<QByteArray> answer;
        testsupport::spinUntil(
            [&] {
                pump();
                for (auto it = lines_.begin(); it != lines_.end() && !answer; ++it) {
                    if (*it == done || it->startsWith(done + " => ") || it->startsWith(failed)) {
                        answer = *it;
                        lines_.erase(it);  // so that a step may be repeated
                        break;
                    }
                }
                return answer || proc_.state() == QProcess::NotRunning;
            },
            kStepWait);
        if (!answer) return "no answer to \"" + step + "\"\n" + log();
        if (answer->startsWith(failed)) return answer->toStdString() + "\n" + log();
        if (result) *result = answer->size() > done.size() ? answer->mid(done.size() + 4).toStdString() : std::string();
        return {};
    }
    std::string step(const std::string& step, std::string* result = nullptr) {
        start(step);
        return finish(step, result);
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
        return static_cast<int>(std::count_if(lines_.begin(), lines_.end(),
                                              [](const QByteArray& l) { return l.startsWith("@@ printed "); }));
    }
    std::string log() {
        pump();
        return name_.toStdString() + " output:\n" + all_.toStdString() + "\n" + name_.toStdString() + " errors:\n" +
               proc_.readAllStandardError().right(4000).toStdString();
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

// The documents of both terminals' spoolers, read back as a printer reads them.
struct Printed {
    std::string terminal;  // "a" or "b"
    testprinting::PrinterReading reading;
    std::string line(const std::string& prefix) const {  // the first line starting with `prefix`
        for (const auto& l : reading.lines)
            if (l.text.rfind(prefix, 0) == 0) return l.text;
        return {};
    }
};

std::vector<Printed> printedOn(const std::vector<std::pair<std::string, TerminalProgram*>>& terminals,
                               const QString& printer) {
    std::vector<Printed> out;
    for (const auto& [name, t] : terminals)
        for (const QByteArray& job : t->jobs(printer)) out.push_back({name, testprinting::readAsAPrinter(job)});
    return out;
}

// The tickets whose heading line is exactly `heading`.
std::vector<const Printed*> withHeading(const std::vector<Printed>& docs, const std::string& prefix,
                                        const std::string& heading) {
    std::vector<const Printed*> out;
    for (const Printed& d : docs)
        if (d.line(prefix) == heading) out.push_back(&d);
    return out;
}

cloud::Map only(const std::vector<cloud::DocumentSnapshot>& docs, const std::string& what) {
    EXPECT_EQ(docs.size(), 1u) << what;
    return docs.empty() ? cloud::Map() : docs.front().data();
}

TEST(TwoTerminalShift, EachNewOrderPrintsExactlyOnceAndBothRegistersAddUp) {
    BranchWithTwoCounters branch;
    testsupport::ServeProcess server(CORVANE_CLOUD_BIN, branch.storeFile);
    ASSERT_FALSE(server.origin().isEmpty());
    const QDir root(branch.dir.path());
    TerminalProgram a("a", QString::fromStdString(branch.firstEmail), QString::fromStdString(branch.firstPassword),
                      server.origin(), root);
    TerminalProgram b("b", QString::fromStdString(branch.secondEmail), QString::fromStdString(branch.secondPassword),
                      server.origin(), root);
    const std::vector<std::pair<std::string, TerminalProgram*>> both{{"a", &a}, {"b", &b}};

    // Both counters work at once: each step is sent to both, then both answers are awaited.
    auto together = [&](const std::string& stepA, const std::string& stepB, std::string* resultA = nullptr,
                        std::string* resultB = nullptr) {
        a.start(stepA);
        b.start(stepB);
        const std::string ra = a.finish(stepA, resultA), rb = b.finish(stepB, resultB);
        EXPECT_EQ(ra, "") << "terminal a, " << stepA;
        EXPECT_EQ(rb, "") << "terminal b, " << stepB;
        return ra.empty() && rb.empty();
    };
    ASSERT_TRUE(together("signin", "signin"));
    ASSERT_TRUE(together("terminal", "terminal"));
    ASSERT_TRUE(together("open-register 500", "open-register 300"));

    // Terminal a (Caja 1 counts cash): a burger with fries and BBQ sauce, 119, paid with 200, 81 back.
    // Terminal b (Caja 2, the light payment): a soft drink by card, 25. Then each sends a kitchen order.
    std::string cashSale, cardSale, kitchenA, kitchenB;
    ASSERT_TRUE(together("sell-counted", "sell-card", &cashSale, &cardSale));
    ASSERT_TRUE(together("kitchen 1", "kitchen 2", &kitchenA, &kitchenB));

    // Four kitchen tickets and two receipts (the counted sale's from whoever claimed it, the card sale's
    // from terminal b at once) before the registers close.
    auto count = [&](const QString& printer) { return static_cast<int>(printedOn(both, printer).size()); };
    EXPECT_TRUE(testsupport::spinUntil([&] { return count("Cocina") >= 4 && count("Caja") >= 2; }, kStepWait))
        << a.log() << b.log();

    // The count of each register is what it should hold: a has its opening 500 and the cash sale; b only
    // its opening.
    ASSERT_TRUE(together("close-register 500:1,100:1,10:1,5:1,2:2", "close-register 200:1,100:1"));
    ASSERT_TRUE(together("signout", "signout"));
    for (const auto& [name, t] : both) {
        EXPECT_TRUE(t->quit()) << t->log();
        EXPECT_EQ(t->exitStatus(), QProcess::NormalExit) << t->log();
        EXPECT_EQ(t->exitCode(), 0) << t->log();
    }

    // After both ended nothing more can print: every order's tickets over the two spoolers.
    const auto kitchen = printedOn(both, "Cocina");
    const auto receipts = printedOn(both, "Caja");
    std::map<std::string, std::string> numberOf, referenceOf, employeeOf;
    for (const auto& order : branch.orders()) {
        numberOf[order.get("id").stringOr("")] =
            std::to_string(static_cast<long long>(order.get("orderNumber").numberOr(0)));
        referenceOf[order.get("id").stringOr("")] = order.get("tableOrCustomerName").stringOr("");
        employeeOf[order.get("id").stringOr("")] = order.get("createdBy.employeeId").stringOr("");
        EXPECT_EQ(order.get("printed"), cloud::Value(true)) << order.path();
    }
    EXPECT_EQ(numberOf.size(), 4u);

    // Every ticket whole: the code table before its text, no justification lost, one cut.
    for (const auto* docs : {&kitchen, &receipts}) {
        for (const Printed& d : *docs) {
            const std::string text = testprinting::describe(d.reading);
            EXPECT_EQ(d.reading.unknown, "") << text;
            EXPECT_EQ(d.reading.codeTableAtFirstText, 16) << text;
            EXPECT_EQ(d.reading.ignoredAlignments, 0) << text;
            EXPECT_EQ(d.reading.cuts, 1) << text;
        }
    }

    struct Expected {
        const char* what;
        std::string id;
        std::string creator;
        const char* receiptTotal;  // null: no receipt
    };
    for (const Expected& e : std::vector<Expected>{{"cash sale", cashSale, "a", "TOTAL: $119.00 MXN"},
                                                   {"card sale", cardSale, "b", "TOTAL: $25.00 MXN"},
                                                   {"kitchen order of a", kitchenA, "a", nullptr},
                                                   {"kitchen order of b", kitchenB, "b", nullptr}}) {
        SCOPED_TRACE(e.what);
        ASSERT_TRUE(numberOf.count(e.id)) << e.id;
        // Each terminal's steps name its own order, not one the other counter sent meanwhile.
        EXPECT_EQ(employeeOf[e.id], e.creator == "a" ? "EMP-0001" : "EMP-0003");

        // Exactly one kitchen ticket over the two terminals, with the order's reference when it has one.
        const auto tickets = withHeading(kitchen, "Orden Cocina # ", "Orden Cocina # " + numberOf[e.id]);
        ASSERT_EQ(tickets.size(), 1u);
        if (!referenceOf[e.id].empty()) {
            EXPECT_EQ(testprinting::alignmentOf(tickets[0]->reading, referenceOf[e.id]), 'C')
                << testprinting::describe(tickets[0]->reading);
        }

        // The settled sales' receipts once: the counted sale's from whichever terminal claimed it, the
        // card sale's from the terminal that took the payment (its order prints only in the kitchen).
        const auto receipt = withHeading(receipts, "ORDEN #", "ORDEN #" + numberOf[e.id]);
        ASSERT_EQ(receipt.size(), e.receiptTotal ? 1u : 0u);
        if (e.receiptTotal) {
            EXPECT_EQ(receipt[0]->line("TOTAL: "), e.receiptTotal) << testprinting::describe(receipt[0]->reading);
        }
        if (e.id == cardSale) {
            EXPECT_EQ(receipt[0]->terminal, "b");
        }
        std::cout << e.what << " (#" << numberOf[e.id] << ", sent by " << e.creator << "): kitchen ticket printed by "
                  << tickets[0]->terminal << "\n";
    }
    EXPECT_EQ(kitchen.size(), 4u);
    EXPECT_EQ(receipts.size(), 2u);

    // Both registers add up: what each counted is what it should hold.
    struct Register {
        const char* id;
        double opening, cashSales;
    };
    for (const Register& r : std::vector<Register>{{"caja-1", 500, 119}, {"caja-2", 300, 0}}) {
        SCOPED_TRACE(r.id);
        const cloud::Map session = only(
            testsupport::await(branch.db.collection("register-sessions").where("registerId", cloud::Op::Eq, r.id).get())
                .docs(),
            "one session");
        EXPECT_EQ(session.get("status").stringOr(""), "closed");
        EXPECT_DOUBLE_EQ(session.get("baseCashMXN").numberOr(-1), r.opening);
        EXPECT_DOUBLE_EQ(session.get("expectedCashMXN").numberOr(-1), r.opening + r.cashSales);
        EXPECT_DOUBLE_EQ(session.get("countedCashMXN").numberOr(-1), r.opening + r.cashSales);
        EXPECT_DOUBLE_EQ(session.get("differenceMXN").numberOr(-1), 0);
    }
}

}  // namespace
