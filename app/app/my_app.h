#pragma once
// The root view. Made once by main and kept for the whole run. It makes the repositories when it is
// constructed, installs the tree of state holders above everything else, the root navigator and the
// theme, and chooses the home from the session state:
//
//   AuthInitial, AuthLoading, AuthError -> the waiting indicator
//   Unauthenticated                     -> the sign-in page (and, after the frame, back to the first route)
//   NeedsUserTypeSelection              -> the account-type choice
//   Authenticated                       -> AuthenticatedAppWrapper (kept while the state stays Authenticated)
//
// It starts with the rules of those views (firstViewsStyleSheet) and applies the whole style sheet once it
// has been painted on screen.
//
// Every AuthError also shows its message in a notice.

#include "common/app_scope.h"
#include "features/auth/presentation/cubits/auth_states.h"

#include <QWidget>

#include <functional>
#include <memory>

namespace viewkit {
class Navigator;
}

class MyApp : public QWidget {
public:
    using Registration = std::function<void(AppScope&)>;

    // The registrations default to the application's own (app_registry.cpp); tests give fakes.
    explicit MyApp(Registration repositories = nullptr, Registration stateHolders = nullptr, QWidget* parent = nullptr);
    ~MyApp() override;

    AppScope& scope() { return *scope_; }
    viewkit::Navigator* navigator() const { return navigator_; }

    // The home for a state: `current` when it already shows that kind of home, else a new page.
    static QWidget* homeFor(const AuthState& state, QWidget* current);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    void build();

    std::unique_ptr<AppScope> scope_;
    viewkit::Navigator* navigator_ = nullptr;
    bool wholeStyleSheetAsked_ = false;
};
