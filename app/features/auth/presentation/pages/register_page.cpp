/*
 * Builds the sign-up form as one card inside an AuthFrame, which rearranges it by width while the
 * fields keep their text. Submitting runs two local checks in order, first that no field is empty
 * and then that both passwords match; the first failure shows a snack bar and ends the attempt.
 * Only then does AuthCubit receive the names, e-mail and password. The confirmation is compared
 * here and goes no further.
 */
#include "features/auth/presentation/pages/register_page.h"

#include "common/form_palette.h"
#include "components/form_text.h"
#include "components/my_button.h"
#include "components/my_text_field.h"
#include "components/painted_icon.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/auth/presentation/pages/form_styles.h"
#include "features/auth/presentation/widgets/auth_frame.h"
#include "viewkit/scope.h"
#include "viewkit/snack_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

// The caller's layout must adopt the icon, which is made without a parent: 140 pixels for the wide
// side pane, 120 for the medium art.
QWidget* lockIcon(int size) {
    auto* icon = new PaintedIcon(IconKind::LockOpen, size, formpalette::kGold);
    icon->setObjectName("RegisterLockIcon");
    return icon;
}

}  // namespace

RegisterPage::RegisterPage(std::function<void()> togglePages, QWidget* parent)
    : QWidget(parent), togglePages_(std::move(togglePages)) {
    setObjectName("RegisterPage");
    authform::styleDarkPage(this);

    AuthFrame::Options options;
    options.namePrefix = "Register";
    options.cardMaxWidth = 560;
    // Bounds art and card together in the medium layout. With the 24 pixel gap between them, a
    // full row leaves (820 - 24) / 2 = 398 pixels for each half, unless the card needs more.
    options.rowMaxWidth = 820;
    // The frame calls this again for every wide arrangement, so it must return a new pane each
    // time.
    options.wideSide = [] {
        return authform::makeSidePane({.title = QString::fromUtf8("Regístrate en Corvane"),
                                       .titleName = "RegisterWideTitle",
                                       .subtitle = "Crea tu cuenta y empieza a vender",
                                       .subtitlePixels = 18,
                                       .subtitleName = "RegisterWideSubtitle",
                                       .gap = 16},
                                      lockIcon(140));
    };
    options.mediumArt = [] { return authform::makeMediumArt(lockIcon(120), "Crea tu cuenta", "RegisterMediumTitle"); };
    frame_ = new AuthFrame(buildCard(), options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
}

WidthLayout RegisterPage::currentLayout() const { return frame_->currentLayout(); }

QWidget* RegisterPage::buildCard() {
    QWidget* card = authform::makeCard("RegisterCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 30, 8, 26);
    column->setSpacing(14);
    column->addWidget(
        components::makeText("Comienza con tu registro", 24, true, formpalette::kText, "RegisterCardTitle"));
    // Adds to the column's spacing: 4 + 14 = 18 pixels between the title and the first field.
    column->addSpacing(4);

    name_ = new MyTextField("Name", false, "Nombres");
    name_->setObjectName("RegisterNameField");
    lastName_ = new MyTextField("Last Name", false, "Apellidos");
    lastName_->setObjectName("RegisterLastNameField");
    email_ = new MyTextField("Email", false, "Email");
    email_->setObjectName("RegisterEmailField");
    password_ = new MyTextField(QString::fromUtf8("Contraseña"), true, QString::fromUtf8("Contraseña"));
    password_->setObjectName("RegisterPasswordField");
    confirm_ = new MyTextField("Confirm Password", true, QString::fromUtf8("Confirmar Contraseña"));
    confirm_->setObjectName("RegisterConfirmField");
    // This list sets the order on screen. The tab order below is set separately, so a field that
    // is added or moved must be changed in both places.
    for (MyTextField* f : {name_, lastName_, email_, password_, confirm_}) column->addWidget(f);

    column->addSpacing(4);
    auto* button = new MyButton([this] { registerUser(); }, "Registrarse");
    button->setObjectName("RegisterButton");
    column->addWidget(button);

    column->addLayout(
        authform::makeLinkRow(QString::fromUtf8("¿Ya tienes una cuenta? "),
                              authform::makeLink(QString::fromUtf8("Iniciar Sesión"), "LoginLink", [this] {
                                  // An empty function leaves the link without effect. Otherwise
                                  // this page may be replaced during the call, with its deletion
                                  // put off to the event loop.
                                  if (togglePages_) togglePages_();
                              })));

    QWidget::setTabOrder(name_->lineEdit(), lastName_->lineEdit());
    QWidget::setTabOrder(lastName_->lineEdit(), email_->lineEdit());
    QWidget::setTabOrder(email_->lineEdit(), password_->lineEdit());
    QWidget::setTabOrder(password_->lineEdit(), confirm_->lineEdit());
    // The chain ends at the button, since the link below it takes no keyboard focus.
    QWidget::setTabOrder(confirm_->lineEdit(), button);
    return card;
}

void RegisterPage::registerUser() {
    const QString name = name_->text(), lastName = lastName_->text(), email = email_->text();
    const QString password = password_->text(), confirm = confirm_->text();
    // Comes before the comparison, so "abc" with an empty confirmation asks for all fields instead
    // of reporting a mismatch. A field holding only a space counts as filled.
    if (name.isEmpty() || lastName.isEmpty() || email.isEmpty() || password.isEmpty() || confirm.isEmpty()) {
        viewkit::showSnackBar(this, {.message = "Please enter all fields"});
        return;
    }
    // Compares the exact text: case and trailing blanks count, so "clave" and "clave " do not
    // match.
    if (password != confirm) {
        viewkit::showSnackBar(this, {.message = "Passwords do not match!"});
        return;
    }
    // Starts the sign-up without awaiting it. The converted strings belong to the coroutine, which
    // therefore does not depend on the fields staying alive.
    viewkit::Scope::of(this).get<AuthCubit>().registerUser(name.toStdString(), lastName.toStdString(),
                                                           email.toStdString(), password.toStdString());
}
