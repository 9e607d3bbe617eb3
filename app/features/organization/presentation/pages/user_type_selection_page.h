#pragma once
// The account-type choice of a signed-in user without an organisation: create one, join one, or sign out.

#include "features/auth/domain/entities/app_user.h"

#include <QWidget>

class UserTypeSelectionPage : public QWidget {
public:
    explicit UserTypeSelectionPage(AppUser user, QWidget* parent = nullptr);
    const AppUser& user() const { return user_; }

    void openCreateOrganization();
    void openJoinOrganization();
    void logout();

private:
    AppUser user_;
};
