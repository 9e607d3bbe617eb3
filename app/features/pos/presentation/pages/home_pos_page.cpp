#include "features/pos/presentation/pages/home_pos_page.h"

#include "app/app_scope.h"
#include "cloud/connection_events.h"
#include "common/form_palette.h"
#include "components/message_dialog.h"
#include "components/painted_icon.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/contacts/presentation/pages/select_contact_page.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/pages/home_pos_left_panel.h"
#include "features/pos/presentation/pages/home_pos_right_panel.h"
#include "features/pos/presentation/pages/home_pos_slots.h"
#include "features/pos/presentation/pages/pos_sections.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "features/pos/presentation/widgets/pos_header.h"
#include "features/pos/presentation/widgets/register_open_watch.h"
#include "features/pos/services/terminal_context.h"
#include "features/pos/services/ticket_printing.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/dialog.h"
#include "viewkit/frame.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

namespace fp = formpalette;

namespace {

const AppUser* userOf(AuthCubit* auth) {
    const auto& u = auth->currentUser();
    return u ? &*u : nullptr;
}

}  // namespace

// ---- construction ----------------------------------------------------------------------------------------

HomePosPage::HomePosPage(QWidget* parent) : QWidget(parent) {
    setObjectName("HomePosPage");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fp::kBackground);
    setPalette(pal);
    authCubit_ = &AppScope::of(this).get<AuthCubit>();
    editor_ = std::make_unique<OptionEditor>(
        [this](std::string id) { return AppScope::of(this).get<CatalogCubit>().fetchProductRecipe(std::move(id)); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    left_ =
        new HomePosLeftPanel(*this,
                             {.makeScanner = [this](const std::string& orgId) { return buildScannerSlot(orgId); },
                              .registerShown = [this](const std::optional<Caja>& reg) { maybeAlertCashLimit(reg); }},
                             this);
    left_->rebuildHeader();
    left_->rebuildScannerSlot();
    left_->rebuildCustomerBar();
    left_->rebuildSummary();
    row->addWidget(left_, 5);
    row->addStretch(1);
    right_ = new HomePosRightPanel(*this,
                                   {.makeProductArea = [this] { return buildProductArea(); },
                                    .actions = [this] { return actionOptions(); },
                                    .catalogShown =
                                        [this] {
                                            updateActionBar();
                                            followCheckoutBusy();
                                        }},
                                   this);
    right_->rebuildBranchBar();
    right_->rebuildBranchArea();
    row->addWidget(right_, 15);

    refresh_ = new QToolButton(this);
    refresh_->setObjectName("HomePosRefresh");
    refresh_->setToolTip("Actualizar datos");
    refresh_->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Refresh, 22, Qt::white)));
    refresh_->setIconSize(QSize(22, 22));
    refresh_->setFixedSize(44, 44);
    refresh_->setCursor(Qt::PointingHandCursor);
    connect(refresh_, &QToolButton::clicked, this, [this] { refreshData(); });
    refresh_->raise();

    listenToStateHolders();
    watchRegisters();
    connect(&cloud::ConnectionEvents::instance(), &cloud::ConnectionEvents::restored, this,
            [this] { reloadAfterReconnect(); });
    start();
}

HomePosPage::~HomePosPage() = default;

void HomePosPage::loadSalesData(const std::string& branchId, const std::string& registerId, const std::string& orgId) {
    AppScope& scope = AppScope::of(this);
    (void)scope.get<BranchCubit>().fetchBranchById(branchId);
    (void)scope.get<BranchInventoryCubit>().fetchBranchInventory(branchId);
    corvane::log::console("🔵 Cargando categorías para branchId: " + branchId);
    (void)scope.get<CategoryCubit>().fetchCategoriesByBranchId(branchId);
    (void)scope.get<CatalogCubit>().fetchProductsByOrgId(orgId);
    (void)scope.get<OrganizationCubit>().fetchMyOrganization(orgId);
    (void)scope.get<CajaCubit>().fetchCajasByCajaId(registerId);
    (void)scope.get<ContactCubit>().fetchContactsByOrgId(orgId);
}

void HomePosPage::reloadAfterReconnect() {
    // What start() loaded is loaded again: the loads made while the cloud was away failed.
    const AppUser* user = userOf(authCubit_);
    if (!user || !user->branchId || user->branchId->empty()) return;
    std::optional<std::string> registerId = authCubit_->activeCash();
    if (!registerId || registerId->empty()) registerId = authCubit_->activeDebit();
    if (!registerId || registerId->empty()) return;
    corvane::log::console("🔄 La nube volvió: cargando de nuevo los datos de la venta");
    loadSalesData(*user->branchId, *registerId, user->orgId);
}

void HomePosPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    refresh_->move(width() - 24 - refresh_->width(), 16);
    refresh_->raise();
    if (left_) left_->setWide(PosHeader::wideScreen(window()->width()));
}

void HomePosPage::start() {
    const AppUser* user = userOf(authCubit_);
    const std::optional<std::string> branchId = user ? user->branchId : std::nullopt;
    std::optional<std::string> registerId = authCubit_->activeCash();
    if (!registerId || registerId->empty()) registerId = authCubit_->activeDebit();
    if (branchId && !branchId->empty() && registerId && !registerId->empty()) {
        loadSalesData(*branchId, *registerId, user->orgId);
        return;
    }
    auto shown = [](const std::optional<std::string>& id) {
        return id ? QString::fromStdString(*id) : QStringLiteral("null");
    };
    const QString notice =
        QStringList{"❌ Error: No tienes sucursal o caja asignada.", "BranchId: " + shown(branchId),
                    "CajaId: " + shown(registerId), "Contacta al administrador para que te asigne una sucursal y caja."}
            .join("\n");
    viewkit::addPostFrameCallback(this, [this, notice] {
        viewkit::showSnackBar(this, {.message = notice,
                                     .kind = viewkit::Notice::Error,
                                     .duration = std::chrono::seconds(5),
                                     .objectName = "HomePosConfigurationNotice"});
    });
}

void HomePosPage::listenToStateHolders() {
    AppScope& scope = AppScope::of(this);
    auto& organizations = scope.get<OrganizationCubit>();
    auto& registers = scope.get<CajaCubit>();
    auto& branches = scope.get<BranchCubit>();
    auto& cart = scope.get<CartCubit>();

    viewkit::listen(this, organizations, [this](const OrganizationState& s) {
        if (const auto* loaded = std::get_if<OrganizationLoaded>(&s))
            (void)preloadOrganizationLogo(loaded->organization.logoUrl);
        left_->rebuildSummary();
    });
    viewkit::listen(this, registers, [this](const CajaState& s) {
        const AppUser* user = userOf(authCubit_);
        if (const auto* loaded = std::get_if<CajaLoaded>(&s);
            loaded && user && user->cajaId && !takeawayDefaultApplied_) {
            isTakeaway_ = salesrules::takeawayDefault(loaded->cajas, user->cajaId);
            takeawayDefaultApplied_ = true;
            updateActionBar();
        }
        left_->rebuildHeader();
    });
    viewkit::listen(this, branches, [this, &cart](const BranchState& s) {
        if (const auto* loaded = std::get_if<BranchLoaded>(&s);
            loaded && !loaded->branches.empty() && loaded->branches.front().isOpen != true) {
            // A branch closed from another terminal empties this terminal's sale too. This terminal's own
            // close shows at once but empties the sale only once it has been written (a failed close
            // keeps the cart).
            if (!branchWritePending_) {
                if (!cart.state().items.empty()) cart.clearCart();
                if (!editor_->isIdle() || editor_->isEditing()) resetCartItemEditor();
            }
        }
        left_->rebuildHeader();
        right_->rebuildBranchBar();
        right_->rebuildBranchArea();
        left_->rebuildScannerSlot();
    });
    viewkit::listen(this, cart, [this](const CartState&) { left_->rebuildSummary(); });
    viewkit::listen(this, *authCubit_, [this](const AuthState&) {
        watchRegisters();
        left_->rebuildHeader();
    });
}

// ---- the two columns ------------------------------------------------------------------------------------

void HomePosPage::maybeAlertCashLimit(const std::optional<Caja>& reg) {
    if (cashLimitAlertShown_ || !reg ||
        !salesrules::aboveCashLimit(*reg, TerminalContext::of(this).dollarPriceOrDefault()))
        return;
    cashLimitAlertShown_ = true;  // set before the dialog is scheduled: later rebuilds see it
    QPointer<HomePosPage> self(this);
    viewkit::addPostFrameCallback(this, [self] {
        if (!self) return;
        (void)components::showMessage(self,
                                      {.name = "CashLimitAlert",
                                       .title = "¡Atención!",
                                       .text = "Sonrie, llama a tu supervisor",
                                       .buttons = {{.text = "OK", .name = "CashLimitAlertOk", .minimum = {100, 44}}},
                                       .titleLook = "posAlertTitle",
                                       .titleName = "CashLimitAlertTitle",
                                       .textLook = "posAlertText",
                                       .textName = "CashLimitAlertText",
                                       .minWidth = 360,
                                       .margins = {24, 22, 24, 18},
                                       .spacing = 14});
    });
}

bool HomePosPage::branchOpen() const {
    const auto* loaded = std::get_if<BranchLoaded>(&AppScope::of(this).get<BranchCubit>().state());
    return loaded && !loaded->branches.empty() && loaded->branches.front().isOpen == true;
}

std::vector<ActionButtonOptions> HomePosPage::actionOptions() {
    QPointer<HomePosPage> self(this);
    return {
        {.icon = IconKind::Dinner, .label = "Enviar Orden", .onPressed = sendOrderAction()},
        {.icon = IconKind::Money, .label = "Pagar", .onPressed = payAction()},
        {.icon = IconKind::Lock,
         .label = "Caja",
         .onPressed =
             [self] {
                 if (self) (void)self->openRegisterPanel();
             },
         .inactiveColor = fp::kDarkGoldenrod,
         .activeColor = fp::kGoldBright,
         .inactiveTextColor = QColor(Qt::black),
         .activeTextColor = QColor(Qt::black)},
        {.icon = IconKind::Delivery,
         .label = "Para Llevar",
         .onPressed =
             [self] {
                 if (self) self->toggleTakeaway();
             }},
        {.icon = IconKind::PersonAdd,
         .label = "Cliente",
         .onPressed =
             [self] {
                 if (self) (void)self->chooseCustomer();
             }},
        {.icon = IconKind::Add, .label = addButtonLabel(), .onPressed = addToCartAction()},
    };
}

ActionButton* HomePosPage::actionButton(const QString& label) const {
    return right_ ? right_->actionButton(label) : nullptr;
}

QWidget* HomePosPage::productArea() const { return right_ ? right_->productArea() : nullptr; }

void HomePosPage::rebuildCart() {
    if (left_) left_->refreshCart();
}

void HomePosPage::updateActionBar() {
    if (!right_ || !right_->hasActions()) return;
    const bool payOpen = payWatch_ && payWatch_->isOpen().value_or(false);
    const bool cajaOpen = cajaWatch_ && cajaWatch_->isOpen().value_or(false);
    const auto& cash = authCubit_->activeCash();
    if (auto* send = actionButton("Enviar Orden")) send->setLocked(!sendOrderAction());
    if (auto* pay = actionButton("Pagar")) {
        const bool ready = cash && !cash->empty() && payOpen;
        pay->setLocked(!ready || !payAction());
        pay->setToolTip(ready ? "Cobrar venta" : "Abre la caja para habilitar pagos en efectivo");
    }
    if (auto* caja = actionButton("Caja")) {
        caja->setActive(cajaOpen);
        caja->setIcon(cajaOpen ? IconKind::LockOpen : IconKind::Lock);
    }
    if (auto* takeaway = actionButton("Para Llevar")) takeaway->setActive(isTakeaway_);
    refreshAddButton();
}

void HomePosPage::watchRegisters() {
    const std::string payId = authCubit_->activeCash().value_or("");
    const AppUser* user = userOf(authCubit_);
    const std::string cajaId =
        salesrules::chargeRegisterId(authCubit_->activeCash(), user ? user->cajaId : std::nullopt);
    if (payWatch_ && payWatch_->registerId() == payId && cajaWatch_ && cajaWatch_->registerId() == cajaId) return;
    delete payWatch_;
    if (cajaWatch_ != payWatch_) delete cajaWatch_;
    payWatch_ = new RegisterOpenWatch(payId, AppScope::of(this).get<CajasRepo>(), this);
    connect(payWatch_, &RegisterOpenWatch::changed, this, [this] { updateActionBar(); });
    if (cajaId == payId) {
        cajaWatch_ = payWatch_;  // one subscription serves both buttons
    } else {
        cajaWatch_ = new RegisterOpenWatch(cajaId, AppScope::of(this).get<CajasRepo>(), this);
        connect(cajaWatch_, &RegisterOpenWatch::changed, this, [this] { updateActionBar(); });
    }
}

// ---- operations ------------------------------------------------------------------------------------------

void HomePosPage::resetCartItemEditor() {
    editor_->reset();
    rebuildCart();
}

void HomePosPage::editCartLine(const CartLine& line) {
    editor_->startEditing(line);  // loads the recipes without defaults: the line's nested choices stay
    rebuildCart();
}

void HomePosPage::setCustomer(std::optional<Contact> contact) {
    selectedContact_ = std::move(contact);
    left_->rebuildCustomerBar();
}

void HomePosPage::toggleTakeaway() {
    isTakeaway_ = !isTakeaway_;
    takeawayDefaultApplied_ = true;
    updateActionBar();
}

QCoro::Task<void> HomePosPage::toggleBranchStatus(bool isOpen) {
    QPointer<HomePosPage> self(this);
    BranchCubit& branches = AppScope::of(this).get<BranchCubit>();
    branchWritePending_ = true;
    std::exception_ptr failure;
    try {
        co_await branches.toggleBranchStatus(isOpen);
    } catch (...) {
        failure = std::current_exception();
    }
    if (self) branchWritePending_ = false;
    if (failure) std::rethrow_exception(failure);
    if (!self) co_return;
    if (isOpen) {
        AppScope::of(this).get<CartCubit>().clearCart();
        resetCartItemEditor();
    }
}

QCoro::Task<void> HomePosPage::chooseCustomer() {
    QPointer<HomePosPage> self(this);
    viewkit::Navigator* nav = viewkit::Navigator::of(this);
    auto* picker = new SelectContactPage;
    std::optional<Contact> chosen = co_await nav->pushForResult<Contact>(picker);
    if (!self || !chosen) co_return;
    const QString name = QString::fromStdString(chosen->name);
    setCustomer(std::move(chosen));
    viewkit::showSnackBar(this, {.message = "Cliente seleccionado: " + name,
                                 .kind = viewkit::Notice::Success,
                                 .duration = std::chrono::seconds(2),
                                 .objectName = "HomePosCustomerNotice"});
}

QCoro::Task<void> HomePosPage::openRegisterPanel() {
    QPointer<HomePosPage> self(this);
    AppScope& scope = AppScope::of(this);
    RegisterPanelArgs args = RegisterPanelArgs::from(TerminalContext::read(scope));
    if (args.registerId.empty()) {
        viewkit::showSnackBar(this, {.message = "No tienes una caja asignada.",
                                     .kind = viewkit::Notice::Error,
                                     .objectName = "HomePosRegisterNotice"});
        co_return;
    }
    // The root view's scope outlives the panel it shows.
    args.currentExchangeRate = [root = &scope] { return TerminalContext::read(*root).dollarPrice(); };
    viewkit::Navigator* nav = viewkit::Navigator::of(this);
    QWidget* panel = makeRegisterDetailsPage(args);
    (void)co_await nav->pushForResult<bool>(panel);
    if (!self) co_return;
    left_->rebuildHeader();
    updateActionBar();
}

void HomePosPage::refreshData() {
    const AppUser* user = userOf(authCubit_);
    if (!user || !user->branchId) return;
    AppScope& scope = AppScope::of(this);
    const std::string branchId = *user->branchId;
    (void)scope.get<BranchInventoryCubit>().fetchBranchInventory(branchId);
    (void)scope.get<CategoryCubit>().fetchCategoriesByBranchId(branchId);
    (void)scope.get<CatalogCubit>().fetchProductsByOrgId(user->orgId);
    (void)scope.get<OrganizationCubit>().fetchMyOrganization(user->orgId);
    (void)scope.get<CajaCubit>().fetchCajasByCajaId(user->cajaId.value_or(""));
    resetCartItemEditor();
}

void HomePosPage::emptyCart() {
    CartCubit& cart = AppScope::of(this).get<CartCubit>();
    if (cart.state().items.empty()) {
        viewkit::showSnackBar(this, {.message = "El carrito ya está vacío.",
                                     .kind = viewkit::Notice::Warning,
                                     .objectName = "HomePosCartNotice"});
        return;
    }
    cart.clearCart();
    resetCartItemEditor();
    viewkit::showSnackBar(
        this, {.message = "Carrito vaciado", .kind = viewkit::Notice::Error, .objectName = "HomePosCartNotice"});
}
