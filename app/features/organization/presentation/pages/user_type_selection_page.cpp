/*
 * Lays out the account-type choice as one scrollable column and turns its three controls into
 * navigation or sign-out. The constructor builds from the inside out: intro column, two option
 * cards and logout button, then the scaffold and the scroll area around them. The controls call
 * the page's public methods, which look up the navigator or the auth cubit only at that moment, so
 * neither is touched during construction.
 */
#include "features/organization/presentation/pages/user_type_selection_page.h"

#include "common/form_palette.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/organization/presentation/pages/create_organization_page.h"
#include "features/organization/presentation/pages/join_organization_page.h"
#include "features/organization/presentation/pages/onboarding_widgets.h"
#include "responsive/constrained_scaffold.h"
#include "themes/app_style_sheet.h"
#include "viewkit/navigator.h"
#include "viewkit/scope.h"

#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

// The parameter is moved into the member first, so the greeting below has to read user_ and not
// user.
UserTypeSelectionPage::UserTypeSelectionPage(AppUser user, QWidget* parent) : QWidget(parent), user_(std::move(user)) {
    setObjectName("UserTypeSelectionPage");
    onboarding::styleLightPage(this, formpalette::Accent::Amber);

    auto* body = new QWidget;
    auto* column = onboarding::makeIntroColumn(
        body, {.accent = formpalette::Accent::Amber,
               .badgeName = "UserTypeBadge",
               .gapAfterBadge = 8,
               .greeting = onboarding::greeting(QString::fromUtf8("¡Bienvenido "), user_.name),
               .greetingName = "UserTypeGreeting",
               .text = "Para continuar, selecciona tu tipo de cuenta:",
               .textName = "UserTypePrompt"});
    column->addSpacing(10);
    // The callbacks capture the page itself; the cards end up as its descendants and are destroyed
    // with it, so they do not outlive what they call.
    column->addWidget(
        onboarding::makeOptionCard("CreateOrganizationOption", IconKind::Business, formpalette::Accent::Amber,
                                   QString::fromUtf8("Crear Organización"),
                                   QString::fromUtf8("Soy dueño de un negocio y quiero crear mi organización"),
                                   [this] { openCreateOrganization(); }));
    column->addWidget(onboarding::makeOptionCard(
        "JoinOrganizationOption", IconKind::Person, formpalette::Accent::Blue, "Soy Empleado",
        QString::fromUtf8("Trabajo para una organización existente"), [this] { openJoinOrganization(); }));
    column->addSpacing(8);
    auto* logoutButton = new QPushButton(QString::fromUtf8("Cerrar Sesión"));
    logoutButton->setObjectName("UserTypeLogoutButton");
    logoutButton->setFlat(true);
    logoutButton->setCursor(Qt::PointingHandCursor);
    connect(logoutButton, &QPushButton::clicked, this, [this] { logout(); });
    column->addWidget(logoutButton, 0, Qt::AlignHCenter);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // Lets the content grow to the viewport. Without it the column would keep its preferred size,
    // and the stretches at its top and bottom could not centre it in a tall window.
    scroll->setWidgetResizable(true);
    setLook(scroll, "clear");
    auto* scaffold = new ConstrainedScaffold(body);
    scroll->setWidget(scaffold);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);
}

void UserTypeSelectionPage::openCreateOrganization() { viewkit::Navigator::of(this)->push(new CreateOrganizationPage); }

// The join page takes the user by value, so this page keeps its own and the option can be chosen
// again later.
void UserTypeSelectionPage::openJoinOrganization() {
    viewkit::Navigator::of(this)->push(new JoinOrganizationPage(user_));
}

void UserTypeSelectionPage::logout() { viewkit::Scope::of(this).get<AuthCubit>().logout(); }
