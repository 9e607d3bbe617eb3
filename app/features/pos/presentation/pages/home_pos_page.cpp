/*
 * Runs the sales screen: it builds two column panels, hands them callbacks into the page, and
 * redraws parts of them when a state holder, a register watch or the option editor reports a
 * change. The constructor's order matters: the editor first, then the panels, then the listeners
 * and register watches, and last the data loads, whose results arrive through those listeners.
 * User actions travel the other way, from a button through a hook to a page method that changes a
 * cubit, the editor, the customer or the takeaway flag. Coroutines that use the page after a wait
 * first check that it still exists.
 */
#include "features/pos/presentation/pages/home_pos_page.h"

#include "cloud/connection_events.h"
#include "common/app_scope.h"
#include "common/form_palette.h"
#include "components/message_dialog.h"
#include "components/painted_icon.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/data/firebase_warehouse_stock_repo.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/contacts/presentation/pages/select_contact_page.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/grid/sales_catalog_panel.h"
#include "features/pos/presentation/pages/home_pos_left_panel.h"
#include "features/pos/presentation/pages/home_pos_right_panel.h"
#include "features/pos/presentation/pages/home_pos_slots.h"
#include "features/pos/presentation/pages/pos_sections.h"
#include "features/pos/presentation/scanner/barcode_scanner_widget.h"
#include "features/pos/presentation/scanner/scanned_product.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "features/pos/presentation/widgets/pos_header.h"
#include "features/pos/presentation/widgets/register_open_watch.h"
#include "features/pos/services/sales_screen_loads.h"
#include "features/pos/services/terminal_context.h"
#include "features/pos/services/ticket_printing.h"
#include "platform/log.h"
#include "services/barcode_service.h"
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

// Returns a pointer into the user held by AuthCubit, or null when nobody is signed in. It relies
// on currentUser() returning a reference, since with a value the pointer would dangle. Fetch it
// anew in each method rather than keeping it across a co_await, because a change of user may
// invalidate it.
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
    // Created before the panels because their hooks (editingLine, the product area, the add
    // button's label) dereference editor_ without a null check.
    editor_ = std::make_unique<OptionEditor>(
        [this](std::string id) { return AppScope::of(this).get<CatalogCubit>().fetchProductRecipe(std::move(id)); });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    // The rebuild calls come after the assignment, not inside the panel's constructor, because
    // hooks and page methods reach the panel through left_. The same holds for right_ below: its
    // catalogShown hook runs updateActionBar(), which does nothing while right_ is null.
    left_ = new HomePosLeftPanel({.makeScanner = [this](const std::string& orgId) { return buildScannerSlot(orgId); },
                                  .registerShown = [this](const std::optional<Caja>& reg) { maybeAlertCashLimit(reg); },
                                  .branchIsOpen = [this] { return branchOpen(); },
                                  .customer = [this] { return selectedContact_; },
                                  .onClearCustomer = [this] { setCustomer(std::nullopt); },
                                  .onEmptyCart = [this] { emptyCart(); },
                                  .editingLine = [this] { return editor_->editingItem(); },
                                  .editLine = [this](const CartLine& line) { editCartLine(line); },
                                  .cancelEdit = [this] { cancelCartItemEdit(); }},
                                 this);
    left_->rebuildHeader();
    left_->rebuildScannerSlot();
    left_->rebuildCustomerBar();
    left_->rebuildSummary();
    // The stretches 5, 1 and 15 make 21 parts. On a page 1082 wide the margins leave 1050, so a
    // part is 50: 250 for the left column, a gap of 50 and 750 for the right, as long as no
    // minimum size interferes.
    row->addWidget(left_, 5);
    row->addStretch(1);
    right_ = new HomePosRightPanel({.makeProductArea = [this] { return buildProductArea(); },
                                    .actions = [this] { return actionOptions(); },
                                    .catalogShown =
                                        [this] {
                                            updateActionBar();
                                            followCheckoutBusy();
                                        },
                                    .branchIsOpen = [this] { return branchOpen(); },
                                    .onToggleBranch = [this](bool isOpen) { return toggleBranchStatus(isOpen); }},
                                   this);
    right_->rebuildBranchBar();
    right_->rebuildBranchArea();
    row->addWidget(right_, 15);

    // Kept out of the layout so that it floats over the right column; resizeEvent() gives it its
    // position.
    refresh_ = new QToolButton(this);
    refresh_->setObjectName("HomePosRefresh");
    refresh_->setToolTip("Actualizar datos");
    refresh_->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Refresh, 22, Qt::white)));
    refresh_->setIconSize(QSize(22, 22));
    refresh_->setFixedSize(44, 44);
    refresh_->setCursor(Qt::PointingHandCursor);
    connect(refresh_, &QToolButton::clicked, this, [this] { refreshData(); });
    refresh_->raise();

    // Listeners and watches are in place before start() asks for data, so a state emitted during
    // the loads already finds its handler.
    listenToStateHolders();
    watchRegisters();
    connect(&cloud::ConnectionEvents::instance(), &cloud::ConnectionEvents::restored, this,
            [this] { reloadAfterReconnect(); });
    start();
}

// Members are destroyed before the QWidget base deletes the child widgets. The editor is therefore
// already gone when the panels and the catalogue panel are destroyed, so their destructors must
// not call hooks or use the editor.
HomePosPage::~HomePosPage() = default;

void HomePosPage::reloadAfterReconnect() {
    // What start() loaded is loaded again: the loads made while the cloud was away failed.
    const AppUser* user = userOf(authCubit_);
    const std::optional<std::string> registerId = salesscreen::startRegisterId(*authCubit_);
    // Same conditions as in start(), but a missing branch or register ends it silently, as start()
    // has already shown the notice for that case. The cart, the editor and the customer are left
    // as they are.
    if (!user || !user->branchId || user->branchId->empty() || !registerId) return;
    corvane::log::console("🔄 La nube volvió: cargando de nuevo los datos de la venta");
    salesscreen::loadSalesData(AppScope::of(this), *user->branchId, *registerId, user->orgId);
}

void HomePosPage::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // Pins the button 24 from the right edge and 16 from the top: on a page 1280 wide, x = 1280 -
    // 24 - 44 = 1212. It is raised again so that a panel widget added later does not cover it.
    refresh_->move(width() - 24 - refresh_->width(), 16);
    refresh_->raise();
    // The wide layout is chosen by the width of the whole window, not of the page or the column.
    if (left_) left_->setWide(PosHeader::wideScreen(window()->width()));
}

// Loads the screen's data when the user has a non-empty branch id and a start register; otherwise
// nothing is loaded and a notice names both ids for the administrator.
void HomePosPage::start() {
    const AppUser* user = userOf(authCubit_);
    const std::optional<std::string> branchId = user ? user->branchId : std::nullopt;
    const std::optional<std::string> registerId = salesscreen::startRegisterId(*authCubit_);
    if (branchId && !branchId->empty() && registerId) {
        salesscreen::loadSalesData(AppScope::of(this), *branchId, *registerId, user->orgId);
        return;
    }
    // An absent id is printed as "null" and a present one as it is, so the notice tells a missing
    // id from an empty one. A user with register "7" and no branch sees "BranchId: null" and
    // "CajaId: 7".
    auto shown = [](const std::optional<std::string>& id) {
        return id ? QString::fromStdString(*id) : QStringLiteral("null");
    };
    const QString notice =
        QStringList{"❌ Error: No tienes sucursal o caja asignada.", "BranchId: " + shown(branchId),
                    "CajaId: " + shown(registerId), "Contacta al administrador para que te asigne una sucursal y caja."}
            .join("\n");
    // Runs from the constructor, when the page is not on screen yet, so the notice waits for a
    // frame.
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
        // The logo is preloaded only from a loaded organisation, but the summary is redrawn on
        // every state, loading and failure included.
        if (const auto* loaded = std::get_if<OrganizationLoaded>(&s))
            (void)preloadOrganizationLogo(loaded->organization.logoUrl);
        left_->rebuildSummary();
    });
    viewkit::listen(this, registers, [this](const CajaState& s) {
        const AppUser* user = userOf(authCubit_);
        if (const auto* loaded = std::get_if<CajaLoaded>(&s); loaded && user && user->cajaId) {
            // The default is applied once per page. Registers can be emitted again at any time,
            // and without this flag each new list would overwrite the cashier's choice.
            // toggleTakeaway() sets the flag too, so a choice made before the first load also
            // stands.
            if (!takeawayDefaultApplied_) {
                isTakeaway_ = salesrules::takeawayDefault(loaded->cajas, user->cajaId);
                takeawayDefaultApplied_ = true;
                updateActionBar();
            } else if (takeawayDefaultAfterSale_) {
                // A sale ended while the user's register was not known: its default, now that it is.
                if (const auto def = salesrules::takeawayAfterSale(loaded->cajas, user->cajaId)) {
                    isTakeaway_ = *def;
                    takeawayDefaultAfterSale_ = false;
                    updateActionBar();
                }
            }
        }
        left_->rebuildHeader();
    });
    // Only this terminal's own close empties the sale (toggleBranchStatus); a branch closed from another
    // terminal keeps it behind the closed panel.
    viewkit::listen(this, branches, [this](const BranchState&) {
        left_->rebuildHeader();
        right_->rebuildBranchBar();
        right_->rebuildBranchArea();
        left_->rebuildScannerSlot();
    });
    viewkit::listen(this, cart, [this](const CartState&) { left_->rebuildSummary(); });
    viewkit::listen(this, *authCubit_, [this](const AuthState&) {
        // Signing in or a change of active register can alter both watched ids, so the watches are
        // renewed before the header is redrawn.
        watchRegisters();
        left_->rebuildHeader();
    });
}

// ---- the two columns ------------------------------------------------------------------------------------

void HomePosPage::maybeAlertCashLimit(const std::optional<Caja>& reg) {
    // Called each time the header shows a register, so the cheap flag test comes first. The dollar
    // price is needed because the limit is checked at the current rate.
    if (cashLimitAlertShown_ || !reg ||
        !salesrules::aboveCashLimit(*reg, TerminalContext::of(this).dollarPriceOrDefault()))
        return;
    cashLimitAlertShown_ = true;  // set before the dialog is scheduled: later rebuilds see it
    QPointer<HomePosPage> self(this);
    viewkit::addPostFrameCallback(this, [self] {
        // The dialog is shown a frame later, and the page may have been closed by then.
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

// Only the first loaded branch counts: with two in the list, the second one's status has no
// effect. While branches are loading, after a failure or with an empty list the answer is false,
// so the screen shows as closed.
bool HomePosPage::branchOpen() const {
    const auto* loaded = std::get_if<BranchLoaded>(&AppScope::of(this).get<BranchCubit>().state());
    return loaded && !loaded->branches.empty() && loaded->branches.front().isOpen == true;
}

// The labels double as lookup keys: updateActionBar(), followCheckoutBusy() and refreshAddButton()
// find the buttons by these exact texts. Changing a label here without changing it there leaves
// that button without its lock, active or busy state, with no error.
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

// Brings the buttons in line with the register watches, the active register and the takeaway flag.
// It is safe to call at any moment, since it returns when there is no action bar, and the
// catalogShown hook calls it again once the bar has been built.
void HomePosPage::updateActionBar() {
    if (!right_ || !right_->hasActions()) return;
    // The open state is unknown until the watch has reported; unknown counts as closed, so "Pagar"
    // stays locked in the meantime.
    const bool payOpen = payWatch_ && payWatch_->isOpen().value_or(false);
    const bool cajaOpen = cajaWatch_ && cajaWatch_->isOpen().value_or(false);
    const auto& cash = authCubit_->activeCash();
    // The lock tests whether the std::function is empty. sendOrderAction() returns a callable in
    // every case, so this button does not depend on a register being open, unlike "Pagar".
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

// Watches two registers: the active one, which unlocks "Pagar", and the one chosen by
// chargeRegisterId(), which drives "Caja". With active register "A" and the rule answering "A",
// both pointers hold one object; if it answers "B", there are two.
void HomePosPage::watchRegisters() {
    const std::string payId = authCubit_->activeCash().value_or("");
    const AppUser* user = userOf(authCubit_);
    const std::string cajaId =
        salesrules::chargeRegisterId(authCubit_->activeCash(), user ? user->cajaId : std::nullopt);
    // Auth states may arrive with the ids unchanged. Keeping the watches then avoids a new
    // subscription, and a spell of unknown state in which "Pagar" would lock.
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
    takeawayDefaultAfterSale_ = false;  // the cashier's choice stands
    updateActionBar();
}

// isOpen is the status before the toggle: true means that the branch is being closed, which is why
// the cart is cleared in that case. The customer and the takeaway flag are kept.
QCoro::Task<void> HomePosPage::toggleBranchStatus(bool isOpen) {
    QPointer<HomePosPage> self(this);
    BranchCubit& branches = AppScope::of(this).get<BranchCubit>();
    co_await branches.toggleBranchStatus(isOpen);  // a refused write reaches the button; the cart stays
    // The page can be destroyed during the write, and both AppScope::of(this) and the editor need
    // it alive.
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
    // Leaving the picker without a choice gives no value, and the earlier customer stays.
    if (!self || !chosen) co_return;
    // The name is copied first because the next line moves the contact away.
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
    // The panel's result is ignored: the register may have been opened, closed or changed in it
    // however it was left, so the header and buttons are refreshed in any case.
    if (!self) co_return;
    left_->rebuildHeader();
    updateActionBar();
}

// Unlike reloadAfterReconnect(), this also empties the option editor, so a product being
// configured is dropped; its options could be out of date after the refresh.
void HomePosPage::refreshData() {
    const AppUser* user = userOf(authCubit_);
    if (!user || !user->branchId) return;
    salesscreen::refreshSalesData(AppScope::of(this), *user);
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
    // The cart goes before the editor so that the redraw in resetCartItemEditor() shows the empty
    // list. The chosen customer and the takeaway flag remain for the next sale.
    cart.clearCart();
    resetCartItemEditor();
    viewkit::showSnackBar(
        this, {.message = "Carrito vaciado", .kind = viewkit::Notice::Error, .objectName = "HomePosCartNotice"});
}

// ---- the catalogue side and the checkout -------------------------------------------------------------

namespace {

// The page's checkout, made on first use as a child of the page.
SalesCheckout* checkoutOf(HomePosPage* page, SalesScreenHooks hooks) {
    // An existing checkout is reused and the hooks passed with this call are discarded. The hooks
    // of the first call therefore serve for the page's whole life and must read the page's state
    // when called, not capture values.
    if (auto* c = page->findChild<SalesCheckout*>(QString(), Qt::FindDirectChildrenOnly)) return c;
    return new SalesCheckout(page, std::move(hooks), page);
}

// The screen's checks and the cart for a scanned product (the scanner panel waits for the answer).
QCoro::Task<bool> scanAndAdd(QPointer<HomePosPage> page, Product product) {
    if (!page) co_return false;
    FirebaseWarehouseStockRepo stock;
    const bool added = co_await ::handleScannedProduct(page, product, stock);
    co_return added;
}

}  // namespace

// Builds the area anew each time the right panel asks. The editor belongs to the page, so a
// rebuilt catalogue panel continues with the same editor, while catalogPanel_ is a QPointer that
// becomes null when the old panel is deleted.
QWidget* HomePosPage::buildProductArea() {
    auto* area = new QWidget;
    area->setObjectName("HomePosProductArea");
    auto* col = new QVBoxLayout(area);
    col->setContentsMargins(0, 0, 0, 0);
    catalogPanel_ = new SalesCatalogPanel(AppScope::of(this), *editor_);
    connect(catalogPanel_, &SalesCatalogPanel::editorChanged, this, [this] { onEditorChanged(); });
    col->addWidget(catalogPanel_, 1);
    return area;
}

void HomePosPage::onEditorChanged() {
    // The cart list highlights the edited line: redraw it only when that line changes.
    if (editor_->editingItem() != shownEditingLine_) {
        shownEditingLine_ = editor_->editingItem();
        rebuildCart();
    }
    refreshAddButton();
}

void HomePosPage::refreshAddButton() {
    // Enabled while a product is configured and no recipe is loading; its label follows the editing.
    for (const QString& label : {QStringLiteral("Agregar al carrito"), QStringLiteral("Actualizar artículo")})
        if (ActionButton* add = actionButton(label)) {
            add->setText(addButtonLabel());
            add->setLocked(!editor_->canCommit());
            break;
        }
}

QWidget* HomePosPage::buildScannerSlot(const std::string& orgId) {
    BarcodeScannerWidget::Services services;
    services.isEnabled = [] { return BarcodeService::isScannerEnabled(); };
    services.findProductBySku = [](std::string code, std::string org) {
        return BarcodeService::findProductBySku(std::move(code), std::move(org));
    };
    // The callback outlives this call and may fire after the page is gone; scanAndAdd() then
    // answers false to the scanner.
    QPointer<HomePosPage> self(this);
    return new BarcodeScannerWidget(
        orgId, [self](Product product) { return scanAndAdd(self, std::move(product)); }, services);
}

void HomePosPage::followCheckoutBusy() {
    // While a sale or an order is posted the two checkout buttons show that they are working.
    SalesCheckout* checkout = checkoutOf(this, checkoutHooks());
    for (const QString& label : {QStringLiteral("Pagar"), QStringLiteral("Enviar Orden")}) {
        ActionButton* b = actionButton(label);
        if (!b) continue;
        // busyChanged reports changes only, so a button built while a sale is being posted has to
        // take the current state here. With the button as context, the connection ends when the
        // button is deleted.
        b->setBusy(SalesCheckout::isBusy());
        connect(checkout, &SalesCheckout::busyChanged, b, [b](bool busy) { b->setBusy(busy); });
    }
}

std::function<void()> HomePosPage::sendOrderAction() {
    return [this] { checkoutOf(this, checkoutHooks())->sendOrderToKitchen(); };
}

std::function<void()> HomePosPage::payAction() {
    return [this] { checkoutOf(this, checkoutHooks())->pay(); };
}

// Each hook looks at the page when it is called, which lets the single checkout see the current
// customer and takeaway flag. Once the page is gone, the queries answer false or no contact and
// the setters do nothing.
SalesScreenHooks HomePosPage::checkoutHooks() {
    SalesScreenHooks hooks;
    QPointer<HomePosPage> self(this);
    hooks.takeaway = [self] { return self && self->isTakeaway_; };
    hooks.setTakeaway = [self](bool on) {
        if (!self) return;
        self->isTakeaway_ = on;
        // An explicit value replaces a default still waiting for the registers; otherwise the next
        // loaded list would overwrite it.
        self->takeawayDefaultAfterSale_ = false;
        self->updateActionBar();
    };
    hooks.takeawayDefaultWhenKnown = [self] {
        if (self) self->takeawayDefaultAfterSale_ = true;
    };
    hooks.selectedContactId = [self]() -> std::optional<std::string> {
        if (!self || !self->selectedContact_) return std::nullopt;
        return self->selectedContact_->id;
    };
    hooks.clearContact = [self] {
        if (self) self->setCustomer(std::nullopt);
    };
    hooks.resetOptionEditor = [self] {
        if (self) self->resetCartItemEditor();
    };
    return hooks;
}

std::function<void()> HomePosPage::addToCartAction() {
    QPointer<HomePosPage> self(this);
    return [self] {
        // The catalogue panel can be replaced or removed while the action bar's callback is still
        // held, hence the second check.
        if (self && self->catalogPanel_) self->catalogPanel_->commit();
    };
}

QString HomePosPage::addButtonLabel() const {
    return editor_->isEditing() ? QStringLiteral("Actualizar artículo") : QStringLiteral("Agregar al carrito");
}

void HomePosPage::handleScannedProduct(const Product& product) {
    // The task starts at once and keeps running after its handle is dropped, on its own copy of
    // the product; the result, added or not, is lost here.
    scanAndAdd(QPointer<HomePosPage>(this), product);  // not awaited
}

QCoro::Task<void> HomePosPage::loadSelectedToppingRecipes(Product product, bool applyDefaults) {
    // Nothing of the page is used after the wait, so no QPointer check is needed here.
    co_await editor_->loadSelectedToppingRecipes(std::move(product), applyDefaults);
}
