#include "app/my_app.h"

#include "app/app_registry.h"
#include "app/authenticated_app_wrapper.h"
#include "app/home_pages.h"
#include "app/unavailable_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "platform/log.h"
#include "services/navigation_service.h"
#include "themes/app_style_sheet.h"
#include "themes/light_mode.h"
#include "viewkit/bindings.h"
#include "viewkit/frame.h"
#include "viewkit/navigator.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const char* const kHomeKind = "homeKind";

QWidget* waitingPage() {
    auto* page = new QWidget;
    page->setObjectName("WaitingPage");
    auto* l = new QVBoxLayout(page);
    auto* indicator = new viewkit::CircularProgressIndicator(page);
    indicator->setObjectName("WaitingIndicator");
    l->addWidget(indicator, 0, Qt::AlignCenter);
    return page;
}

QWidget* tagged(QWidget* w, const char* kind) {
    w->setProperty(kHomeKind, kind);
    return w;
}

bool isKind(QWidget* w, const char* kind) { return w && w->property(kHomeKind).toString() == QLatin1String(kind); }

}  // namespace

MyApp::MyApp(Registration repositories, Registration stateHolders, QWidget* parent)
    : QWidget(parent), scope_(std::make_unique<AppScope>()) {
    setObjectName("MyApp");
    // The repositories are made once, now, and kept for the whole run.
    try {
        (repositories ? repositories : registerRepositories)(*scope_);
    } catch (const std::exception& e) {
        // Without the cloud app the repositories cannot be made. The session then runs on a repository
        // that reports nobody signed in, so the home reaches the sign-in page instead of waiting forever.
        corvane::log::record("AppInit", std::string("❌ No se pudieron crear los repositorios: ") + e.what(),
                             corvane::log::kError, e.what());
        if (!scope_->knows<AuthRepo>()) scope_->put<AuthRepo>(std::make_unique<UnavailableAuthRepo>(e.what()));
    }
    (stateHolders ? stateHolders : registerStateHolders)(*scope_);
    build();
}

MyApp::~MyApp() {
    // Views first (they borrow the state holders), then the tree: state holders closed, then repositories.
    delete navigator_;
    navigator_ = nullptr;
    scope_.reset();
}

void MyApp::build() {
    applyTheme(lightMode(), firstViewsStyleSheet());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));  // the one supported locale
    setAutoFillBackground(true);

    scope_->attachTo(this);
    navigationService().providersKey.attach(scope_.get());

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    navigator_ = new viewkit::Navigator(this);
    layout->addWidget(navigator_);
    navigationService().navigatorKey.attach(navigator_);

    // Reading AuthCubit here makes it, and with it the check of the signed-in user.
    AuthCubit& auth = scope_->get<AuthCubit>();
    viewkit::listen(this, auth, [this](const AuthState& s) {
        if (auto* e = std::get_if<AuthError>(&s))
            viewkit::showSnackBar(this, {.message = QString::fromStdString(e->message)});
    });
    navigator_->setHome(new viewkit::BlocBuilder<AuthState>(
        auth,
        [this](const AuthState& s, QWidget* current) {
            if (std::holds_alternative<Unauthenticated>(s)) {
                // Pages pushed during the session go, so the sign-in page is what shows.
                viewkit::addPostFrameCallback(this, [] {
                    auto* nav = navigationService().navigatorKey.currentState();
                    if (nav && nav->canPop()) navigationService().popToFirst();
                });
            }
            return homeFor(s, current);
        },
        navigator_->homeParent()));
}

void MyApp::paintEvent(QPaintEvent* e) {
    QWidget::paintEvent(e);
    // The rest of the rules once the first view is on screen, after that paint. Not for a window that has
    // gone away meanwhile: the next paint on screen tries again.
    if (wholeStyleSheetAsked_ || !isVisible()) return;
    wholeStyleSheetAsked_ = true;
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            qApp->setStyleSheet(appStyleSheet());
        else
            wholeStyleSheetAsked_ = false;
    });
}

QWidget* MyApp::homeFor(const AuthState& state, QWidget* current) {
    return std::visit(
        [current](const auto& s) -> QWidget* {
            using T = std::decay_t<decltype(s)>;
            if constexpr (std::is_same_v<T, Unauthenticated>) {
                return isKind(current, "signin") ? current : tagged(makeSignInPage(), "signin");
            } else if constexpr (std::is_same_v<T, NeedsUserTypeSelection>) {
                if (isKind(current, "usertype") && current->property("uid").toString().toStdString() == s.user.uid)
                    return current;
                QWidget* page = tagged(makeUserTypeSelectionPage(s.user), "usertype");
                page->setProperty("uid", QString::fromStdString(s.user.uid));
                return page;
            } else if constexpr (std::is_same_v<T, Authenticated>) {
                if (auto* wrapper = dynamic_cast<AuthenticatedAppWrapper*>(current);
                    wrapper && isKind(current, "wrapper")) {
                    wrapper->setUser(s.user);
                    return wrapper;
                }
                return tagged(new AuthenticatedAppWrapper(s.user), "wrapper");
            } else {
                // AuthInitial, AuthLoading, AuthError
                return isKind(current, "waiting") ? current : tagged(waitingPage(), "waiting");
            }
        },
        state);
}
