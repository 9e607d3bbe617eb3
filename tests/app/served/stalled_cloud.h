#pragma once
// The terminal on a served cloud that stalls, dies or restarts under it: the real server (on a thread of
// its own) on the demo's store, behind a proxy that can delay or drop its answers, and a terminal with the
// shift driver's hands on it, on each store.
//
//   shift::ShiftDriver& d = terminal();      // documents and functions through the proxy
//   proxy_->setDelay(10s);                    // every answer 10 s late
//   server_.reset(); proxy_->cutAll();        // the server goes down ...
//   startServer();                            // ... and comes back on its port

#include "app/shift/shift_driver.h"
#include "cloud/firestore.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/conformance/store_targets.h"
#include "localcloud/seed/demo_seed.h"
#include "localcloud/serve/remote_fixture.h"
#include "localcloud/serve/server_thread.h"
#include "localcloud/store/open_store.h"
#include "platform/installation_settings.h"
#include "support/event_loop.h"
#include "support/stall_proxy.h"

#include <QTemporaryDir>

#include <memory>
#include <sstream>

namespace stalledcloud {

using namespace std::chrono_literals;

inline const QString kEmail = QStringLiteral("cajero@corvane.test");
inline const QString kPassword = QStringLiteral("turno-de-prueba-1");

class StalledCloud : public remotetest::OnEachStore {
protected:
    void SetUp() override {
        OnEachStore::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        store_ = target ? QString::fromStdString(target->address()) : dir_.filePath("store.sqlite");
        {
            cloud::Firestore db{localcloud::openStore(store_)};
            localcloud::AuthProvider auth{store_.toStdString(), dir_.filePath("jwt-secret.bin").toStdString()};
            std::ostringstream out;
            testsupport::await(localcloud::seedDemo(db, auth, out));
            auth.setPassword(kEmail.toStdString(), kPassword.toStdString());
        }
        startServer();
        proxy_ = std::make_unique<testsupport::StallProxy>(QUrl(server_->origin()));
    }
    void TearDown() override {
        driver_.reset();
        terminal_.reset();
        auto& settings = corvane::InstallationSettings::current();
        settings.functionsBaseUrl.clear();
        settings.functionsBaseUrls.clear();
        proxy_.reset();
        server_.reset();
    }

    // The terminal, on `servers` in this order (the proxy when none are named), for documents and
    // functions alike, as its start-up sets it up. Its grabs are <grabs>_<store>_<nn>_<what>.png.
    shift::ShiftDriver& terminal(const QStringList& servers = {},
                                 const QString& grabs = QStringLiteral("stalled_cloud")) {
        localcloud::RemoteCloudOptions o;
        o.servers = servers.isEmpty() ? QStringList{proxy_->origin()} : servers;
        o.sessionFile = dir_.filePath("session.json");
        terminal_ = testsupport::await(localcloud::RemoteCloud::connect(o));  // the process's instances
        auto& settings = corvane::InstallationSettings::current();
        settings.functionsBaseUrls.clear();
        for (const QString& origin : o.servers) settings.functionsBaseUrls << origin + "/functions";
        settings.functionsBaseUrl = settings.functionsBaseUrls.front();
        shift::ShiftDriver::Options options;
        options.grabPrefix = grabs + "_" + QString::fromStdString(GetParam());
        driver_ = std::make_unique<shift::ShiftDriver>(terminal_->auth(), terminal_->firestore(), options);
        return *driver_;
    }

    void startServer() {
        localcloud::ServeOptions options;
        options.storeFile = store_;
        options.scopeCacheMillis = 0;
        if (port_) options.port = port_;
        server_ = std::make_unique<localcloud::ServerThread>(options);
        port_ = QUrl(server_->origin()).port();
    }

    QTemporaryDir dir_;
    QString store_;
    quint16 port_ = 0;
    std::unique_ptr<localcloud::ServerThread> server_;
    std::unique_ptr<testsupport::StallProxy> proxy_;
    std::unique_ptr<localcloud::RemoteCloud> terminal_;
    std::unique_ptr<shift::ShiftDriver> driver_;
};

}  // namespace stalledcloud
