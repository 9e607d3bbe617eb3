#pragma once
// `corvane-cloud serve` as a process of its own, on a free loopback port, for tests whose terminals are
// processes too. Its address comes from the "Sirviendo en <origin>" line the command prints.
//
//   testsupport::ServeProcess server(CORVANE_CLOUD_BIN, storeAddress);           // a file or postgresql://...
//   ASSERT_FALSE(server.origin().isEmpty());                                      // "http://127.0.0.1:4xxxx"
//   server.kill();                                                                // SIGKILL, as a crash would
//   server.pause(); server.resume();                       // SIGSTOP / SIGCONT: a server that hangs, then wakes

#include "support/event_loop.h"

#include <QProcess>
#include <QRegularExpression>
#include <QString>

#include <gtest/gtest.h>

#include <csignal>

namespace testsupport {

class ServeProcess {
public:
    ServeProcess(const QString& program, const QString& storeAddress) {
        proc_.setProgram(program);
        proc_.setArguments({"--store", storeAddress, "serve", "--listen", "127.0.0.1:0"});
        proc_.setProcessChannelMode(QProcess::SeparateChannels);
        proc_.start();
        EXPECT_TRUE(proc_.waitForStarted(10000));
        QByteArray out;
        const QRegularExpression serving("Sirviendo en (\\S+)\\s*\n");
        spinUntil(
            [&] {
                out += proc_.readAllStandardOutput();
                return serving.match(QString::fromUtf8(out)).hasMatch() || proc_.state() == QProcess::NotRunning;
            },
            std::chrono::seconds(30));
        if (const auto m = serving.match(QString::fromUtf8(out)); m.hasMatch()) origin_ = m.captured(1);
        EXPECT_FALSE(origin_.isEmpty()) << out.constData() << proc_.readAllStandardError().constData();
    }
    ~ServeProcess() {
        if (proc_.state() == QProcess::NotRunning) return;
        resume();
        proc_.terminate();
        if (!proc_.waitForFinished(10000)) kill();
    }
    ServeProcess(const ServeProcess&) = delete;
    ServeProcess& operator=(const ServeProcess&) = delete;

    void kill() {
        if (proc_.state() == QProcess::NotRunning) return;
        ::kill(static_cast<pid_t>(proc_.processId()), SIGKILL);
        proc_.waitForFinished(10000);
    }
    // Stops the process where it stands: connections are still taken by the system, nothing is answered.
    void pause() {
        if (proc_.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(proc_.processId()), SIGSTOP);
    }
    void resume() {
        if (proc_.state() != QProcess::NotRunning) ::kill(static_cast<pid_t>(proc_.processId()), SIGCONT);
    }
    const QString& origin() const { return origin_; }

private:
    QProcess proc_;
    QString origin_;
};

}  // namespace testsupport
