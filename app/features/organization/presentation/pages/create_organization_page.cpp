/*
 * Shows the form for a new organisation, writes the document and then gives its id to the session.
 * The constructor builds a stack of form and progress ring and starts listening to the session.
 * createOrganization switches to the ring, awaits the write, awaits the session's update and
 * switches back. The page is not closed by that method: it is popped by the listener when the
 * session reports Authenticated, which can happen while createOrganization is still waiting.
 */
#include "features/organization/presentation/pages/create_organization_page.h"

#include "common/form_palette.h"
#include "components/form_text.h"
#include "components/my_text_field.h"
#include "components/painted_icon.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/organization/data/organization_writer.h"
#include "features/organization/presentation/pages/auth_state_name.h"
#include "features/organization/presentation/pages/onboarding_widgets.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "responsive/constrained_scaffold.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/navigator.h"
#include "viewkit/progress.h"
#include "viewkit/scope.h"
#include "viewkit/snack_bar.h"

#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

CreateOrganizationPage::CreateOrganizationPage(QWidget* parent) : QWidget(parent) {
    setObjectName("CreateOrganizationPage");
    onboarding::styleLightPage(this, formpalette::Accent::Amber);

    auto* topBar = new QWidget;
    topBar->setObjectName("CreateOrganizationTopBar");
    topBar->setAttribute(Qt::WA_StyledBackground, true);
    auto* barRow = new QHBoxLayout(topBar);
    barRow->setContentsMargins(20, 14, 20, 14);
    auto* title = components::makeText(QString::fromUtf8("Crear tu Organización"), 20, true, formpalette::kTextDark,
                                       "CreateOrganizationTitle");
    barRow->addWidget(title);

    auto* form = new QWidget;
    form->setObjectName("CreateOrganizationForm");
    auto* column = new QVBoxLayout(form);
    column->setContentsMargins(0, 28, 0, 28);
    column->setSpacing(14);
    column->addWidget(new PaintedIcon(IconKind::Business, 88, formpalette::kAmber), 0, Qt::AlignHCenter);
    column->addWidget(
        components::makeText(QString::fromUtf8("¡Bienvenido a Corvane!"), 24, true, formpalette::kTextDark));
    column->addWidget(components::makeText(QString::fromUtf8("Para comenzar, necesitas crear tu organización"), 15,
                                           false, formpalette::kMutedDark));
    column->addSpacing(8);
    name_ = new MyTextField(QString::fromUtf8("Nombre de la organización"), false,
                            QString::fromUtf8("Nombre de la organización *"));
    name_->setObjectName("OrganizationNameField");
    description_ =
        new MyTextField(QString::fromUtf8("Descripción (opcional)"), false, QString::fromUtf8("Descripción"));
    description_->setObjectName("OrganizationDescriptionField");
    contactEmail_ = new MyTextField("Email de contacto", false, "Email de contacto");
    contactEmail_->setObjectName("OrganizationEmailField");
    for (MyTextField* f : {name_, description_, contactEmail_}) {
        f->setLightTone(true);
        column->addWidget(f);
    }
    column->addSpacing(6);
    auto* create = new QPushButton(QString::fromUtf8("Crear Organización"));
    create->setObjectName("CreateOrganizationButton");
    create->setCursor(Qt::PointingHandCursor);
    create->setMinimumHeight(50);
    create->setAutoDefault(false);
    connect(create, &QPushButton::clicked, this, [this] { createOrganization(); });
    column->addWidget(create);
    column->addStretch(1);

    auto* scroll = new QScrollArea;
    scroll->setFrameShape(QFrame::NoFrame);
    // The form follows the width of the scroll area, and the stretch at its end keeps spare height
    // below the button.
    scroll->setWidgetResizable(true);
    setLook(scroll, "clear");
    scroll->setWidget(form);

    auto* busy = new QWidget;
    busy->setObjectName("CreateOrganizationProgress");
    auto* busyLayout = new QVBoxLayout(busy);
    busyLayout->addWidget(new viewkit::CircularProgressIndicator(44, formpalette::kAmber), 0, Qt::AlignCenter);

    auto* body = new QWidget;
    // Index 0 is the form and index 1 the ring; setCreating relies on this order. The fields stay
    // alive behind the ring, so a failed attempt comes back with the typed texts.
    stack_ = new QStackedLayout(body);
    stack_->addWidget(scroll);
    stack_->addWidget(busy);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new ConstrainedScaffold(body, topBar));

    // While open, the page follows the session: once the user is authenticated it closes itself.
    auto& auth = viewkit::Scope::of(this).get<AuthCubit>();
    viewkit::listen(this, auth, [this](const AuthState& state) {
        corvane::log::console("🟡 CreateOrganizationPage - Estado detectado: " + authStateName(state));
        if (!std::holds_alternative<Authenticated>(state)) return;
        corvane::log::console("🟡 Estado cambió a Authenticated, haciendo Navigator.pop()");
        auto* nav = viewkit::Navigator::of(this);
        // Pops only while this page is on top and another lies below it; without the test a page
        // opened over this one would be closed in its place.
        if (nav && nav->canPop() && nav->top() == this) nav->pop();
    });
}

// Keeps the flag behind isCreating() and the visible layer in step, so both change here and
// nowhere else in the class.
void CreateOrganizationPage::setCreating(bool creating) {
    creating_ = creating;
    stack_->setCurrentIndex(creating ? 1 : 0);
}

QCoro::Task<void> CreateOrganizationPage::createOrganization() {
    const QString name = name_->text();
    // Checked before the page turns busy, so a refusal has nothing to undo. The other two fields
    // may be empty.
    if (name.isEmpty()) {
        viewkit::showSnackBar(this, {.message = QString::fromUtf8("El nombre de la organización es requerido")});
        co_return;
    }
    // Needed after both waits: the page can go during the write, or close itself while updateOrgId
    // changes the session.
    QPointer<CreateOrganizationPage> self(this);
    AuthCubit& auth = viewkit::Scope::of(this).get<AuthCubit>();
    setCreating(true);

    Organization organization;
    // A clock at 1700000000000 gives the id "1700000000000". The writer refuses an id that exists,
    // so a second creation in the same millisecond ends as an error instead of replacing the
    // first.
    organization.id = std::to_string(corvane::Clock::nowMillis());
    organization.name = name.toStdString();
    organization.description = description_->text().toStdString();
    organization.logoUrl = "";
    organization.dollarPrice = Organization::kDefaultDollarPrice;
    // The contact e-mail is asked for only; it is stored nowhere.

    std::string failure;
    // Success has its own flag, because an exception with an empty text would leave the failure
    // text looking like success.
    bool written = false;
    try {
        // The organisation is passed as a copy; this one must stay whole, since its id is used
        // again after the write.
        co_await createOrganizationDocument(organization);
        written = true;
    } catch (const std::exception& e) {
        failure = e.what();
    }

    // The document comes before the user's id that points to it: after a failed write the user
    // keeps the organisation id held until then.
    if (written && self) {
        // The session reports its own failures; the notice follows every completed write.
        co_await auth.updateOrgId(organization.id);
        if (self) viewkit::showSnackBar(self, {.message = QString::fromUtf8("Organización creada exitosamente")});
    } else if (!written && self) {
        viewkit::showSnackBar(
            self, {.message = QString::fromUtf8("Error al crear organización: ") + QString::fromStdString(failure)});
    }
    // Success and failure both lead back to the form; when the page is gone there is no stack left
    // to switch.
    if (self) self->setCreating(false);
}
