#pragma once
// The screens the root view chooses from. Each call makes a new page; the features that build the real
// pages put them in here (one line each).

#include "features/auth/domain/entities/app_user.h"

class QWidget;

// Not signed in: AuthPage.
QWidget* makeSignInPage();
// Signed in without an organisation: UserTypeSelectionPage.
QWidget* makeUserTypeSelectionPage(const AppUser& user);
// Signed in with an organisation, inside the authenticated wrapper: DashboardPage.
QWidget* makeDashboardPage(const AppUser& user);
