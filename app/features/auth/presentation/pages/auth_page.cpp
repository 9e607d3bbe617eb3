#include "features/auth/presentation/pages/auth_page.h"

#include "features/auth/presentation/pages/login_page.h"
#include "features/auth/presentation/pages/register_page.h"
#include "viewkit/bindings.h"

#include <QVBoxLayout>

AuthPage::AuthPage(QWidget* parent) : QWidget(parent) {
    setObjectName("AuthPage");
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    build();
}

void AuthPage::togglePages() {
    showLoginPage_ = !showLoginPage_;
    build();
}

void AuthPage::build() {
    // The page left behind goes with what was typed in it. It may be the caller (a click on its link),
    // so it is deleted once control is back in the event loop.
    viewkit::discardWidget(current_);
    auto toggle = [this] { togglePages(); };
    // Made in place: a finished page that changes parent has the style sheet resolved again for all of it.
    if (showLoginPage_)
        current_ = new LoginPage(toggle, this);
    else
        current_ = new RegisterPage(toggle, this);
    layout()->addWidget(current_);
    // A page made inside a hidden one shows with it; showing it now would style it before it is in place.
    if (isVisible()) current_->show();
}
