/*
 * Shows the start page of a signed-in user and carries out the switch from one branch to another.
 * Construction only queues mount(), which finds the state holders, builds the widgets, starts the
 * listeners and loads the allowed branches. A choice in the selector runs onBranchChanged, then
 * switchBranch: question, membership check, cart, session, reload of the branch's data. switching_
 * keeps a second switch out and disables the selector meanwhile. The selector is rebuilt from
 * allowedBranches_, switching_ and the session rather than edited, and coroutines hold a QPointer
 * because the page may be destroyed while they wait.
 */
#include "features/organization/presentation/pages/dashboard_page.h"

#include "common/app_scope.h"
#include "common/form_palette.h"
#include "components/choice_combo_box.h"
#include "components/confirm_dialog.h"
#include "components/flow_layout.h"
#include "components/label.h"
#include "components/my_drawer.h"
#include "components/painted_icon.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/pages/pos_page.h"
#include "platform/log.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/navigator.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace fp = formpalette;
using corvane::log::console;

namespace {

constexpr const char* kTag = "[TEMP_BRANCH_SWITCH] ";

std::string orNull(const std::optional<std::string>& v) { return v ? *v : std::string("null"); }
std::string flag(bool b) { return b ? "true" : "false"; }

// Falls back to "Usuario" when nobody is signed in, so the title and the greeting never end in a
// bare comma or dash.
QString displayName(const AuthCubit& auth) {
    const auto& user = auth.currentUser();
    return user ? QString::fromStdString(user->name) : QStringLiteral("Usuario");
}

// A quick-access card, 280 by 160: gold icon and bright texts when enabled, grey and dimmed otherwise.
class DashboardCard : public QAbstractButton {
public:
    // An empty action is what makes a card disabled. The Qt button itself stays enabled, so a
    // click still arrives and must be tested before the call.
    DashboardCard(QString title, QString subtitle, IconKind icon, std::function<void()> action)
        : title_(std::move(title)), subtitle_(std::move(subtitle)), icon_(icon), action_(std::move(action)) {
        setFixedSize(280, 160);
        // Asks for a repaint when the pointer enters or leaves; the gold border in paintEvent
        // depends on underMouse().
        setAttribute(Qt::WA_Hover);
        setCursor(action_ ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
        connect(this, &QAbstractButton::clicked, this, [this] {
            if (action_) action_();
        });
    }
    bool enabledCard() const { return static_cast<bool>(action_); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const bool on = enabledCard();
        p.setPen(QPen(on && underMouse() ? fp::kGold : QColor(255, 255, 255, 35), 1.5));
        p.setBrush(on ? fp::kSurface : fp::kGroundLow);
        // The frame is drawn one pixel inside the widget: half of the 1.5 pen reaches 0.75
        // outwards, which still fits and is not cut off.
        p.drawRoundedRect(QRectF(rect()).adjusted(1, 1, -1, -1), 16, 16);
        PaintedIcon::paint(p, QRectF(24, 24, 48, 48), icon_, on ? fp::kGold : fp::kSlate700);
        QFont f = font();
        f.setPixelSize(22);
        f.setBold(true);
        p.setFont(f);
        p.setPen(on ? Qt::white : QColor(255, 255, 255, 90));
        // Title and subtitle share the left edge of the icon at 24. The rows run from 86 to 116
        // and from 116 to 140, which leaves 20 of the 160 pixels below.
        p.drawText(QRect(24, 86, width() - 48, 30), Qt::AlignLeft | Qt::AlignVCenter, title_);
        f.setPixelSize(14);
        f.setBold(false);
        p.setFont(f);
        p.setPen(on ? fp::kMuted : QColor(255, 255, 255, 70));
        p.drawText(QRect(24, 116, width() - 48, 24), Qt::AlignLeft | Qt::AlignVCenter, subtitle_);
    }

private:
    QString title_, subtitle_;
    IconKind icon_;
    std::function<void()> action_;
};

// The side menu over the page: a scrim that closes it on a tap, and the menu at the left.
class MenuOverlay : public QWidget {
public:
    // Covers the whole page as its child. The same close function goes to the menu and to the
    // scrim, so a menu entry and a tap beside the menu end the overlay in the same way.
    MenuOverlay(QWidget* page, std::function<void()> close) : QWidget(page), close_(std::move(close)) {
        setObjectName("DashboardMenuOverlay");
        setGeometry(page->rect());
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(0, 0, 0, 0);
        auto* drawer = new MyDrawer(close_, this);
        // Without this, a press that the menu does not handle would travel up to the overlay,
        // whose mousePressEvent closes it.
        drawer->setAttribute(Qt::WA_NoMousePropagation);
        row->addWidget(drawer);
        row->addStretch(1);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.fillRect(rect(), QColor(0, 0, 0, 130));
    }
    void mousePressEvent(QMouseEvent*) override {
        if (close_) close_();
    }

private:
    std::function<void()> close_;
};

}  // namespace

DashboardPage::DashboardPage(QWidget* parent) : QWidget(parent) {
    setObjectName("DashboardPage");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fp::kBackground);
    setPalette(pal);

    // Built once the page is in the tree, where the state holders are found.
    QMetaObject::invokeMethod(
        this, [this] { mount(); }, Qt::QueuedConnection);
}

// Builds the page once and in a fixed order: auth_ before the widgets that print the user's name,
// the widgets before the listeners that change them, and the branch load last, since it ends in a
// rebuild of the selector.
void DashboardPage::mount() {
    AppScope* found = AppScope::maybeOf(this);
    // Trees made by some tests hold only the session; the page then stays empty.
    if (mounted_ || !found || !found->knows<AuthCubit>() || !found->knows<BranchCubit>() ||
        !found->knows<OrganizationCubit>() || !found->knows<CartCubit>())
        return;
    // Set after the checks, so a page that found no state holders stays unmounted and openMenu
    // does nothing on it.
    mounted_ = true;
    AppScope& scope = *found;
    auth_ = &scope.get<AuthCubit>();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    auto* bar = new QWidget(this);
    bar->setObjectName("DashboardTitleBar");
    bar->setFixedHeight(60);
    bar->setAttribute(Qt::WA_StyledBackground);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(10, 0, 20, 0);
    barRow->setSpacing(8);
    auto* menuButton = new QToolButton(bar);
    menuButton->setObjectName("DashboardMenuButton");
    menuButton->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Menu, 26, Qt::white)));
    menuButton->setIconSize(QSize(26, 26));
    menuButton->setFixedSize(48, 48);
    menuButton->setAutoRaise(true);
    menuButton->setCursor(Qt::PointingHandCursor);
    connect(menuButton, &QToolButton::clicked, this, [this] { openMenu(); });
    barRow->addWidget(menuButton);
    title_ = components::label("Panel Principal - " + displayName(*auth_), nullptr, nullptr, "DashboardTitle");
    barRow->addWidget(title_, 1);
    col->addWidget(bar);

    auto* body = new QWidget(this);
    auto* bodyRow = new QHBoxLayout(body);
    bodyRow->setContentsMargins(0, 0, 0, 0);
    bodyRow->setSpacing(0);
    permanentMenu_ = new QWidget(body);
    permanentMenu_->setObjectName("DashboardPermanentMenu");
    auto* permanentRow = new QHBoxLayout(permanentMenu_);
    permanentRow->setContentsMargins(0, 0, 0, 0);
    permanentRow->setSpacing(0);
    // The permanent menu gets no close function, as there is no overlay to take away.
    permanentRow->addWidget(new MyDrawer(nullptr, permanentMenu_));
    auto* line = new QFrame(permanentMenu_);
    line->setFixedWidth(1);
    line->setObjectName("DashboardMenuRule");
    permanentRow->addWidget(line);
    // Resizes that came before mount() found no menu to show or hide, so the width is read again
    // here: 800 shows the permanent menu, 799 hides it.
    wide_ = width() >= 800;
    permanentMenu_->setVisible(wide_);
    bodyRow->addWidget(permanentMenu_);
    bodyRow->addWidget(buildContent(), 1);
    col->addWidget(body, 1);

    // A session change can bring another name and another current branch, so the two texts and the
    // selector follow together. title_ and welcome_ exist by now, because the content was built
    // above.
    viewkit::listen(this, *auth_, [this](const AuthState&) {
        const QString name = displayName(*auth_);
        title_->setText("Panel Principal - " + name);
        welcome_->setText("Bienvenido, " + name);
        rebuildSelector();
    });
    // Matters while allowedBranches_ is empty: the selector then shows the name of the live
    // branch, which arrives with a later snapshot.
    viewkit::listen(this, scope.get<BranchCubit>(), [this](const BranchState&) { rebuildSelector(); });

    console(std::string(kTag) + "Dashboard.initState -> start loading branches");
    (void)loadAllowedBranches();
}

// Builds the scrolling part and fills welcome_ and selectorHolder_ on the way. It reads auth_ and
// the scope, so it can run only from mount() or later.
QWidget* DashboardPage::buildContent() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("DashboardContent");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    setLook(scroll, "clear");
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(32, 28, 32, 28);
    col->setSpacing(18);

    auto* header = new QFrame(content);
    header->setObjectName("DashboardHeader");
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(22, 20, 22, 20);
    headerRow->setSpacing(18);
    auto* avatar = new QFrame(header);
    avatar->setObjectName("DashboardAvatar");
    avatar->setFixedSize(64, 64);
    auto* person = new PaintedIcon(IconKind::Person, 38, fp::kGold, avatar);
    // Centres the icon in the avatar by hand, since the frame has no layout: (64 - 38) / 2 = 13.
    person->move(13, 13);
    headerRow->addWidget(avatar, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(6);
    welcome_ = components::label("Bienvenido, " + displayName(*auth_), nullptr, nullptr, "DashboardWelcome");
    texts->addWidget(welcome_);
    // Listens for itself, apart from the page's own listeners. Until an organisation is loaded,
    // and after a failed fetch, the line is an empty label.
    texts->addWidget(new viewkit::BlocBuilder<OrganizationState>(
        AppScope::of(this).get<OrganizationCubit>(), [](const OrganizationState& s, QWidget*) -> QWidget* {
            const auto* loaded = std::get_if<OrganizationLoaded>(&s);
            return components::label(
                loaded ? "Organización: " + QString::fromStdString(loaded->organization.name) : QString(), nullptr,
                nullptr, "DashboardOrganization");
        }));
    // A lasting place for a changing content: rebuildSelector swaps the box inside it, and the
    // header around it is left alone.
    selectorHolder_ = new QWidget(header);
    selectorHolder_->setObjectName("DashboardBranchSelector");
    auto* selectorLayout = new QHBoxLayout(selectorHolder_);
    selectorLayout->setContentsMargins(0, 4, 0, 0);
    texts->addWidget(selectorHolder_);
    headerRow->addLayout(texts, 1);
    col->addWidget(header);

    col->addWidget(components::label("Accesos rápidos", nullptr, nullptr, "DashboardQuickAccess"));
    auto* cards = new QWidget(content);
    auto* flow = new FlowLayout(cards, 18, 18);
    flow->addWidget(card("DashboardCardKiosko", "Kiosko", "Próximamente", static_cast<int>(IconKind::Kiosk), false));
    flow->addWidget(card("DashboardCardPos", "POS", "Punto de venta", static_cast<int>(IconKind::PointOfSale), true));
    col->addWidget(cards);
    col->addStretch(1);

    auto* info = new QFrame(content);
    info->setObjectName("DashboardInfo");
    auto* infoRow = new QHBoxLayout(info);
    infoRow->setContentsMargins(16, 12, 16, 12);
    infoRow->addWidget(new PaintedIcon(IconKind::Info, 22, fp::kBlue, info));
    auto* infoText = components::label("Panel de control técnico - Acceso a funcionalidades principales del sistema",
                                       nullptr, nullptr, "DashboardInfoText");
    infoText->setWordWrap(true);
    infoRow->addWidget(infoText, 1);
    col->addWidget(info);

    scroll->setWidget(content);
    // The first fill, with no branches loaded yet; it needs selectorHolder_, which was set above.
    rebuildSelector();
    return scroll;
}

// The icon comes as the number of an IconKind and is cast back here. A disabled card is made by
// leaving the action empty, which DashboardCard turns into grey colours and a forbidden cursor.
QWidget* DashboardPage::card(const QString& name, const QString& title, const QString& subtitle, int icon,
                             bool enabled) {
    std::function<void()> action;
    if (enabled) {
        QPointer<DashboardPage> self(this);
        action = [self] {
            if (self) viewkit::Navigator::of(self)->push(new PosPage);
        };
    }
    auto* c = new DashboardCard(title, subtitle, static_cast<IconKind>(icon), std::move(action));
    c->setObjectName(name);
    return c;
}

// Replaces the whole selector by one made from the present state. Without allowed branches it is a
// plain label with the live branch's name; otherwise a combo box, with a ring beside it during a
// switch.
void DashboardPage::rebuildSelector() {
    if (!selectorHolder_) return;
    // The old box is handed over for disposal and not deleted on the spot: a choice with an empty
    // cart reaches this line from inside the old combo's own signal.
    if (selector_) viewkit::discardWidget(selector_);
    auto* box = new QWidget(selectorHolder_);
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(10);
    AppScope& scope = AppScope::of(this);
    const auto& user = auth_->currentUser();
    if (allowedBranches_.empty()) {
        const auto* loaded = std::get_if<BranchLoaded>(&scope.get<BranchCubit>().state());
        const QString name = loaded && !loaded->branches.empty()
                                 ? "Sucursal: " + QString::fromStdString(loaded->branches.front().name)
                                 : QStringLiteral("Sucursal: Sin sucursales asignadas");
        row->addWidget(components::label(name, nullptr, nullptr, "DashboardBranchLabel"));
    } else {
        row->addWidget(components::label("Sucursal:", "dashboardCaption", nullptr, {}));
        // Only a choice from the open list switches: no wheel notch or arrow key over the closed box.
        auto* combo = new components::ChoiceComboBox(box);
        combo->setObjectName("DashboardBranchCombo");
        combo->setMinimumSize(200, 42);  // 800 px with the side menu leaves the header no more
        combo->setMaximumWidth(360);
        // With branches "a" and "b" and the session on "b", the loop leaves 1 here. A session
        // without a branch, or with one that is not in the list, shows the first entry.
        int selected = 0;
        const std::string current = user && user->branchId ? *user->branchId : std::string();
        for (size_t i = 0; i < allowedBranches_.size(); ++i) {
            const QString name = QString::fromStdString(allowedBranches_[i].name);
            // The id travels as item data, so the choice is made by id: a shortened name or two
            // branches of the same name cannot lead to the wrong one.
            combo->addItem(QFontMetrics(combo->font()).elidedText(name, Qt::ElideRight, 300),
                           QString::fromStdString(allowedBranches_[i].id));
            if (allowedBranches_[i].id == current) selected = static_cast<int>(i);
        }
        combo->setCurrentIndex(selected);
        // While a switch runs the list cannot be opened; the rebuild at the end of switchBranch
        // makes it usable again.
        combo->setEnabled(!switching_);
        QPointer<DashboardPage> self(this);
        // activated comes from the user's choice and not from setCurrentIndex, so selecting an
        // entry in code, here or in showSessionBranch, starts no switch.
        connect(combo, &QComboBox::activated, this, [self, combo](int index) {
            if (!self) return;
            (void)self->onBranchChanged(combo->itemData(index).toString().toStdString());
        });
        row->addWidget(combo);
        if (switching_) {
            auto* ring = new viewkit::CircularProgressIndicator(box);
            ring->setObjectName("DashboardSwitchProgress");
            ring->setFixedSize(22, 22);
            row->addWidget(ring);
        }
    }
    row->addStretch(1);
    selector_ = box;
    selectorHolder_->layout()->addWidget(box);
    // A child added to a parent that is already visible stays hidden until it is shown.
    box->show();
}

void DashboardPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    wide_ = e->size().width() >= 800;
    // Null until mount() has run; resize events can arrive earlier.
    if (permanentMenu_) permanentMenu_->setVisible(wide_);
    // The overlay lies outside the page's layout, so its size has to be carried along by hand.
    if (overlay_) overlay_->setGeometry(rect());
}

// An open overlay makes a second click on the button do nothing, so menus do not pile up.
void DashboardPage::openMenu() {
    if (overlay_ || !mounted_) return;
    QPointer<DashboardPage> self(this);
    overlay_ = new MenuOverlay(this, [self] {
        if (self) self->closeMenu();
    });
    overlay_->setGeometry(rect());
    overlay_->show();
    overlay_->raise();
}

void DashboardPage::closeMenu() {
    if (!overlay_) return;
    QWidget* o = overlay_;
    // Forgotten before it is disposed of, so that openMenu can make a new one at once and
    // resizeEvent no longer touches the old. The call may come from the overlay's own mouse press,
    // which is why it is not deleted directly.
    overlay_ = nullptr;
    viewkit::discardWidget(o);
}

// Asks for the branches the employee belongs to, stores them for the selector and, when the
// session has no branch yet, switches to the first one. Organisation and employee ids are both
// needed; without either it ends with the list unchanged.
QCoro::Task<void> DashboardPage::loadAllowedBranches() {
    QPointer<DashboardPage> self(this);
    const auto& user = auth_->currentUser();
    // The user's values are copied before the wait: the session can change while the query runs,
    // and the reference above would then show other data.
    const std::string orgId = user ? user->orgId : std::string();
    const std::optional<std::string> employeeId = user ? user->employeerId : std::nullopt;
    const std::optional<std::string> current = user ? user->branchId : std::nullopt;
    console(std::string(kTag) + "_loadAllowedBranches orgId=" + (user ? orgId : "null") +
            " employeeId=" + orNull(employeeId) + " currentBranch=" + orNull(current));
    if (orgId.empty() || !employeeId || employeeId->empty()) {
        console(std::string(kTag) + "_loadAllowedBranches aborted: missing org/employee");
        co_return;
    }
    BranchCubit& branches = AppScope::of(this).get<BranchCubit>();
    std::vector<Branch> allowed;
    try {
        const std::string employee = *employeeId;
        allowed = co_await branches.fetchAllowedBranchesForUser(employee, orgId);
    } catch (const std::exception& e) {
        // Not shown to the cashier: the list stays as it was.
        console(std::string("Uncaught error: ") + e.what());
        co_return;
    }
    // The member list and the selector belong to the page, so nothing below may run after it is
    // gone.
    if (!self) co_return;
    std::string ids, names;
    for (const auto& b : allowed) {
        ids += (ids.empty() ? "" : ",") + b.id;
        names += (names.empty() ? "" : "|") + b.name;
    }
    console(std::string(kTag) + "allowed branches loaded count=" + std::to_string(allowed.size()) + " ids=" + ids +
            " names=" + names);
    allowedBranches_ = std::move(allowed);
    rebuildSelector();
    // The session is read again, because a branch may have been set during the query; the value
    // logged at the start could start an unwanted switch.
    const auto& now = auth_->currentUser();
    const std::optional<std::string> currentNow = now ? now->branchId : std::nullopt;
    console(std::string(kTag) + "currentBranch after load=" + orNull(currentNow) +
            " firstAllowed=" + (allowedBranches_.empty() ? std::string("none") : allowedBranches_.front().id));
    if ((!currentNow || currentNow->empty()) && !allowedBranches_.empty()) {
        console(std::string(kTag) + "current branch empty, auto-selecting first allowed branch");
        const std::string first = allowedBranches_.front().id;
        // Runs without a question, as there is no branch to leave. switchBranch reports its own
        // failure to the user.
        co_await switchBranch(first, false);
    }
}

// The entry point for a choice made by the user, in contrast to the automatic one: a cart with
// lines in it is asked about first.
QCoro::Task<void> DashboardPage::onBranchChanged(std::string branchId) {
    if (branchId.empty()) co_return;
    QPointer<DashboardPage> self(this);
    console(std::string(kTag) + "_onBranchChanged selected=" + branchId);
    co_await switchBranch(branchId, true);
    // A refused, cancelled or ignored choice leaves the session where it was: so does the selector, and
    // choosing the session's branch again stays a no-op rather than a switch to nowhere.
    if (self) showSessionBranch();
}

// Moves the visible choice back to the session's branch without a rebuild. It looks the combo up
// by name inside the current box, because the one that sent the signal may have been replaced
// during the switch.
void DashboardPage::showSessionBranch() {
    auto* combo = selector_ ? selector_->findChild<QComboBox*>("DashboardBranchCombo") : nullptr;
    if (!combo) return;
    const auto& user = auth_->currentUser();
    const QString current = user && user->branchId ? QString::fromStdString(*user->branchId) : QString();
    const int index = combo->findData(current);
    // A branch that is not in the list gives -1, which would leave the box blank; the first entry
    // is shown instead, as in rebuildSelector.
    combo->setCurrentIndex(index >= 0 ? index : 0);
}

// The whole switch in order: ignore, ask, check the membership, empty the cart, move the session,
// reload. A failure up to the session step is reported as a failed switch; one in the reload is
// reported apart, because the session has already moved.
QCoro::Task<void> DashboardPage::switchBranch(std::string branchId, bool requireConfirm) {
    QPointer<DashboardPage> self(this);
    AppScope& scope = AppScope::of(this);
    CartCubit& cart = scope.get<CartCubit>();
    BranchCubit& branches = scope.get<BranchCubit>();
    const auto& user = auth_->currentUser();
    // Copied, so that the comparison and the log do not depend on a session that changes later.
    const std::optional<std::string> from = user ? user->branchId : std::nullopt;
    console(std::string(kTag) + "_switchBranch start from=" + orNull(from) + " to=" + branchId +
            " requireConfirm=" + flag(requireConfirm) + " inProgress=" + flag(switching_));
    // Also stops the case where the user picks the branch that is already active: no question, no
    // cleared cart and no reload.
    if (switching_ || branchId.empty() || (from && *from == branchId)) {
        console(std::string(kTag) + "_switchBranch ignored (same/empty/in-progress)");
        co_return;
    }
    // Counted for the question alone; the cart is looked at again before it is cleared, since it
    // may have changed by then.
    const size_t lines = cart.state().items.size();
    console(std::string(kTag) + "cart items before switch=" + std::to_string(lines));
    if (requireConfirm && lines > 0) {
        // Arguments built first: GCC 12 mishandles temporaries made inside a co_await expression.
        const QString title = "Cambiar sucursal";
        const QString question = "¿Deseas cambiar de sucursal? Los productos en el carrito se desestimarán.";
        const QString cancel = "Cancelar", accept = "Cambiar";
        const bool yes = co_await askConfirmation(this, title, question, cancel, accept, fp::kGoldDeep);
        if (!self) co_return;
        console(std::string(kTag) + "confirmation result=" + flag(yes));
        if (!yes) co_return;
        if (switching_) co_return;  // another switch started while the question was open
    }
    // Read after the question, because the user may have signed out or changed while it was open.
    const auto& again = auth_->currentUser();
    const std::optional<std::string> employeeId = again ? again->employeerId : std::nullopt;
    console(std::string(kTag) + "employeeId for switch=" + orNull(employeeId));
    if (!employeeId || employeeId->empty()) co_return;

    // From here to the reset below, other calls are ignored. The early returns in between are
    // taken only when the page is gone, so they cannot leave a living page locked.
    switching_ = true;
    rebuildSelector();
    std::string failure;
    std::string notReloaded;
    try {
        const std::string employee = *employeeId;
        // The membership is checked before anything is changed: without one the cart and the
        // session stay as they were.
        std::optional<cloud::Map> membership = co_await branches.fetchMembershipForBranch(branchId, employee);
        if (!self) co_return;
        console(std::string(kTag) + "membership lookup for branch=" + branchId +
                " found=" + flag(membership.has_value()) +
                " id=" + (membership ? membership->get("id").toDisplayString() : "null") +
                " branch=" + (membership ? membership->get("branchId").toDisplayString() : "null") +
                " roles=" + (membership ? membership->get("roles").toDisplayString() : "null"));
        if (!membership) throw BranchStateError("No tienes una membresía asignada para esta sucursal.");
        // After a user's choice an empty cart is left alone, while three lines are cleared. The
        // automatic choice passes requireConfirm as false and clears in both cases.
        if (!cart.state().items.empty() || !requireConfirm) {
            console(std::string(kTag) + "clearing cart before switching branch");
            cart.clearCart();
        }
        const bool switched = co_await auth_->setCurrentBranch(branchId);
        if (!self) co_return;
        const auto& after = auth_->currentUser();
        console(std::string(kTag) + "setCurrentBranch result switched=" + flag(switched) +
                " auth.currentBranch=" + orNull(after ? after->branchId : std::nullopt));
        // The result alone is not enough: the session must also still have a user and that user
        // must stand on the requested branch.
        if (!switched || !after || after->branchId != branchId)
            throw BranchStateError("No se pudo cambiar la sucursal activa.");
        // Load failures come back as a text and not as an exception, so they do not turn a
        // completed switch into a failed one.
        notReloaded = co_await reloadBranchScopedData(branchId);
        if (!self) co_return;
        console(std::string(kTag) + "_switchBranch completed successfully to=" + branchId);
    } catch (const BranchStateError& e) {
        // Must stand before the general handler, which would also catch this type and lose the
        // "Bad state: " prefix of textForm().
        failure = e.textForm();
    } catch (const std::exception& e) {
        failure = e.what();
        // An empty text means success further down, so an exception without a message gets a word
        // of its own.
        if (failure.empty()) failure = "error";
    }
    if (!self) co_return;
    if (!failure.empty()) {
        console(std::string(kTag) + "_switchBranch ERROR: " + failure);
        viewkit::showSnackBar(this, {.message = "No se pudo cambiar de sucursal: " + QString::fromStdString(failure),
                                     .kind = viewkit::Notice::Error,
                                     .objectName = "DashboardSwitchNotice"});
    }
    // Reached after success and failure alike. The flag falls before the rebuild, which reads it
    // to enable the combo and drop the ring.
    switching_ = false;
    const auto& last = auth_->currentUser();
    console(std::string(kTag) +
            "_switchBranch finally inProgress->false current=" + orNull(last ? last->branchId : std::nullopt));
    rebuildSelector();
    // Shown last and only after a successful switch, so the user gets one notice: either the
    // switch failed or its data did.
    if (failure.empty() && !notReloaded.empty()) showReloadFailure(branchId, notReloaded);
}

// Reloads what depends on the branch, one step after another, and goes on after a reported failure
// so that the rest still loads. The result names the failed parts; an empty text means none was
// recorded.
QCoro::Task<std::string> DashboardPage::reloadBranchScopedData(std::string branchId) {
    // The page may go while this waits: everything the steps need is taken now (the state holders live in
    // the scope, longer than the page), and nothing of the page is touched after the first wait.
    AppScope& scope = AppScope::of(this);
    AuthCubit* const auth = &scope.get<AuthCubit>();
    console(std::string(kTag) + "_reloadBranchScopedData start branchId=" + branchId);
    auto& branches = scope.get<BranchCubit>();
    auto& inventory = scope.get<BranchInventoryCubit>();
    auto& categories = scope.get<CategoryCubit>();
    auto& registers = scope.get<CajaCubit>();
    std::vector<std::string> failed;
    try {
        // Completes when the subscription is placed, not when the branch is there; the document
        // comes later through the listener, and the page's selector follows that state.
        co_await branches.fetchBranchById(branchId);
    } catch (const std::exception& e) {
        failed.push_back("sucursal");
        console(std::string(kTag) + "BranchCubit.fetchBranchById failed: " + e.what());
    }
    console(std::string(kTag) + "BranchCubit.fetchBranchById done branchId=" + branchId);
    co_await inventory.fetchBranchInventory(branchId);
    console(std::string(kTag) + "BranchInventoryCubit.fetchBranchInventory done branchId=" + branchId);
    // This state holder reports a failed load through its state, so the state is tested after the
    // wait; the category and register steps do the same.
    if (inventory.is<BranchInventoryError>()) failed.push_back("inventario");
    co_await categories.fetchCategoriesByBranchId(branchId);
    console(std::string(kTag) + "CategoryCubit.fetchCategoriesByBranchId done branchId=" + branchId);
    if (categories.is<CategoryError>()) failed.push_back("categorías");
    // The cash register is preferred and the debit one is used when there is none. Both are asked
    // for after the earlier waits, so they reflect the session at this point.
    std::optional<std::string> caja = auth->activeCash();
    if (!caja || caja->empty()) caja = auth->activeDebit();
    console(std::string(kTag) + "active caja for reload=" + orNull(caja));
    // A session without either register skips this step, which does not count as a failure.
    if (caja && !caja->empty()) {
        const std::string cajaId = *caja;
        co_await registers.fetchCajasByCajaId(cajaId);
        console(std::string(kTag) + "CajaCubit.fetchCajasByCajaId done cajaId=" + cajaId);
        if (registers.is<CajaError>()) failed.push_back("caja");
    }
    console(std::string(kTag) + "_reloadBranchScopedData completed branchId=" + branchId);
    std::string what;
    // Joins the names for the notice: "inventario" and "caja" become "inventario, caja".
    for (const auto& f : failed) what += (what.empty() ? "" : ", ") + f;
    co_return what;
}

// Offers a retry that repeats the whole reload for the same branch, not just the parts named in
// the notice. Each retry that still fails shows a new notice with the parts that failed this time.
void DashboardPage::showReloadFailure(const std::string& branchId, const std::string& what) {
    // The session has moved to the new branch; only its data could not be read again.
    QPointer<DashboardPage> self(this);
    viewkit::showSnackBar(this, {.message = "Sucursal cambiada, pero no se pudieron recargar sus datos (" +
                                            QString::fromStdString(what) + ").",
                                 .kind = viewkit::Notice::Warning,
                                 .duration = std::chrono::seconds(8),
                                 .actionLabel = "Reintentar",
                                 .onAction =
                                     [self, branchId] {
                                         // The notice may outlive the page, so the button does
                                         // nothing once the page is gone.
                                         if (!self) return;
                                         // Page and id go in as parameters and not as captures: a
                                         // coroutine copies its parameters into its own frame,
                                         // while the captures would die with this temporary lambda
                                         // at the first wait.
                                         [](QPointer<DashboardPage> page, std::string id) -> QCoro::Task<void> {
                                             const std::string still = co_await page->reloadBranchScopedData(id);
                                             // The page is tested again, because the reload goes
                                             // on without it and may end after it has closed.
                                             if (page && !still.empty()) page->showReloadFailure(id, still);
                                         }(self, branchId);
                                     },
                                 .objectName = "DashboardReloadNotice"});
}
