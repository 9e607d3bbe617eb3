/*
 * Builds a form where a signed-in user types an organisation id, and hands that id to AuthCubit.
 * The constructor lays out the widgets, wires the two buttons and subscribes to the cubit's
 * states. A click on the join button starts a coroutine that checks the text, locks the form,
 * awaits the cubit and unlocks the form again. The coroutine never navigates: leaving the page is
 * the listener's work, once an Authenticated state arrives. Because that can happen while the
 * coroutine is suspended, the coroutine must not assume the page still exists when it resumes.
 */
#include "features/organization/presentation/pages/join_organization_page.h"

#include "common/form_palette.h"
#include "components/form_text.h"
#include "components/painted_icon.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/organization/presentation/pages/auth_state_name.h"
#include "features/organization/presentation/pages/onboarding_widgets.h"
#include "platform/log.h"
#include "responsive/constrained_scaffold.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/navigator.h"
#include "viewkit/progress.h"
#include "viewkit/scope.h"
#include "viewkit/snack_bar.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QVBoxLayout>

// Accepts 1 to 128 ASCII letters, digits, underscores, dots or hyphens, so "3" and "org_1.a" pass
// while "a/b" and an empty string fail. The pattern alone would admit "." and "..", which have a
// special meaning as path segments, hence the two separate comparisons. The expression is built on
// the first call and reused.
bool JoinOrganizationPage::isValidOrganizationId(const QString& id) {
    static const QRegularExpression pattern(QStringLiteral("^[A-Za-z0-9_.-]{1,128}$"));
    return id != "." && id != ".." && pattern.match(id).hasMatch();
}

// The parameter is moved into user_, so the body must read user_.name; user is moved-from by then.
JoinOrganizationPage::JoinOrganizationPage(AppUser user, QWidget* parent) : QWidget(parent), user_(std::move(user)) {
    setObjectName("JoinOrganizationPage");
    onboarding::styleLightPage(this, formpalette::Accent::Blue);

    auto* body = new QWidget;
    auto* column = onboarding::makeIntroColumn(
        body, {.accent = formpalette::Accent::Blue,
               .badgeName = "JoinBadge",
               .gapAfterBadge = 6,
               .greeting = onboarding::greeting(QString::fromUtf8("¡Hola "), user_.name),
               .greetingName = "JoinGreeting",
               .text = QString::fromUtf8("Te unirás a la organización de pruebas. Después de unirte, "
                                         "un administrador debe activar tu cuenta."),
               .textName = "JoinIntro"});

    auto* card = new QWidget;
    card->setObjectName("JoinCard");
    card->setAttribute(Qt::WA_StyledBackground, true);
    auto* shadow = new QGraphicsDropShadowEffect(card);
    shadow->setBlurRadius(24);
    shadow->setOffset(0, 4);
    shadow->setColor(QColor(0, 0, 0, 40));
    // The card takes ownership of the effect. Alpha 40 of 255 keeps the shadow at about 16% black,
    // shifted 4 px down.
    card->setGraphicsEffect(shadow);
    auto* cardColumn = new QVBoxLayout(card);
    cardColumn->setContentsMargins(22, 22, 22, 22);
    cardColumn->setSpacing(12);
    cardColumn->addWidget(new PaintedIcon(IconKind::Briefcase, 40, formpalette::kBlue), 0, Qt::AlignHCenter);
    cardColumn->addWidget(components::makeText(QString::fromUtf8("Ingresa el ID de tu organización"), 17, true,
                                               formpalette::kTextDark, "JoinHeading"));
    orgId_ = new QLineEdit;
    orgId_->setObjectName("JoinOrganizationIdField");
    orgId_->setAlignment(Qt::AlignCenter);
    orgId_->setPlaceholderText("Ej: 3");
    orgId_->setMinimumHeight(48);
    orgId_->addAction(QIcon(PaintedIcon::pixmap(IconKind::Tag, 20, formpalette::kBlue)), QLineEdit::LeadingPosition);
    cardColumn->addWidget(orgId_);
    cardColumn->addWidget(components::makeText(QString::fromUtf8("Al unirte, aparecerás en la lista de empleados "
                                                                 "pendientes de asignación."),
                                               13, false, formpalette::kMutedDark, "JoinPendingNote"));
    column->addSpacing(6);
    column->addWidget(card);
    column->addSpacing(6);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    cancel_ = new QPushButton(QIcon(PaintedIcon::pixmap(IconKind::Logout, 18, formpalette::kBlue)), "Cancelar");
    cancel_->setObjectName("JoinCancelButton");
    cancel_->setMinimumHeight(48);
    cancel_->setAutoDefault(false);
    cancel_->setCursor(Qt::PointingHandCursor);
    connect(cancel_, &QPushButton::clicked, this, [this] { logout(); });

    join_ = new QPushButton(QIcon(PaintedIcon::pixmap(IconKind::Login, 18, Qt::white)),
                            QString::fromUtf8("Unirse a Organización"));
    join_->setObjectName("JoinOrganizationButton");
    join_->setMinimumHeight(48);
    join_->setAutoDefault(false);
    join_->setCursor(Qt::PointingHandCursor);
    // The returned task is dropped here; a QCoro task starts at once and runs on without being
    // held.
    connect(join_, &QPushButton::clicked, this, [this] { joinOrganization(); });
    // The small progress indicator shown on the join button while joining.
    joinSpinner_ = new viewkit::CircularProgressIndicator(18, Qt::white, join_);
    // The spinner is a child of the button but in no layout, so it is placed by hand: with the 48
    // px minimum height, (48 - 18) / 2 = 15 centres it vertically.
    joinSpinner_->move(14, 15);
    joinSpinner_->hide();
    buttons->addWidget(cancel_, 1);
    buttons->addWidget(join_, 1);
    column->addLayout(buttons);
    column->addSpacing(6);
    column->addWidget(components::makeText("Nota: Debes tener el ID de organización proporcionado por tu administrador",
                                           12, false, formpalette::kMutedDark, "JoinFootNote"));
    // Takes up the spare height, so the content stays at the top of a tall window.
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content follow the viewport's width; otherwise it would keep its own size inside
    // the scroll area.
    scroll->setWidgetResizable(true);
    setLook(scroll, "clear");
    scroll->setWidget(new ConstrainedScaffold(body));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    auto& auth = viewkit::Scope::of(this).get<AuthCubit>();
    viewkit::listen(this, auth, [this](const AuthState& state) {
        const std::string name = authStateName(state);
        corvane::log::console("🔵 JoinOrganizationPage - Estado detectado: " + name);
        if (!std::holds_alternative<Authenticated>(state)) return;
        corvane::log::console("🔵 Estado cambió a " + name + ", haciendo Navigator.pop()");
        // Pops only while this page is on top and something lies beneath it. Without the top()
        // check, an Authenticated state arriving while another page covers this one would close
        // that other page.
        auto* nav = viewkit::Navigator::of(this);
        if (nav && nav->canPop() && nav->top() == this) nav->pop();
    });
}

// Keeps the flag, the controls and the spinner in step. Disabling the join button is what stops a
// second click from starting another join during the await. The icon is removed while joining
// because the spinner is drawn at the button's left side.
void JoinOrganizationPage::setJoining(bool joining) {
    joining_ = joining;
    orgId_->setEnabled(!joining);
    cancel_->setEnabled(!joining);
    join_->setEnabled(!joining);
    join_->setText(joining ? QString::fromUtf8("Uniéndose...") : QString::fromUtf8("Unirse a Organización"));
    join_->setIcon(joining ? QIcon() : QIcon(PaintedIcon::pixmap(IconKind::Login, 18, Qt::white)));
    joinSpinner_->setVisible(joining);
}

// Cancelling ends the session instead of just going back. Nothing is popped here, and the listener
// ignores states other than Authenticated.
void JoinOrganizationPage::logout() { viewkit::Scope::of(this).get<AuthCubit>().logout(); }

QCoro::Task<void> JoinOrganizationPage::joinOrganization() {
    corvane::log::console("🔵 joinOrganization() llamado");
    // Trimming comes before both checks: " 3 " becomes "3", and a field of spaces counts as empty
    // and gets the milder prompt, not the invalid-id message.
    const QString orgId = orgId_->text().trimmed();
    if (orgId.isEmpty()) {
        corvane::log::console("⚠️ El campo orgId está vacío");
        viewkit::showSnackBar(this, {.message = QString::fromUtf8("Por favor, ingresa el ID de la organización"),
                                     .kind = viewkit::Notice::Warning});
        co_return;
    }
    // The id is stored as the user's organisation and used as a document id by the cloud: it must be one
    // path segment.
    if (!isValidOrganizationId(orgId)) {
        corvane::log::console("⚠️ El orgId no es un identificador válido: " + orgId.toStdString());
        viewkit::showSnackBar(this, {.message = QString::fromUtf8("El ID de la organización no es válido"),
                                     .kind = viewkit::Notice::Warning});
        co_return;
    }
    corvane::log::console("🔵 OrgId ingresado: " + orgId.toStdString());
    // Taken before the await, since the page may be destroyed while the coroutine is suspended.
    // After resuming, members may be reached only through this pointer, which becomes null when
    // the page is deleted.
    QPointer<JoinOrganizationPage> self(this);
    AuthCubit& auth = viewkit::Scope::of(this).get<AuthCubit>();
    setJoining(true);
    corvane::log::console("🔵 Llamando a updateOrgId...");
    co_await auth.updateOrgId(orgId.toStdString());
    corvane::log::console("✅ updateOrgId completado exitosamente");
    // If the page is still there, the form becomes usable again, so the user can correct the id
    // and retry.
    if (self) self->setJoining(false);
}
