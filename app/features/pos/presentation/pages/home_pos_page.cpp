#include "features/pos/presentation/pages/home_pos_page.h"

#include "app/app_scope.h"
#include "cloud/connection_events.h"
#include "common/form_palette.h"
#include "common/money.h"
#include "components/elided_label.h"
#include "components/label.h"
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
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/pages/pos_sections.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "features/pos/presentation/widgets/branch_status_button.h"
#include "features/pos/presentation/widgets/live_clock.h"
#include "features/pos/presentation/widgets/pos_header.h"
#include "features/pos/presentation/widgets/register_open_watch.h"
#include "features/pos/services/ticket_printing.h"
#include "features/sales/domain/entities/cash_breakdown.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/dialog.h"
#include "viewkit/frame.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>

namespace fp = formpalette;

namespace {

QString money(double pesos) { return QString::fromStdString(corvane::money::formatPesos(pesos)); }

QVBoxLayout* slot(QBoxLayout* into, int stretch = 0) {
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    into->addWidget(holder, stretch);
    return l;
}

// Replaces the widget shown in a slot. A widget that hid itself (the scanner panel while the scanner is
// switched off) stays hidden, and an empty slot takes no room, not even the column's spacing.
void replace(QVBoxLayout* slot, QWidget*& current, QWidget* next) {
    if (current) viewkit::discardWidget(current);
    current = next;
    const bool hiddenOnPurpose = next && next->isHidden() && next->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (next) {
        slot->addWidget(next);
        if (!hiddenOnPurpose) next->show();
    }
    if (QWidget* holder = slot->parentWidget()) holder->setVisible(next && !hiddenOnPurpose);
}

const AppUser* userOf(AuthCubit* auth) {
    const auto& u = auth->currentUser();
    return u ? &*u : nullptr;
}

std::string nonEmptyOr(const std::optional<std::string>& a, const std::optional<std::string>& b) {
    if (a && !a->empty()) return *a;
    if (b && !b->empty()) return *b;
    return {};
}

}  // namespace

// ---- pure rules ------------------------------------------------------------------------------------------

double HomePosPage::lineTotal(const CartPosItem& line) { return line.unitPrice() * static_cast<double>(line.quantity); }

double HomePosPage::cartTotal(const CartState& cart) {
    double total = 0;
    for (const auto& line : cart.items) total += lineTotal(*line);
    return total;
}

std::int64_t HomePosPage::unitCount(const CartState& cart) {
    std::int64_t n = 0;
    for (const auto& line : cart.items) n += line->quantity;
    return n;
}

double HomePosPage::cashTotalFromBreakdown(const std::optional<CashBreakdown>& b, double dollarPrice) {
    return b ? b->getTotalGeneralInPesos(dollarPrice) : 0.0;
}

Caja HomePosPage::userRegister(const CajaLoaded& loaded, const AppUser& user) {
    const std::string cajaId = user.cajaId.value_or("");
    for (const auto& c : loaded.cajas)
        if (c.id == cajaId) return c;
    Caja placeholder;
    placeholder.id = cajaId;
    placeholder.orgId = user.orgId;
    placeholder.branchId = user.branchId.value_or("");
    placeholder.description = "Sin nombre";
    placeholder.createdAt = corvane::DateTime::now();
    placeholder.lastUpdated = placeholder.createdAt;
    placeholder.isHub = false;
    placeholder.requireCashBreakdown = false;
    return placeholder;
}

QString HomePosPage::chipLabel(const Product& option) {
    QString label = QString::fromStdString(option.name);
    if (!option.toppings.empty()) {
        QStringList nested;
        for (const auto& n : option.toppings) nested << QString::fromStdString(n.name);
        label += " (" + nested.join(", ") + ")";
    }
    return label;
}

double HomePosPage::chipPrice(const Product& option) { return option.price + Product::optionsTotal(option.toppings); }

// ---- construction ----------------------------------------------------------------------------------------

HomePosPage::HomePosPage(QWidget* parent) : QWidget(parent) {
    setObjectName("HomePosPage");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fp::kBackground);
    setPalette(pal);
    authCubit_ = &AppScope::of(this).get<AuthCubit>();
    editor_ = std::make_unique<OptionEditor>([this](std::string id) {
        return AppScope::of(this).get<CatalogCubit>().fetchProductRecipe(std::move(id));
    });

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(0);
    row->addWidget(buildLeftColumn(), 5);
    row->addStretch(1);
    row->addWidget(buildRightColumn(), 15);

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
    connect(&cloud::ConnectionEvents::instance(), &cloud::ConnectionEvents::restored, this, [this] { reloadAfterReconnect(); });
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
    if (header_) static_cast<PosHeader*>(header_)->setWide(PosHeader::wideScreen(window()->width()));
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
    auto shown = [](const std::optional<std::string>& id) { return id ? QString::fromStdString(*id) : QStringLiteral("null"); };
    const QString notice = QStringList{"❌ Error: No tienes sucursal o caja asignada.", "BranchId: " + shown(branchId),
                                       "CajaId: " + shown(registerId),
                                       "Contacta al administrador para que te asigne una sucursal y caja."}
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
        if (const auto* loaded = std::get_if<OrganizationLoaded>(&s)) (void)preloadOrganizationLogo(loaded->organization.logoUrl);
        rebuildSummary();
    });
    viewkit::listen(this, registers, [this](const CajaState& s) {
        const AppUser* user = userOf(authCubit_);
        if (const auto* loaded = std::get_if<CajaLoaded>(&s); loaded && user && user->cajaId && !takeawayDefaultApplied_) {
            const Caja reg = userRegister(*loaded, *user);
            isTakeaway_ = reg.llevarPorDefault.value_or(true);
            takeawayDefaultApplied_ = true;
            updateActionBar();
        }
        rebuildHeader();
    });
    viewkit::listen(this, branches, [this, &cart](const BranchState& s) {
        if (const auto* loaded = std::get_if<BranchLoaded>(&s); loaded && !loaded->branches.empty() &&
                                                                 loaded->branches.front().isOpen != true) {
            // A branch closed from another terminal empties this terminal's sale too. This terminal's own
            // close shows at once but empties the sale only once it has been written (a failed close
            // keeps the cart).
            if (!branchWritePending_) {
                if (!cart.state().items.empty()) cart.clearCart();
                if (!editor_->isIdle() || editor_->isEditing()) resetCartItemEditor();
            }
        }
        rebuildHeader();
        rebuildBranchBar();
        rebuildBranchArea();
        rebuildScannerSlot();
    });
    viewkit::listen(this, cart, [this](const CartState&) { rebuildSummary(); });
    viewkit::listen(this, *authCubit_, [this](const AuthState&) {
        watchRegisters();
        rebuildHeader();
    });
}

// ---- left column -----------------------------------------------------------------------------------------

QWidget* HomePosPage::buildLeftColumn() {
    auto* column = new QWidget(this);
    column->setObjectName("HomePosLeftColumn");
    column->setMinimumWidth(280);
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    headerSlot_ = slot(col);
    auto* clock = new LiveClock(column);
    col->addWidget(clock);
    scannerSlot_ = slot(col);
    customerSlot_ = slot(col);
    cartSlot_ = slot(col, 1);
    buildCartList();
    summarySlot_ = slot(col);
    rebuildHeader();
    rebuildScannerSlot();
    rebuildCustomerBar();
    rebuildSummary();
    return column;
}

void HomePosPage::rebuildHeader() {
    if (!headerSlot_) return;
    AppScope& scope = AppScope::of(this);
    const AppUser* user = userOf(authCubit_);
    const auto* branch = std::get_if<BranchLoaded>(&scope.get<BranchCubit>().state());
    const QString branchName = branch && !branch->branches.empty() ? QString::fromStdString(branch->branches.front().name)
                                                                   : QStringLiteral("Sin nombre");
    QString registerName = "Sin nombre";
    std::optional<Caja> reg;
    const auto* registers = std::get_if<CajaLoaded>(&scope.get<CajaCubit>().state());
    if (registers && user && user->cajaId) {
        if (!registers->cajas.empty() && registers->cajas.front().description)
            registerName = QString::fromStdString(*registers->cajas.front().description);
        reg = userRegister(*registers, *user);
    }
    QWidget* extra = nullptr;
    if (reg) {
        extra = new QWidget;
        auto* line = new QHBoxLayout(extra);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        const bool drive = reg->isDriveThru.value_or(false);
        line->addWidget(new PaintedIcon(IconKind::Car, 16, drive ? fp::kGreen400 : fp::kSlate400, extra));
        auto* driveThru = components::label(QString("DriveThru: ") + (drive ? "Sí" : "No"), "posDriveThru", nullptr,
                                            "PosHeaderDriveThru");
        driveThru->setProperty("state", drive ? "on" : "off");
        line->addWidget(driveThru);
        line->addStretch(1);
    }
    auto* header = new PosHeader("Hola " + QString::fromStdString(user ? user->name : std::string()) + "!",
                                 "Sucursal: " + branchName + " | Caja: " + registerName, extra);
    header->setWide(PosHeader::wideScreen(window()->width()));
    replace(headerSlot_, header_, header);
    maybeAlertCashLimit(reg);
}

void HomePosPage::maybeAlertCashLimit(const std::optional<Caja>& reg) {
    if (cashLimitAlertShown_ || !reg || !reg->limite) return;
    const double cash = cashTotalFromBreakdown(reg->cashBreakdown, dollarPrice());
    if (!(cash > *reg->limite)) return;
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

void HomePosPage::rebuildScannerSlot() {
    if (!scannerSlot_) return;
    const bool open = branchOpen();
    if (scannerShownOpen_ == open) return;  // the scanner keeps its state while the branch stays open
    scannerShownOpen_ = open;
    const AppUser* user = userOf(authCubit_);
    replace(scannerSlot_, scanner_, open ? buildScannerSlot(user ? user->orgId : std::string()) : nullptr);
}

void HomePosPage::rebuildCustomerBar() {
    if (!customerSlot_) return;
    if (!selectedContact_) {
        replace(customerSlot_, customerBar_, nullptr);
        return;
    }
    auto* bar = new QFrame;
    bar->setObjectName("HomePosCustomerBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(8);
    row->addWidget(new PaintedIcon(IconKind::Person, 18, fp::kBlue200, bar));
    auto* name = new ElidedLabel("Cliente: " + QString::fromStdString(selectedContact_->name), bar);
    name->setObjectName("HomePosCustomerName");
    row->addWidget(name, 1);
    auto* close = new QToolButton(bar);
    close->setObjectName("HomePosCustomerClear");
    close->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Close, 16, Qt::white)));
    close->setFixedSize(36, 36);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    connect(close, &QToolButton::clicked, this, [this] { setCustomer(std::nullopt); });
    row->addWidget(close);
    replace(customerSlot_, customerBar_, bar);
}

void HomePosPage::rebuildSummary() {
    if (!summarySlot_) return;
    const CartState& cart = AppScope::of(this).get<CartCubit>().state();
    auto* box = new QFrame;
    box->setObjectName("HomePosSummary");
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    col->addWidget(components::label("Productos en carrito: " + QString::number(unitCount(cart)), "posSummaryText",
                                     nullptr, "HomePosUnitCount"));
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(components::label("Total:", "posSummaryTotalLabel"));
    totalRow->addStretch(1);
    totalRow->addWidget(components::label(money(cartTotal(cart)), "posSummaryTotal", nullptr, "HomePosTotal"));
    col->addLayout(totalRow);
    // No made-up price while the organisation has not loaded: the payment dialogs take no dollars then.
    const bool priced = std::holds_alternative<OrganizationLoaded>(AppScope::of(this).get<OrganizationCubit>().state());
    auto* dollar = components::label(priced ? "Dólar: " + money(dollarPrice()) : QStringLiteral("Dólar: —"),
                                     "posDollarChip", nullptr, "HomePosDollar");
    col->addWidget(dollar, 0, Qt::AlignLeft);
    auto* empty = new QPushButton("Vaciar carrito", box);
    empty->setObjectName("HomePosEmptyCart");
    empty->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Trash, 18, Qt::white)));
    empty->setMinimumHeight(46);
    empty->setCursor(Qt::PointingHandCursor);
    connect(empty, &QPushButton::clicked, this, [this] { emptyCart(); });
    col->addWidget(empty);
    replace(summarySlot_, summary_, box);
}

// ---- right column ----------------------------------------------------------------------------------------

QWidget* HomePosPage::buildRightColumn() {
    auto* column = new QWidget(this);
    column->setObjectName("HomePosRightColumn");
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(6);
    auto* bar = new QWidget(column);
    bar->setObjectName("HomePosBranchBar");
    bar->setFixedHeight(64);
    auto* barRow = new QHBoxLayout(bar);
    barRow->setContentsMargins(0, 0, 80, 0);  // clear of the floating refresh button
    barRow->addStretch(1);
    auto* statusHolder = new QWidget(bar);
    branchBarSlot_ = new QVBoxLayout(statusHolder);
    branchBarSlot_->setContentsMargins(0, 0, 0, 0);
    barRow->addWidget(statusHolder);
    col->addWidget(bar);
    auto* area = new QWidget(column);
    branchAreaSlot_ = new QVBoxLayout(area);
    branchAreaSlot_->setContentsMargins(0, 0, 0, 0);
    col->addWidget(area, 1);
    rebuildBranchBar();
    rebuildBranchArea();
    return column;
}

bool HomePosPage::branchOpen() const {
    const auto* loaded = std::get_if<BranchLoaded>(&AppScope::of(this).get<BranchCubit>().state());
    return loaded && !loaded->branches.empty() && loaded->branches.front().isOpen == true;
}

void HomePosPage::rebuildBranchBar() {
    if (!branchBarSlot_) return;
    const auto* loaded = std::get_if<BranchLoaded>(&AppScope::of(this).get<BranchCubit>().state());
    if (!loaded || loaded->branches.empty()) {
        replace(branchBarSlot_, branchBar_, nullptr);
        return;
    }
    // Updated in place: a press being written keeps its button (and its failure notice).
    if (auto* shown = dynamic_cast<BranchStatusButton*>(branchBar_)) {
        shown->setOpen(loaded->branches.front().isOpen);
        return;
    }
    QPointer<HomePosPage> self(this);
    replace(branchBarSlot_, branchBar_,
            new BranchStatusButton(loaded->branches.front().isOpen, [self](bool isOpen) -> QCoro::Task<void> {
                if (!self) co_return;
                co_await self->toggleBranchStatus(isOpen);
            }));
}

void HomePosPage::rebuildBranchArea() {
    if (!branchAreaSlot_) return;
    const bool open = branchOpen();
    if (branchAreaOpen_ == open) return;  // the catalogue side keeps its state while the branch stays open
    branchAreaOpen_ = open;
    actions_.clear();
    productArea_ = nullptr;
    if (!open) {
        QPointer<HomePosPage> self(this);
        replace(branchAreaSlot_, branchArea_, new BranchClosedState([self]() -> QCoro::Task<void> {
                    if (!self) throw BranchStateError("No hay una sucursal activa cargada");
                    co_await self->toggleBranchStatus(false);
                }));
        return;
    }
    auto* side = new QWidget;
    side->setObjectName("HomePosCatalogSide");
    auto* col = new QVBoxLayout(side);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    productArea_ = buildProductArea();
    col->addWidget(productArea_, 1);
    col->addWidget(buildActionBar());
    replace(branchAreaSlot_, branchArea_, side);
    updateActionBar();
    followCheckoutBusy();
}

QWidget* HomePosPage::buildActionBar() {
    auto* bar = new QFrame;
    bar->setObjectName("HomePosActionBar");
    bar->setFixedHeight(80);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(6, 8, 6, 8);
    row->setSpacing(6);
    QPointer<HomePosPage> self(this);
    auto add = [&](ActionButtonOptions o) {
        auto* b = new ActionButton(std::move(o), bar);
        b->setObjectName("ActionButton_" + QString(b->text()).remove(' '));
        row->addWidget(b, 1);
        actions_.push_back(b);
        return b;
    };
    add({.icon = IconKind::Dinner, .label = "Enviar Orden", .onPressed = sendOrderAction()});
    auto* pay = add({.icon = IconKind::Money, .label = "Pagar", .onPressed = payAction()});
    pay->setToolTip("Abre la caja para habilitar pagos en efectivo");
    add({.icon = IconKind::Lock,
         .label = "Caja",
         .onPressed = [self] {
             if (self) (void)self->openRegisterPanel();
         },
         .inactiveColor = fp::kDarkGoldenrod,
         .activeColor = fp::kGoldBright,
         .inactiveTextColor = QColor(Qt::black),
         .activeTextColor = QColor(Qt::black)});
    add({.icon = IconKind::Delivery, .label = "Para Llevar", .onPressed = [self] {
             if (self) self->toggleTakeaway();
         }});
    add({.icon = IconKind::PersonAdd, .label = "Cliente", .onPressed = [self] {
             if (self) (void)self->chooseCustomer();
         }});
    add({.icon = IconKind::Add, .label = addButtonLabel(), .onPressed = addToCartAction()});
    return bar;
}

ActionButton* HomePosPage::actionButton(const QString& label) const {
    for (auto* b : actions_)
        if (b->text() == label) return b;
    return nullptr;
}

void HomePosPage::updateActionBar() {
    if (actions_.empty()) return;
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

std::string HomePosPage::cajaButtonRegisterId() const {
    const AppUser* user = userOf(authCubit_);
    return nonEmptyOr(authCubit_->activeCash(), user ? user->cajaId : std::nullopt);
}

void HomePosPage::watchRegisters() {
    const std::string payId = authCubit_->activeCash().value_or("");
    const std::string cajaId = cajaButtonRegisterId();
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

double HomePosPage::dollarPrice() const {
    const auto* loaded = std::get_if<OrganizationLoaded>(&AppScope::of(this).get<OrganizationCubit>().state());
    return loaded ? loaded->organization.dollarPrice : Organization::kDefaultDollarPrice;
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
    rebuildCustomerBar();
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
    const std::string registerId = cajaButtonRegisterId();
    if (registerId.empty()) {
        viewkit::showSnackBar(this, {.message = "No tienes una caja asignada.",
                                     .kind = viewkit::Notice::Error,
                                     .objectName = "HomePosRegisterNotice"});
        co_return;
    }
    AppScope& scope = AppScope::of(this);
    const AppUser* user = userOf(authCubit_);
    RegisterPanelArgs args;
    args.registerId = registerId;
    args.orgId = user ? user->orgId : std::string();
    args.branchId = user ? user->branchId.value_or("") : std::string();
    args.employeeId = user ? user->employeerId.value_or("") : std::string();
    args.dollarBaseCash = 0;
    const auto* org = std::get_if<OrganizationLoaded>(&scope.get<OrganizationCubit>().state());
    args.exchangeRate = org ? org->organization.dollarPrice : 1.0;
    if (const auto* branch = std::get_if<BranchLoaded>(&scope.get<BranchCubit>().state()); branch && !branch->branches.empty()) {
        args.latitude = branch->branches.front().latitude;
        args.longitude = branch->branches.front().longitude;
    }
    viewkit::Navigator* nav = viewkit::Navigator::of(this);
    QWidget* panel = makeRegisterDetailsPage(args);
    (void)co_await nav->pushForResult<bool>(panel);
    if (!self) co_return;
    rebuildHeader();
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
