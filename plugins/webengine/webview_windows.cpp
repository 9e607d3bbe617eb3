// The web-view windows over Qt WebEngine, in a shared object of their own (see plugins/webview_windows.h).
#include "plugins/webview_windows.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>
#include <QWebEngineCookieStore>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>
#include <QWidget>

#include <memory>

namespace plugins {
namespace {

// Hands the first navigation to the callback scheme to `onCallback` and stops it there.
class CallbackPage : public QWebEnginePage {
public:
    // `parent` owns the page; the profile is only used and must outlive it.
    CallbackPage(QWebEngineProfile* profile, QString scheme, std::function<void(const QUrl&)> onCallback,
                 QObject* parent)
        : QWebEnginePage(profile, parent), scheme_(std::move(scheme)), onCallback_(std::move(onCallback)) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool) override {
        // QUrl gives schemes in lower case, while the caller's may be written otherwise, hence the
        // case-insensitive comparison.
        if (url.scheme().compare(scheme_, Qt::CaseInsensitive) != 0) return true;
        // The callback is emptied before it runs, so a second redirect is still stopped but not
        // reported again.
        if (auto cb = std::exchange(onCallback_, nullptr)) cb(url);
        return false;
    }

private:
    QString scheme_;
    std::function<void(const QUrl&)> onCallback_;
};

// Tells a close by the user from one by the program: State::finish clears onClosedByUser before it
// closes the window, so only the user's close finds it set.
class AuthWindow : public QWidget {
public:
    std::function<void()> onClosedByUser;

protected:
    void closeEvent(QCloseEvent* e) override {
        // The callback leads to State::finish, which closes this window again and schedules its
        // deletion. The emptied member stops a second report, and deleteLater keeps the object
        // alive for the base call below.
        if (auto cb = std::exchange(onClosedByUser, nullptr)) cb();
        QWidget::closeEvent(e);
    }
};

// What the open window and its callbacks share. WebEngineWindows owns it and the callbacks hold
// weak pointers, so one that fires late finds nothing instead of a dangling object. The QPointers
// turn null if Qt destroys their object first.
struct State {
    QPointer<QWebEngineProfile> profile;  // off the record: nothing reaches the disk
    QPointer<AuthWindow> window;
    std::function<void(const QVariantMap&)> pending;

    // One profile serves successive windows, so a sign-in's cookies last until clearSession drops
    // it. It has no parent, which leaves its deletion to clearSession.
    QWebEngineProfile* ensureProfile() {
        if (!profile) profile = new QWebEngineProfile();  // no storage name: off the record
        return profile;
    }
    // Answers the waiting call (once) and closes the window.
    void finish(const QVariantMap& answer) {
        if (auto done = std::exchange(pending, nullptr)) done(answer);
        if (window) {
            window->onClosedByUser = nullptr;
            window->close();
            window->deleteLater();
            window = nullptr;
        }
    }
};

class WebEngineWindows : public WebViewWindows {
public:
    // Answers a call still waiting with "cancelled" and releases the window and the profile.
    ~WebEngineWindows() override { clearSession(); }

    void openAuthWindow(const QUrl& url, const QString& callbackScheme, const QString& title, int width, int height,
                        int titleBarHeight, std::function<void(const QVariantMap&)> done) override {
        // Must run before `pending` is replaced below, or the earlier caller would never get an
        // answer.
        state_->finish({{QStringLiteral("cancelled"), true}});  // at most one sign-in window

        auto* window = new AuthWindow;
        // The window's deletion is left to State::finish alone.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        window->setWindowTitle(title);
        window->resize(width, height);
        auto* layout = new QVBoxLayout(window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        auto* titleBar = new QLabel(title, window);
        titleBar->setObjectName(QStringLiteral("authWindowTitleBar"));
        titleBar->setFixedHeight(titleBarHeight);
        titleBar->setContentsMargins(12, 0, 12, 0);
        layout->addWidget(titleBar);
        auto* view = new QWebEngineView(window);
        std::weak_ptr<State> weak = state_;
        view->setPage(new CallbackPage(
            state_->ensureProfile(), callbackScheme,
            [weak](const QUrl& redirect) {
                // Leave the page's navigation handler before the window goes away.
                QMetaObject::invokeMethod(
                    qApp,
                    [weak, redirect] {
                        // The queued call may run after the owner is gone; the lock then fails and
                        // nothing happens.
                        if (auto s = weak.lock())
                            s->finish({{QStringLiteral("redirect"), redirect.toString(QUrl::FullyEncoded)}});
                    },
                    Qt::QueuedConnection);
            },
            view));
        layout->addWidget(view, 1);
        window->onClosedByUser = [weak] {
            if (auto s = weak.lock()) s->finish({{QStringLiteral("cancelled"), true}});
        };
        // Set before loading and showing, so that a quick redirect or close finds both the window
        // and the call to answer.
        state_->window = window;
        state_->pending = std::move(done);
        view->load(url);
        window->show();
    }

    // The window goes first because its page uses the profile, and Qt WebEngine wants pages
    // deleted before their profile. Both deletions are deferred and run in the order they were
    // posted. The next openAuthWindow then starts with a new, empty profile.
    void clearSession() override {
        state_->finish({{QStringLiteral("cancelled"), true}});
        if (auto* profile = state_->profile.data()) {
            profile->cookieStore()->deleteAllCookies();
            profile->clearHttpCache();
            profile->clearAllVisitedLinks();
            profile->deleteLater();
            state_->profile = nullptr;
        }
    }

private:
    std::shared_ptr<State> state_ = std::make_shared<State>();
};

}  // namespace
}  // namespace plugins

// C linkage keeps the exported name unmangled, so it can be looked up by name in the shared
// object. The caller owns the returned object.
extern "C" Q_DECL_EXPORT plugins::WebViewWindows* corvane_webview_create() { return new plugins::WebEngineWindows; }
