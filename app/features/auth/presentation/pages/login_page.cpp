/*
 * Builds one card with the sign-in form and gives it to an AuthFrame, which moves that same card
 * between the wide, medium and narrow arrangements, so typed text survives a resize. The art
 * around it is made anew for each arrangement by the callbacks in the options. A click reads the
 * fields, stops at an empty one with a snack bar, and otherwise starts an AuthCubit operation
 * found through the scope. The outcome is not awaited here; it shows in the cubit's state.
 */
#include "features/auth/presentation/pages/login_page.h"

#include "common/assets.h"
#include "common/form_palette.h"
#include "components/form_text.h"
#include "components/google_sign_in_button.h"
#include "components/lottie_view.h"
#include "components/my_button.h"
#include "components/my_text_field.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/auth/presentation/pages/form_styles.h"
#include "features/auth/presentation/widgets/auth_frame.h"
#include "platform/clock.h"
#include "viewkit/scope.h"
#include "viewkit/snack_bar.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace {

const QString kAnimation = QStringLiteral("assets/login_kiosk.json");

// Makes a new view on each call, because the previous one is deleted together with the arrangement
// that held it.
QWidget* animation(int size) {
    auto* view = new LottieView(appassets::path(kAnimation), QSize(size, size));
    view->setObjectName("LoginAnimation");
    return view;
}

}  // namespace

LoginPage::LoginPage(std::function<void()> togglePages, QWidget* parent)
    : QWidget(parent), togglePages_(std::move(togglePages)) {
    setObjectName("LoginPage");
    authform::styleDarkPage(this);

    AuthFrame::Options options;
    options.namePrefix = "Login";
    // Limits the card in the wide and narrow layouts. The medium layout lifts this limit and
    // bounds the whole row, art and card together, by rowMaxWidth.
    options.cardMaxWidth = 520;
    options.rowMaxWidth = 720;
    options.wideSide = [] {
        return authform::makeSidePane({.title = "Bienvenido a Corvane POS",
                                       .titleName = "LoginWideTitle",
                                       .subtitle = "POS",
                                       .subtitlePixels = 20,
                                       .subtitleName = "LoginWideSubtitle",
                                       .gap = 12},
                                      animation(220));
    };
    options.mediumArt = [] { return authform::makeMediumArt(animation(180), "Bienvenido", "LoginMediumTitle"); };
    // The options must be complete by now, since the frame takes them by value. The card has no
    // parent yet; the frame adopts it at the first arrangement, or deletes it if none ever
    // happens.
    frame_ = new AuthFrame(buildCard(), options, this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(frame_);
}

WidthLayout LoginPage::currentLayout() const { return frame_->currentLayout(); }

// Runs once, from the constructor, and sets the field pointers that login() reads later.
QWidget* LoginPage::buildCard() {
    QWidget* card = authform::makeCard("LoginCard");
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(8, 32, 8, 20);
    column->setSpacing(16);

    column->addWidget(components::makeText("Bienvenido a Corvane POS", 24, true, formpalette::kText, "LoginCardTitle"));
    column->addSpacing(6);

    email_ = new MyTextField("Email", false, "Email");
    email_->setObjectName("LoginEmailField");
    column->addWidget(email_);
    password_ = new MyTextField(QString::fromUtf8("Contraseña"), true, QString::fromUtf8("Contraseña"));
    password_->setObjectName("LoginPasswordField");
    column->addWidget(password_);

    column->addSpacing(4);
    loginButton_ = new MyButton([this] { login(); }, QString::fromUtf8("Iniciar Sesión"));
    loginButton_->setObjectName("LoginButton");
    column->addWidget(loginButton_);

    // The call may discard this page: AuthPage replaces it but delays the deletion until the event
    // loop, so the click handler can still return.
    registerLink_ = authform::makeLink(QString::fromUtf8("Regístrate Ahora"), "RegisterLink", [this] {
        if (togglePages_) togglePages_();
    });
    column->addLayout(authform::makeLinkRow(QString::fromUtf8("¿No tienes cuenta?"), registerLink_));

    google_ = new GoogleSignInButton([this] { googleLogin(); });
    google_->setObjectName("GoogleSignInButton");
    column->addWidget(google_);

    // Read once, so a page left open over New Year keeps the old year in its footer.
    const int year = corvane::Clock::now().date().year();
    auto* footer = components::makeText(QString::fromUtf8("♥  Hecho con cariño por Corvane Software · %1").arg(year),
                                        12, false, formpalette::kMuted.darker(125), "LoginFooter");
    column->addSpacing(4);
    column->addWidget(footer);

    // Keyboard order: e-mail, password, the sign-in button, the Google button (the link takes none).
    QWidget::setTabOrder(email_->lineEdit(), password_->lineEdit());
    // Each call puts its second widget right after its first, so the pairs must run in this order,
    // and after the widgets have joined the card, as Qt links only widgets of one window.
    QWidget::setTabOrder(password_->lineEdit(), loginButton_);
    QWidget::setTabOrder(loginButton_, google_->button());
    return card;
}

void LoginPage::login() {
    const QString email = email_->text();
    const QString password = password_->text();
    // Blanks are content here: the repository trims the e-mail.
    if (email.isEmpty() || password.isEmpty()) {
        viewkit::showSnackBar(this, {.message = "Please enter both email and password"});
        return;
    }
    // The task is dropped, not awaited. The strings are passed by value, so the coroutine keeps
    // its own copies even if this page is deleted meanwhile.
    viewkit::Scope::of(this).get<AuthCubit>().login(email.toStdString(), password.toStdString());
}

void LoginPage::googleLogin() { viewkit::Scope::of(this).get<AuthCubit>().loginWithGoogle(); }
