#pragma once
// The whole terminal on a fresh local cloud with the demo seed: the root view with the application's own
// repositories and state holders (the session over the local auth provider), 1280 x 720, offscreen.
// A second document client on the same store file plays "another terminal".
//
//   signIn();                                  // the demo cashier; the dashboard shows
//   auto* pos = openTerminal();                // the "POS" card
//   other().doc("branches/suc-centro").update(...);

#include "app/app_registry.h"
#include "app/my_app.h"
#include "features/auth/data/firebase_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/organization/presentation/pages/dashboard_page.h"
#include "features/pos/presentation/pages/pos_page.h"
#include "localcloud/local_cloud.h"
#include "localcloud/store/document_store.h"
#include "services/environment_config.h"
#include "support/event_loop.h"
#include "support/local_cloud_fixture.h"
#include "support/screens.h"
#include "support/terminal_app.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sstream>

namespace terminaltest {

using namespace std::chrono_literals;

// Saves what the widget shows as <screens>/<name>.png.
inline void grab(QWidget* w, const QString& name) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    testsupport::saveScreen(w, name);
}

class TerminalTest : public DemoCloudTest {
protected:
    void SetUp() override {
        qputenv("CORVANE_DATA_DIR", dir_.path().toUtf8());
        DemoCloudTest::SetUp();
        if (HasFatalFailure()) return;
        otherStore_ = localcloud::openDocumentStore(dir_.filePath("localcloud/store.sqlite"));
        other_ = std::make_unique<cloud::Firestore>(otherStore_);
    }
    void TearDown() override {
        app.reset();
        other_.reset();
        otherStore_.reset();
        cloud_.reset();
        DemoCloudTest::TearDown();
    }
    localcloud::LocalCloudOptions options() const override {
        localcloud::LocalCloudOptions o = DemoCloudTest::options();
        o.installInstances = true;
        return o;
    }

    void makeApp(int width = 1280, int height = 720) {
        app = testsupport::makeTerminalApp(cloud_->auth(), cloud_->firestore(), QSize(width, height));
    }

    AuthCubit& auth() { return app->scope().get<AuthCubit>(); }
    template <typename T>
    T& holder() {
        return app->scope().get<T>();
    }
    viewkit::Navigator* nav() { return app->navigator(); }
    cloud::Firestore& other() { return *other_; }

    // Signs the demo cashier (or another account) in and waits for the dashboard.
    DashboardPage* signIn(const std::string& email = "cajero@corvane.test", std::string password = {}) {
        if (!app) makeApp();
        if (password.empty()) password = password_;
        testsupport::await(auth().login(email, password));
        DashboardPage* page = nullptr;
        const bool shown = testsupport::spinUntil(
            [&] {
                page = app->findChild<DashboardPage*>("DashboardPage");
                return page && page->isMounted();
            },
            10s);
        EXPECT_TRUE(shown);
        return page;
    }

    // The "POS" card of the dashboard.
    PosPage* openTerminal(DashboardPage* dashboard) {
        auto* card = dashboard->findChild<QAbstractButton*>("DashboardCardPos");
        EXPECT_NE(card, nullptr);
        if (!card) return nullptr;
        card->click();
        testsupport::spinUntil([&] { return findPos() != nullptr; });
        return findPos();
    }
    PosPage* findPos() {
        QWidget* top = nav()->top();
        return top && top->objectName() == "PosPage" ? static_cast<PosPage*>(top) : nullptr;
    }

    QString snackText() {
        auto* host = viewkit::SnackBarHost::of(app.get());
        if (!host || !host->current()) return {};
        auto* label = host->current()->findChild<QLabel*>("SnackBarMessage");
        return label ? label->text() : QString();
    }
    bool waitSnack(const QString& text, std::chrono::milliseconds timeout = 5s) {
        return testsupport::spinUntil([&] { return snackText() == text; }, timeout);
    }

    // Runs the administration command `corvane-cloud` on the terminal's store file, as IT would beside it.
    std::pair<int, QString> runCloud(const QStringList& args) {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(CORVANE_CLOUD_PATH, QStringList{"--store", dir_.filePath("localcloud/store.sqlite")} + args);
        EXPECT_TRUE(p.waitForFinished(30000));
        return {p.exitCode(), QString::fromUtf8(p.readAll())};
    }

    void setDoc(const std::string& path, cloud::Map data) {
        testsupport::await(other().doc(path).set(std::move(data)));
    }
    void updateDoc(const std::string& path, cloud::Map fields) {
        testsupport::await(other().doc(path).update(std::move(fields)));
    }

    std::shared_ptr<localcloud::SqliteDocumentStore> otherStore_;
    std::unique_ptr<cloud::Firestore> other_;
    std::unique_ptr<MyApp> app;
};

}  // namespace terminaltest
