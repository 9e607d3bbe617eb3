// A receipt printed through a real CUPS server: the test starts its own cupsd (private configuration,
// spool and socket), adds a raw queue whose device is a socket printer played by this test, prints, and
// finds the exact ticket bytes on the wire.
#include "features/pos/printing/receipt_ticket.h"
#include "features/pos/printing/ticket_common.h"
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/ticket_printing.h"
#include "platform/printing/raw_printer_cups.h"
#include "support/event_loop.h"
#include "ticket_fixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The printer at the end of the queue: collects everything one connection sends until it closes.
class SocketPrinter {
public:
    // Port 0 lets the system pick a free port, so parallel runs do not collide. Connections and
    // data arrive as Qt signals, so nothing is collected unless the test keeps the event loop
    // turning.
    SocketPrinter() {
        server_.listen(QHostAddress::LocalHost, 0);
        QObject::connect(&server_, &QTcpServer::newConnection, [this] {
            while (QTcpSocket* s = server_.nextPendingConnection()) {
                QObject::connect(s, &QTcpSocket::readyRead, [this, s] { received_ += s->readAll(); });
                QObject::connect(s, &QTcpSocket::readChannelFinished, [this, s] {
                    // Takes what is still buffered before done_ is set, so a test that sees done()
                    // can compare received() at once.
                    received_ += s->readAll();
                    done_ = true;
                    s->disconnectFromHost();
                });
            }
        });
    }
    quint16 port() const { return server_.serverPort(); }
    bool done() const { return done_; }
    // Bytes of successive connections are appended and done_ is never cleared, so one instance
    // serves one print job.
    QByteArray received() const { return received_; }

private:
    QTcpServer server_;
    QByteArray received_;
    bool done_ = false;
};

class CupsServer : public ::testing::Test {
protected:
    // A machine without cupsd, lpadmin or root, or where the daemon does not come up, skips the
    // test. Once the daemon is up, a failing lpadmin is a real failure.
    void SetUp() override {
        // The fixed path is tried first because /usr/sbin is often missing from PATH.
        const QString cupsd = QFileInfo::exists("/usr/sbin/cupsd") ? QStringLiteral("/usr/sbin/cupsd")
                                                                   : QStandardPaths::findExecutable("cupsd");
        if (cupsd.isEmpty()) GTEST_SKIP() << "cupsd is not installed (Debian package \"cups\")";
        if (geteuid() != 0) GTEST_SKIP() << "cupsd needs root to run its backends as user lp";
        lpadmin_ = QFileInfo::exists("/usr/sbin/lpadmin") ? QStringLiteral("/usr/sbin/lpadmin")
                                                          : QStandardPaths::findExecutable("lpadmin");
        if (lpadmin_.isEmpty()) GTEST_SKIP() << "lpadmin is not installed (Debian package \"cups-client\")";

        ASSERT_TRUE(dir_.isValid());
        // The backend runs as lp and reads the spooled file: the folders must be traversable.
        QFile::setPermissions(dir_.path(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
                                               QFileDevice::ReadGroup | QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                               QFileDevice::ExeOther);
        const QString d = dir_.path();
        // The folders named in cups-files.conf are made before the daemon starts.
        for (const char* sub : {"root", "state", "cache", "spool", "tmp", "log"}) QDir(d).mkpath(sub);
        socket_ = d + "/cups.sock";
        writeFile(d + "/cupsd.conf", "Listen " + socket_ +
                                         "\nLogLevel warn\nBrowsing No\nWebInterface No\nDefaultAuthType None\n"
                                         "<Location />\n  Order allow,deny\n  Allow all\n</Location>\n"
                                         "<Policy default>\n  <Limit All>\n    Order deny,allow\n  </Limit>\n"
                                         "</Policy>\n");
        writeFile(d + "/cups-files.conf", "ServerRoot " + d + "/root\nStateDir " + d + "/state\nCacheDir " + d +
                                              "/cache\nRequestRoot " + d + "/spool\nTempDir " + d + "/tmp\nErrorLog " +
                                              d + "/log/error_log\nAccessLog " + d + "/log/access_log\nPageLog " + d +
                                              "/log/page_log\nUser lp\nGroup lp\nSystemGroup root\n");
        cupsd_.setProgram(cupsd);
        // -f keeps cupsd in the foreground. Otherwise it would fork away, and state(), terminate()
        // and kill() would act on a process that has already ended.
        cupsd_.setArguments({"-f", "-c", d + "/cupsd.conf", "-s", d + "/cups-files.conf"});
        cupsd_.setProcessChannelMode(QProcess::MergedChannels);
        cupsd_.start();
        if (!cupsd_.waitForStarted(10000))
            GTEST_SKIP() << "cupsd could not be started: " << cupsd_.errorString().toStdString();
        // Waits for either outcome, so a daemon that rejects its configuration ends the wait early
        // instead of using up the 15 seconds. The state is checked again afterwards because the
        // wait also succeeds when the process has died.
        if (!testsupport::spinUntil(
                [&] { return QFileInfo::exists(socket_) || cupsd_.state() == QProcess::NotRunning; }, 15s) ||
            cupsd_.state() == QProcess::NotRunning) {
            GTEST_SKIP() << "cupsd did not come up: " << cupsd_.readAll().toStdString() << readLog();
        }

        // The order of options matters to lpadmin: -E after -p enables the queue and makes it
        // accept jobs, while before -p it asks for encryption. The device port is the one
        // SocketPrinter was given, so printer_ must already be listening.
        const int rc = QProcess::execute(lpadmin_, {"-h", socket_, "-p", "TicketPOS", "-E", "-v",
                                                    QStringLiteral("socket://127.0.0.1:%1").arg(printer_.port())});
        ASSERT_EQ(rc, 0) << "lpadmin failed" << readLog();
        PrinterConfigService::resetForTests();
    }

    // Also runs after a skip in SetUp, when cupsd_ may never have been started, hence the state
    // check. A polite stop gets 10 seconds before the kill.
    void TearDown() override {
        PrinterConfigService::resetForTests();
        if (cupsd_.state() != QProcess::NotRunning) {
            cupsd_.terminate();
            if (!cupsd_.waitForFinished(10000)) {
                cupsd_.kill();
                cupsd_.waitForFinished(5000);
            }
        }
    }

    // Returns void because ASSERT_TRUE needs it. The file is flushed and closed when f goes out of
    // scope, before cupsd reads it.
    static void writeFile(const QString& path, const QString& text) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text.toUtf8());
    }

    // Gives an empty string when there is no log yet, so it can be appended to any failure
    // message.
    std::string readLog() const {
        QFile f(dir_.path() + "/log/error_log");
        return f.open(QIODevice::ReadOnly) ? "\n" + f.readAll().toStdString() : std::string();
    }

    // Declared first and so destroyed last: the folder outlives the process that writes in it.
    QTemporaryDir dir_;
    QString socket_;
    QString lpadmin_;
    QProcess cupsd_;
    SocketPrinter printer_;
};

}  // namespace

TEST_F(CupsServer, ReceiptReachesTheQueueByteForByte) {
    // Declared before the scope object that refers to it, so it is destroyed after it.
    corvane::printing::CupsRawPrinter cups(socket_);
    corvane::printing::ScopedRawPrinter use(cups);
    // Pins the version, so the ticket's text matches the "v1.0.9 (build 9)" passed to the expected
    // ticket below.
    printing::ScopedVersionReader version([] { return std::make_pair(std::string("1.0.9"), std::string("9")); });

    const std::vector<std::string> installed = listInstalledPrinters();
    EXPECT_EQ(installed, std::vector<std::string>{"TicketPOS"});
    PrinterConfigService::setAvailablePrinters(installed);
    PrinterConfigService::setSalesPrinter("TicketPOS");

    const Sale sale = testprinting::cashSale();
    testsupport::await(printTicket(sale, std::nullopt, std::string("Calle 5"), std::string("Centro"), std::nullopt,
                                   std::nullopt, 20, "Ana", std::nullopt, std::nullopt, std::nullopt, false, true,
                                   std::string("Tacos"), false));
    // Built directly from the same sale, address, cashier, price and organization as the printed
    // one, so a difference points to the way to the printer or to how printTicket passes its
    // arguments on.
    const QByteArray expected = printing::buildReceiptTicket(
        sale, std::string("Calle 5"), std::string("Centro"), std::nullopt, "Ana",
        printing::ReceiptOptions{.dollarPrice = 20, .isTakeaway = true, .organizationName = std::string("Tacos")},
        "v1.0.9 (build 9)");

    // The end of printTicket does not prove delivery: cupsd sends the job from its own process.
    // Spinning the loop here is also what lets SocketPrinter accept and read.
    ASSERT_TRUE(testsupport::spinUntil([&] { return printer_.done(); }, 30s)) << readLog();
    EXPECT_EQ(printer_.received(), expected);
}

TEST_F(CupsServer, NamesTheServerDoesNotListAreRefused) {
    corvane::printing::CupsRawPrinter cups(socket_);
    corvane::printing::ScopedRawPrinter use(cups);
    // An unknown name, a known queue name with a host added, and a full printer URI: the last two
    // contain the real queue's name, so a loose match would let them through.
    for (const std::string name : {"Otra", "TicketPOS@192.0.2.1", "ipp://192.0.2.1/printers/TicketPOS"}) {
        try {
            sendRawTicket("x", name);
            // Reached only if no exception came; one of another type escapes the catch and fails
            // the test too.
            ADD_FAILURE() << name;
        } catch (const PrintError& e) {
            EXPECT_EQ(std::string(e.what()), "No se pudo abrir \"" + name + "\" (CUPS 1030).");
        }
    }
}
