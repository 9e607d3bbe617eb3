#include "app/home_pages.h"

#include "features/auth/presentation/pages/auth_page.h"
#include "features/organization/presentation/pages/user_type_selection_page.h"

#include <QLabel>
#include <QVBoxLayout>

namespace {
// Stands in for a page until its feature is part of the module.
QWidget* placeholder(const char* objectName, const char* title) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* l = new QVBoxLayout(page);
    auto* label = new QLabel(title, page);
    label->setAlignment(Qt::AlignCenter);
    label->setEnabled(false);
    l->addWidget(label);
    return page;
}
}  // namespace

QWidget* makeSignInPage() { return new AuthPage; }

QWidget* makeUserTypeSelectionPage(const AppUser& user) { return new UserTypeSelectionPage(user); }

QWidget* makeDashboardPage(const AppUser&) { return placeholder("DashboardPagePlaceholder", "DashboardPage"); }
