#include "app/home_pages.h"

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

QWidget* makeSignInPage() { return placeholder("LoginPagePlaceholder", "AuthPage"); }

QWidget* makeUserTypeSelectionPage(const AppUser&) {
    return placeholder("UserTypeSelectionPagePlaceholder", "UserTypeSelectionPage");
}

QWidget* makeDashboardPage(const AppUser&) { return placeholder("DashboardPagePlaceholder", "DashboardPage"); }
