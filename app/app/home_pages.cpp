/*
 * Builds each root page afresh and without a parent, so the caller must adopt it; only the
 * account-type page receives the user.
 */
#include "app/home_pages.h"

#include "features/auth/presentation/pages/auth_page.h"
#include "features/organization/presentation/pages/dashboard_page.h"
#include "features/organization/presentation/pages/user_type_selection_page.h"

QWidget* makeSignInPage() { return new AuthPage; }

QWidget* makeUserTypeSelectionPage(const AppUser& user) { return new UserTypeSelectionPage(user); }

QWidget* makeDashboardPage(const AppUser&) { return new DashboardPage; }
