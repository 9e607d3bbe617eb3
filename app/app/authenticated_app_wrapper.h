#pragma once
// The home of a signed-in user with an organisation. When mounted it starts the loads of the user's
// branch and organisation and, after the first frame, the update check; it then shows the dashboard.
// A new Authenticated state updates its user without repeating those steps.

#include "features/auth/domain/entities/app_user.h"

#include <QWidget>

class AuthenticatedAppWrapper : public QWidget {
public:
    explicit AuthenticatedAppWrapper(AppUser user, QWidget* parent = nullptr);

    const AppUser& user() const { return user_; }
    void setUser(AppUser user) { user_ = std::move(user); }

    // What mounting started (tests).
    int mountCount() const { return mounts_; }

private:
    void mount();

    AppUser user_;
    QWidget* dashboard_ = nullptr;
    bool mounted_ = false;
    int mounts_ = 0;
};
