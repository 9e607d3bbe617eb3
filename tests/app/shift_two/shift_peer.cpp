// One terminal of a branch with two, as a program of its own: the real start-up on a served cloud (the
// installation's [localcloud] serverUrl), the root view with the application's repositories and state
// holders, offscreen at 1280 x 720, and a recording spooler with the printers "Caja" (receipts) and
// "Cocina" (kitchen). The test drives it one step at a time:
//
//   shift_peer <name> <e-mail> <password> <jobs folder>
//     (environment: CORVANE_DATA_DIR, CORVANE_LOCALCLOUD_SERVER_URL, CORVANE_SCREENS_DIR)
//
// Each line on its input is a step ("signin", "terminal", "kitchen 12", ...: terminal_steps.cpp has them
// all); each answers one line "@@ done <step>" (with " => <order id>" for a sale) or "@@ failed <step>:
// <why>", and saves its grabs as shift_two_<name>_<nn>_<what>.png. Every printed document is written to
// <jobs folder>/<nnn>_<printer>.bin once the spooler finished it, and announced as "@@ printed <nnn>
// <printer>". "quit" (or the end of the input) closes the root view and exits with 0.
#include "main/cloud_startup.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"
#include "support/event_loop.h"
#include "terminal_steps.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <deque>
#include <string>
#include <unistd.h>

namespace {

void say(const std::string& line) {
    std::printf("@@ %s\n", line.c_str());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc < 5) {
        std::fputs("usage: shift_peer <name> <e-mail> <password> <jobs folder>\n", stderr);
        return 2;
    }
    const QString name = QString::fromLocal8Bit(argv[1]);
    const QString email = QString::fromLocal8Bit(argv[2]);
    const QString password = QString::fromLocal8Bit(argv[3]);
    const QDir jobs(QString::fromLocal8Bit(argv[4]));
    QDir().mkpath(jobs.path());

    corvane::Preferences::setString("selectedSalesPrinter", "Caja");
    corvane::Preferences::setString("selectedKitchenPrinter", "Cocina");
    corvane::printing::RecordingRawPrinter spooler({"Caja", "Cocina"});
    corvane::printing::ScopedRawPrinter useSpooler(spooler);

    // The terminal's own start-up: with a server address set it connects to the served cloud.
    try {
        testsupport::await(initializeCloudApp());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "start-up failed: %s\n", e.what());
        return 3;
    }

    shiftpeer::Terminal terminal(name, email, password);

    // Every finished document, once, in the order the spooler started them.
    std::size_t written = 0;
    auto flushJobs = [&] {
        const auto docs = spooler.documents();
        for (; written < docs.size() && docs[written].finished; ++written) {
            const QString number = QString::number(written + 1).rightJustified(3, '0');
            const QString file = jobs.filePath(number + "_" + docs[written].printer + ".bin");
            QFile out(file + ".part");
            if (!out.open(QIODevice::WriteOnly) || out.write(docs[written].data) != docs[written].data.size()) {
                std::fprintf(stderr, "could not write %s\n", qPrintable(file));
                continue;
            }
            out.close();
            QFile::rename(file + ".part", file);
            say("printed " + number.toStdString() + " " + docs[written].printer.toStdString());
        }
    };
    QTimer jobTimer;
    QObject::connect(&jobTimer, &QTimer::timeout, flushJobs);
    jobTimer.start(20);

    // Steps run one at a time, in the order they arrive.
    std::deque<std::string> pending;
    bool running = false;
    std::function<void()> next = [&] {
        if (running || pending.empty()) return;
        running = true;
        const std::string line = pending.front();
        pending.pop_front();
        if (line == "quit") {
            flushJobs();
            terminal.close();
            QCoreApplication::exit(0);
            return;
        }
        std::string failure, result;
        try {
            failure = terminal.run(line, &result);
        } catch (const std::exception& e) {
            failure = e.what();
        }
        say(!failure.empty() ? "failed " + line + ": " + failure
            : result.empty() ? "done " + line
                             : "done " + line + " => " + result);
        running = false;
        QTimer::singleShot(0, next);
    };

    // Read straight from the descriptor: several lines may arrive in one piece.
    QSocketNotifier input(0, QSocketNotifier::Read);
    std::string buffer;
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char chunk[4096];
        const ssize_t n = ::read(0, chunk, sizeof chunk);
        if (n <= 0) {
            input.setEnabled(false);
            buffer += "\nquit\n";  // the test went away
        } else {
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
        for (std::size_t end; (end = buffer.find('\n')) != std::string::npos; buffer.erase(0, end + 1))
            if (end > 0) pending.push_back(buffer.substr(0, end));
        QTimer::singleShot(0, next);
    });
    say("ready");
    return app.exec();
}
