#pragma once
// The fault table's branch: one served store (SQLite or PostgreSQL), the servers a terminal's function
// calls reach — one address or two — and one of the faults a real branch network meets, applied while the
// cashier's operation waits:
//   - LostAfterCommit: the server commits the call and its answer never arrives (the connection is cut
//     with the answer in it, and the server dies; with one address it comes back on its port);
//   - RefusedBeforeHandled: the server is down when the call goes out (with one address it comes back a
//     moment later);
//   - Hung: the server process is stopped (SIGSTOP): it takes connections and says nothing (with one
//     address it is resumed a moment later).
// The terminal's documents and sign-in go to a server of their own on the same store, so a row tells only
// what the function call does. One branch serves several operations in turn, each armed afresh. The limits are
// shortened (a silent server is left after 500 ms, an operation's deadline is 8 s) so that no row waits for the
// terminal's real seconds.
//
//   faulttable::FaultyBranch branch(storeAddress, Addresses::Two, Fault::Hung);
//   ... the operation's own set-up on branch.store() ...
//   branch.arm();                              // the fault's first step
//   ... start the operation; while it waits: branch.tick(committed) ...
//   branch.healAll();                          // every server up; arm() again for the next operation

#include "localcloud/client/remote_cloud.h"
#include "localcloud/serve/remote_fixture.h"
#include "localcloud/serve/server_thread.h"
#include "platform/installation_settings.h"
#include "support/event_loop.h"
#include "support/function_limits.h"
#include "support/serve_process.h"
#include "support/stall_proxy.h"

#include <QElapsedTimer>
#include <QTcpServer>

#include <memory>
#include <string>

namespace faulttable {

using namespace std::chrono_literals;

enum class Fault { LostAfterCommit, RefusedBeforeHandled, Hung };
enum class Addresses { One, Two };

inline const char* name(Fault f) {
    switch (f) {
        case Fault::LostAfterCommit: return "LostAfterCommit";
        case Fault::RefusedBeforeHandled: return "RefusedBeforeHandled";
        case Fault::Hung: return "Hung";
    }
    return "?";
}

// The limits of every row: a silent server is left after this long, and every operation has this total.
inline constexpr std::chrono::milliseconds kSilentServer{500};
inline constexpr std::chrono::milliseconds kDeadline{8000};
// How long a one-address server stays down or stopped before it comes back.
inline constexpr std::chrono::milliseconds kOutage{700};

class FaultyBranch {
public:
    FaultyBranch(const std::string& storeAddress, Addresses addresses, Fault fault)
        : cloud_(remotetest::ServedCloud::NoServer{}, storeAddress),
          addresses_(addresses),
          fault_(fault),
          limits_(
              {.silentServer = kSilentServer, .call = kDeadline, .registerOperation = kDeadline, .retryPause = 50ms}) {
        docs_ = serverOn(0);
        // The servers of the terminal's function calls.
        if (fault == Fault::Hung) {
            process_ = std::make_unique<testsupport::ServeProcess>(CORVANE_CLOUD_BIN, cloud_.storeAddress());
            faulty_ = process_->origin();
        } else {
            primary_ = serverOn(0);
            port_ = QUrl(primary_->origin()).port();
            faulty_ = primary_->origin();
            if (fault == Fault::LostAfterCommit) {
                proxy_ = std::make_unique<testsupport::StallProxy>(QUrl(primary_->origin()));
                faulty_ = proxy_->origin();
            }
        }
        QStringList functionServers{faulty_};
        if (addresses == Addresses::Two) {
            second_ = serverOn(0);
            functionServers << second_->origin();
        }
        auto& settings = corvane::InstallationSettings::current();
        settings.functionsBaseUrls.clear();
        for (const QString& origin : functionServers) settings.functionsBaseUrls << origin + "/functions";
        settings.functionsBaseUrl = settings.functionsBaseUrls.front();

        // The cashier signed in on the terminal (the process's Firestore and Auth).
        localcloud::RemoteCloudOptions o;
        o.servers = {docs_->origin()};
        o.sessionFile = cloud_.dir() + "/terminal-session.json";
        terminal_ = testsupport::await(localcloud::RemoteCloud::connect(o));
        remotetest::ServedCloud::signIn(*terminal_, cloud_.cashier);
    }
    ~FaultyBranch() {
        if (process_) process_->resume();
        terminal_.reset();
        auto& settings = corvane::InstallationSettings::current();
        settings.functionsBaseUrls.clear();
        settings.functionsBaseUrl.clear();
    }
    FaultyBranch(const FaultyBranch&) = delete;
    FaultyBranch& operator=(const FaultyBranch&) = delete;

    remotetest::ServedCloud& cloud() { return cloud_; }
    cloud::DocumentBackend& store() { return *cloud_.store; }
    localcloud::RemoteCloud& terminal() { return *terminal_; }
    // The cashier's ID token, for set-up calls of a row.
    std::string token() {
        return cloud_.provider->signInWithPassword(cloud_.cashier.email, cloud_.cashier.password).idToken;
    }
    // The server that stays up, for a row's own set-up calls.
    QString setupOrigin() const { return docs_->origin(); }

    // The fault's first step, just before the cashier starts an operation (again after healAll() for the
    // next one).
    void arm() {
        clock_.start();
        lost_ = false;
        healed_ = false;
        // The terminal keeps to the server that answered last: each operation starts at the faulty one.
        auto& settings = corvane::InstallationSettings::current();
        settings.functionsBaseUrl = settings.functionsBaseUrls.front();
        switch (fault_) {
            case Fault::LostAfterCommit: proxy_->hold(true); break;
            case Fault::RefusedBeforeHandled: primary_.reset(); break;
            case Fault::Hung: process_->pause(); break;
        }
    }

    // The fault's later steps, called while the operation waits: once the call is committed its answer is
    // lost with its server; a one-address server comes back after its outage.
    void tick(bool committed) {
        if (fault_ == Fault::LostAfterCommit && committed && !lost_) {
            lost_ = true;
            lostAt_ = clock_.elapsed();
            primary_.reset();
            proxy_->cutAll();
            proxy_->hold(false);
        }
        if (addresses_ != Addresses::One || healed_) return;
        const qint64 now = clock_.elapsed();
        const qint64 outage = kOutage.count();
        if (fault_ == Fault::LostAfterCommit && lost_ && now - lostAt_ >= outage / 3) heal();
        if (fault_ == Fault::RefusedBeforeHandled && now >= outage) heal();
        if (fault_ == Fault::Hung && now >= outage) heal();
    }

    // Every server of the branch is up again (late calls of the operation land before the count).
    void healAll() {
        heal();
        if (process_) process_->resume();
    }

private:
    std::unique_ptr<localcloud::ServerThread> serverOn(quint16 port) {
        localcloud::ServeOptions options;
        options.storeFile = cloud_.storeAddress();
        options.scopeCacheMillis = 0;
        options.port = port;
        return std::make_unique<localcloud::ServerThread>(options);
    }
    void heal() {
        if (healed_) return;
        healed_ = true;
        if (fault_ == Fault::Hung) process_->resume();
        if (fault_ != Fault::Hung && !primary_) primary_ = serverOn(port_);
    }

    remotetest::ServedCloud cloud_;
    Addresses addresses_;
    Fault fault_;
    testsupport::ScopedFunctionLimits limits_;
    std::unique_ptr<localcloud::ServerThread> docs_;
    std::unique_ptr<localcloud::ServerThread> primary_;
    std::unique_ptr<localcloud::ServerThread> second_;
    std::unique_ptr<testsupport::ServeProcess> process_;
    std::unique_ptr<testsupport::StallProxy> proxy_;
    std::unique_ptr<localcloud::RemoteCloud> terminal_;
    QString faulty_;
    quint16 port_ = 0;
    QElapsedTimer clock_;
    bool lost_ = false;
    qint64 lostAt_ = 0;
    bool healed_ = false;
};

}  // namespace faulttable
