#include "features/orders/presentation/pages/orders_pos_page.h"

#include "app/app_scope.h"
#include "cloud/firestore.h"
#include "common/form_palette.h"
#include "common/money.h"
#include "components/line_icons.h"
#include "components/model_widget_list.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/domain/entities/caja.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/orders/presentation/pages/invoice_info_dialog.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/dialogs/cancel_order_dialog.h"
#include "features/pos/services/terminal_context.h"
#include "features/pos/services/ticket_printing.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/dialog.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QVBoxLayout>

using ordersview::Column;

namespace {

const QColor kColumnColours[3] = {formpalette::kBlue700, formpalette::kAmber, formpalette::kGreen700};
const char* kColumnTitles[3] = {"En Progreso", "Terminadas / Por Pagar", "Pagadas"};
const char* kColumnNames[3] = {"inProgressColumn", "toPayColumn", "paidColumn"};
const char* kCountNames[3] = {"inProgressCount", "toPayCount", "paidCount"};
const LineIcon kColumnIcons[3] = {LineIcon::Clock, LineIcon::PointOfSale, LineIcon::Check};

QString q(const std::string& s) { return QString::fromStdString(s); }

bool blankOrMissing(const std::optional<std::string>& s) { return !s || s->empty(); }

// The column's header card; its colour follows the column (the "column" property).
QWidget* infoCard(const QColor& colour, LineIcon icon, const QString& title, QLabel*& count, const char* countName,
                  const char* column) {
    auto* card = new QFrame;
    card->setObjectName("ordersInfoCard");
    card->setProperty("column", column);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(16, 10, 16, 10);
    h->setSpacing(10);
    auto* i = new QLabel;
    i->setPixmap(linePixmap(icon, 28, colour));
    h->addWidget(i);
    auto* t = new QLabel(title);
    t->setObjectName("ordersInfoTitle");
    t->setWordWrap(true);  // two lines on a small screen rather than a page wider than the window
    h->addWidget(t, 1);
    count = new QLabel("0");
    count->setObjectName(countName);
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(40);
    count->setProperty("column", column);
    h->addWidget(count);
    return card;
}

}  // namespace

OrdersPosPage::OrdersPosPage(QWidget* parent) : QWidget(parent) {
    setObjectName("OrdersPosPage");
    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(16, 16, 16, 16);
    root->setSpacing(12);

    body_ = new QStackedWidget;
    root->addWidget(body_);

    empty_ = new QWidget;
    body_->addWidget(empty_);

    loading_ = new QWidget;
    auto* lc = new QVBoxLayout(loading_);
    auto* spin = new viewkit::CircularProgressIndicator;
    spin->setFixedSize(48, 48);
    spin->setObjectName("ordersLoading");
    lc->addWidget(spin, 0, Qt::AlignCenter);
    body_->addWidget(loading_);

    error_ = new QLabel;
    error_->setObjectName("ordersError");
    error_->setAlignment(Qt::AlignCenter);
    error_->setWordWrap(true);
    body_->addWidget(error_);

    columns_ = new QWidget;
    auto* cv = new QVBoxLayout(columns_);
    cv->setContentsMargins(0, 0, 0, 0);
    cv->setSpacing(12);
    auto* headers = new QHBoxLayout;
    headers->setSpacing(16);
    for (int c = 0; c < 3; ++c)
        headers->addWidget(infoCard(kColumnColours[c], kColumnIcons[c], kColumnTitles[c], views_[c].count,
                                    kCountNames[c], kColumnNames[c]),
                           1);
    cv->addLayout(headers);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(0);
    for (int c = 0; c < 3; ++c) {
        if (c > 0) {
            auto* rule = new QFrame;
            rule->setFrameShape(QFrame::VLine);
            rule->setObjectName("ordersColumnRule");
            lists->addSpacing(7);
            lists->addWidget(rule);
            lists->addSpacing(7);
        }
        auto* scroll = new QScrollArea;
        scroll->setObjectName(kColumnNames[c]);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLook(scroll, "transparent");
        views_[c].model = new OrderCardListModel([](const OrderCardModel& m) { return m.order.id; }, nullptr, this);
        OrderCardListModel* model = views_[c].model;
        views_[c].cards = new ModelWidgetList(
            model,
            [this, model](int row) {
                ++cardsBuilt_;
                const OrderCardModel& m = model->at(row);
                return new OrderCard(m, actionsFor(m.order.id));
            },
            nullptr, 12);
        views_[c].cards->setObjectName("columnInner");
        views_[c].cards->layout()->setContentsMargins(0, 0, 6, 0);  // room for the scroll bar
        scroll->setWidget(views_[c].cards);
        lists->addWidget(scroll, 1);
    }
    cv->addLayout(lists, 1);
    body_->addWidget(columns_);

    auto& scope = AppScope::of(this);
    auth_ = &scope.get<AuthCubit>();
    orders_ = &scope.get<OrderCubit>();
    organization_ = &scope.get<OrganizationCubit>();
    categories_ = &scope.get<CategoryCubit>();
    inventory_ = &scope.get<BranchInventoryCubit>();
    contacts_ = &scope.get<ContactCubit>();

    viewkit::listen(this, *orders_, [this](const OrdersStates&) { build(); });
    // These change what every card shows: all rows are built again.
    viewkit::listen(this, *organization_, [this](const OrganizationState& s) {
        if (auto* loaded = std::get_if<OrganizationLoaded>(&s))
            (void)preloadOrganizationLogo(loaded->organization.logoUrl);
        ++generation_;
        build();
    });
    viewkit::listen(this, *categories_, [this](const CategoryStates&) {
        ++generation_;
        build();
    });
    viewkit::listen(this, *inventory_, [this](const BranchInventoryState&) {
        ++generation_;
        build();
    });
    viewkit::listen(this, *contacts_, [this](const ContactState&) {
        ++generation_;
        build();
    });

    initState();
    build();
}

OrdersPosPage::~OrdersPosPage() { *alive_ = false; }

void OrdersPosPage::initState() {
    const auto& user = auth_->currentUser();
    const std::string orgId = user ? user->orgId : std::string();
    (void)organization_->fetchMyOrganization(orgId);
    if (user && user->branchId) orders_->watchOrdersByBranchId(*user->branchId);
    if (user && !user->orgId.empty() && user->branchId) {
        (void)contacts_->fetchContactsByOrgId(user->orgId);
        (void)categories_->fetchCategoriesByBranchId(*user->branchId);
        (void)inventory_->fetchBranchInventory(*user->branchId);
    }
}

double OrdersPosPage::dollarPrice() const { return TerminalContext::of(this).dollarPriceOrDefault(); }

void OrdersPosPage::notify(const QString& message, viewkit::Notice kind) {
    viewkit::showSnackBar(this, {.message = message, .kind = kind});
}

void OrdersPosPage::build() {
    const OrdersStates& state = orders_->state();
    if (std::holds_alternative<OrdersLoading>(state)) {
        body_->setCurrentWidget(loading_);
    } else if (auto* e = std::get_if<OrdersError>(&state)) {
        error_->setText(q(e->message));
        body_->setCurrentWidget(error_);
    } else if (std::holds_alternative<OrdersLoaded>(state)) {
        buildColumns();
        body_->setCurrentWidget(columns_);
    } else {
        body_->setCurrentWidget(empty_);
    }
}

OrderCardModel OrdersPosPage::modelFor(const SaleOrder& order, Column column, double price) const {
    OrderCardModel m;
    m.order = order;
    m.column = column;
    m.expanded = _expandedOrderIds.count(order.id) > 0;
    m.paying = _payingOrderIds.count(order.id) > 0;
    m.dollarPrice = price;
    if (order.clientId && !order.clientId->empty())
        m.clientName = ordersview::clientDisplayName(*order.clientId, contactNames_ ? &*contactNames_ : nullptr);
    m.linesShown = column == Column::inProgress || m.expanded;
    if (m.linesShown) {
        const auto* cats = categories_->as<CategoriesLoaded>();
        m.categoriesLoaded = cats != nullptr;
        if (cats) {
            const auto* inv = inventory_->as<BranchInventoryLoaded>();
            for (auto& [key, lines] :
                 ordersview::groupProductsByCategory(order.products, inv ? &inv->inventory : nullptr)) {
                const Category* cat = ordersview::findCategory(key, cats->categories);
                m.groups.emplace_back(cat ? cat->name : std::string("Otros"), std::move(lines));
            }
        }
    }
    return m;
}

OrderCardActions OrdersPosPage::actionsFor(const std::string& orderId) {
    // Each action works on the order as its card shows it now.
    auto run = [this, orderId](auto method) {
        return [this, orderId, method] {
            if (const SaleOrder* o = findShown(orderId)) (void)(this->*method)(*o);
        };
    };
    OrderCardActions a;
    a.printKitchen = run(&OrdersPosPage::_printKitchenOrder);
    a.cancel = run(&OrdersPosPage::_showCancelOrderDialog);
    a.finish = run(&OrdersPosPage::_finishOrder);
    a.pay = run(&OrdersPosPage::_payOrder);
    a.assignClient = run(&OrdersPosPage::_assignClient);
    a.requestInvoice = run(&OrdersPosPage::_showInvoiceOptions);
    a.printReceipt = run(&OrdersPosPage::_printOrder);
    a.printKitchenPlain = run(&OrdersPosPage::_printKitchenPlain);
    a.showInvoice = [this, orderId] {
        if (const SaleOrder* o = findShown(orderId)) _showInvoiceInfo(*o);
    };
    a.toggleExpanded = [this, orderId] {
        if (!_expandedOrderIds.erase(orderId)) _expandedOrderIds.insert(orderId);
        build();
    };
    return a;
}

const SaleOrder* OrdersPosPage::findShown(const std::string& orderId) const {
    for (const ColumnView& view : views_)
        if (const int row = view.model->rowOf(orderId); row >= 0) return &view.model->at(row).order;
    return nullptr;
}

void OrdersPosPage::buildColumns() {
    contactNames_.reset();
    if (auto* contacts = contacts_->as<ContactsLoaded>()) {
        contactNames_.emplace();
        for (const Contact& c : contacts->contacts) contactNames_->push_back({c.id, c.name});
    }
    const auto* loaded = orders_->as<OrdersLoaded>();
    const std::vector<std::string> hidden(_hiddenOrderIds.begin(), _hiddenOrderIds.end());
    const ordersview::Columns split = ordersview::splitColumns(loaded->orders, corvane::Clock::now(), hidden);
    const std::array<const std::vector<const SaleOrder*>*, 3> lists{&split.inProgress, &split.toPay, &split.paid};
    std::unordered_map<const SaleOrder*, const std::shared_ptr<const SaleOrder>*> sharedOf;
    sharedOf.reserve(loaded->orders.size());
    for (std::size_t i = 0; i < loaded->orders.size(); ++i)
        sharedOf.emplace(&loaded->orders[i], &loaded->orders.shared(i));
    const double price = dollarPrice();
    for (int c = 0; c < 3; ++c) {
        const std::vector<const SaleOrder*>& list = *lists[c];
        std::vector<std::string> keys;
        keys.reserve(list.size());
        for (const SaleOrder* o : list) keys.push_back(o->id);
        std::unordered_map<std::string, BuiltRow> built;
        built.reserve(list.size());
        for (const SaleOrder* o : list)
            built.emplace(o->id, BuiltRow{*sharedOf.at(o), _expandedOrderIds.count(o->id) > 0,
                                          _payingOrderIds.count(o->id) > 0, generation_});
        auto& before = builtRows_[c];
        auto stillRight = [&](const OrderCardModel& m) {
            const auto was = before.find(m.order.id);
            if (was == before.end()) return false;
            const BuiltRow& now = built.at(m.order.id);
            return was->second.order == now.order && was->second.expanded == now.expanded &&
                   was->second.paying == now.paying && was->second.generation == now.generation;
        };
        views_[c].count->setText(QString::number(list.size()));
        views_[c].model->syncRows(keys, stillRight,
                                  [&](std::size_t i) { return modelFor(*list[i], static_cast<Column>(c), price); });
        before = std::move(built);
    }
}

std::vector<OrderCard*> OrdersPosPage::cardsOf(Column column) const {
    const ModelWidgetList* list = views_[static_cast<int>(column)].cards;
    std::vector<OrderCard*> out;
    out.reserve(static_cast<std::size_t>(list->count()));
    for (int row = 0; row < list->count(); ++row) out.push_back(static_cast<OrderCard*>(list->widgetAt(row)));
    return out;
}

// ---- actions ------------------------------------------------------------------------------------

QCoro::Task<std::optional<Caja>> OrdersPosPage::_loadActiveRegister() {
    const TerminalContext ctx = TerminalContext::of(this);
    const std::string id = ctx.chargedRegisterId();
    if (id.empty()) co_return std::nullopt;
    if (std::optional<Caja> loaded = ctx.chargedRegister()) co_return loaded;
    std::optional<Caja> caja = co_await AppScope::of(this).get<CajasRepo>().findCaja(id);
    co_return caja;
}

QCoro::Task<void> OrdersPosPage::_payOrder(SaleOrder order) {
    const double outstanding = order.outstandingBalance();
    if (!(outstanding > 0)) co_return;
    QPointer<OrdersPosPage> self(this);
    const std::optional<AppUser> user = auth_->currentUser();
    std::optional<Caja> caja;
    try {
        caja = co_await _loadActiveRegister();
    } catch (const std::exception& e) {
        corvane::log::console(std::string("Error al leer la caja para cobrar: ") + e.what());
        co_return;
    }
    if (!self) co_return;
    if (!user || !caja) {
        notify("No se encontró una caja activa para cobrar.", viewkit::Notice::Error);
        co_return;
    }
    const double price = dollarPrice();
    std::optional<ordersview::PaymentCapture> capture;
    if (caja->requiresCashBreakdown()) {
        auto counted = co_await captureCountedCash(ordersview::cashDue(outstanding), price);
        capture = std::move(counted);
    } else {
        auto light = co_await captureLightPayment(order, outstanding, price);
        capture = std::move(light);
    }
    if (!self || !capture) co_return;
    co_await submitPayment(std::move(order), std::move(*caja), std::move(*capture));
}

QCoro::Task<void> OrdersPosPage::submitPayment(SaleOrder order, Caja caja, ordersview::PaymentCapture capture) {
    if (!(capture.amount > 0)) co_return;
    QPointer<OrdersPosPage> self(this);
    const std::optional<AppUser> user = auth_->currentUser();
    const std::string orderId = order.id;
    _payingOrderIds.insert(orderId);
    build();
    SalesCubit& sales = AppScope::of(this).get<SalesCubit>();
    cloud::Map request = ordersview::paymentRequest(user ? user->orgId : std::string(), order, caja.id, capture);
    try {
        FunctionResult result = co_await sales.createPayment(std::move(request));
        if (!self) co_return;
        if (!isSuccess(result)) {
            throw std::runtime_error(result.messageOr("La función rechazó el pago."));
        }
        const std::string label = caja.description && !caja.description->empty() ? *caja.description : caja.id;
        Sale receipt = ordersview::paymentReceipt(order, label, capture);
        const bool statement = receipt.balance.value_or(0) > 0;
        try {
            co_await _printSaleReceipt(std::move(receipt), statement);
        } catch (const std::exception& e) {
            corvane::log::console(std::string("Pago registrado; error al imprimir recibo: ") + e.what());
        }
        if (self) notify("✅ Pago registrado correctamente.", viewkit::Notice::Success);
    } catch (const std::exception& e) {
        if (self) notify(QString("No se pudo registrar el pago: ") + e.what(), viewkit::Notice::Error);
    }
    if (!self) co_return;
    _payingOrderIds.erase(orderId);
    build();
}

QCoro::Task<void> OrdersPosPage::_printSaleReceipt(Sale sale, bool isAccountStatement) {
    auto job = printReceipt(std::move(sale), TerminalContext::of(this).receiptHeader(), isAccountStatement);
    co_await std::move(job);
}

QCoro::Task<void> OrdersPosPage::_finishOrder(SaleOrder order) {
    // The tree's state holders outlive this page: once the change is counted the writes go on.
    OrderCubit* orders = orders_;
    CajaCubit* cajas = &AppScope::of(this).get<CajaCubit>();
    if (order.changeRemaining > 0) {
        const auto& user = auth_->currentUser();
        const std::optional<std::string> registerId = user ? user->cajaId : std::nullopt;
        auto counted = co_await captureChange(order.changeRemaining);
        if (!counted || !registerId || registerId->empty()) co_return;
        auto subtract = cajas->subtractCashFromCaja(*counted, *registerId);
        co_await std::move(subtract);
        SaleOrder changed = order.copyWith({.changeBreakdown = *counted});
        std::vector<std::string> keys{"changeBreakdown"};
        auto write = orders->updateOrder(std::move(changed), std::move(keys));
        co_await std::move(write);
    }
    auto finish = orders->updateOrderStatus(order.id);
    co_await std::move(finish);
}

QCoro::Task<void> OrdersPosPage::_showCancelOrderDialog(SaleOrder order) {
    const auto& user = auth_->currentUser();
    if (!user || blankOrMissing(user->cajaId)) {
        notify("No hay una caja activa para cancelar la orden.", viewkit::Notice::Error);
        co_return;
    }
    if (blankOrMissing(user->employeerId)) {
        notify("El usuario no tiene un empleado asociado para cancelar órdenes.", viewkit::Notice::Error);
        co_return;
    }
    QPointer<OrdersPosPage> self(this);
    auto* dialog = new CancelOrderDialog(order.id, order.status, order.totalPaid, *user->cajaId, *user->employeerId,
                                         user->fullName(), this);
    std::optional<cloud::Map> payload = co_await viewkit::showDialog<cloud::Map>(dialog);
    if (!payload || !self) co_return;
    _hiddenOrderIds.insert(order.id);
    build();
    notify("La cancelación se está procesando.", viewkit::Notice::Pending);
    (void)_cancelOrderInBackground(order.id, std::move(*payload));
}

QCoro::Task<void> OrdersPosPage::_cancelOrderInBackground(std::string orderId, cloud::Map payload) {
    QPointer<OrdersPosPage> self(this);
    SalesCubit& sales = AppScope::of(this).get<SalesCubit>();
    FunctionResult result;
    try {
        auto call = sales.cancelSale(std::move(payload));
        result = co_await std::move(call);
    } catch (const std::exception& e) {
        result = FunctionResult::failure(e.what());
    }
    if (!self) co_return;
    if (isSuccess(result)) {
        notify("Orden cancelada correctamente.", viewkit::Notice::Success);
        co_return;
    }
    _hiddenOrderIds.erase(orderId);
    build();
    notify(q(result.messageOr("No fue posible cancelar la orden.")), viewkit::Notice::Error);
}

QCoro::Task<void> OrdersPosPage::_printKitchenOrder(SaleOrder order) {
    QPointer<OrdersPosPage> self(this);
    try {
        const bool driveThru = order.isDriveThru;
        const bool takeaway = order.isTakeaway;
        auto job = printKitchenTicket(std::move(order), driveThru, takeaway);
        co_await std::move(job);
        if (self) notify("Orden enviada a cocina.", viewkit::Notice::Plain);
    } catch (const std::exception& e) {
        if (self) notify(QString("No se pudo imprimir el ticket de cocina: ") + e.what(), viewkit::Notice::Error);
    }
}

QCoro::Task<void> OrdersPosPage::_printKitchenPlain(SaleOrder order) {
    try {
        auto job = printKitchenTicket(std::move(order));
        co_await std::move(job);
    } catch (const std::exception& e) {
        corvane::log::console(std::string("Error al imprimir ticket de cocina: ") + e.what());
    }
}

QCoro::Task<void> OrdersPosPage::_printOrder(SaleOrder order) {
    QPointer<OrdersPosPage> self(this);
    const bool statement = order.outstandingBalance() > 0;
    try {
        auto job = _printSaleReceipt(ordersview::saleReceiptFromOrder(order), statement);
        co_await std::move(job);
        if (self)
            notify(statement ? "Cuenta enviada a la impresora de ventas." : "Orden enviada a la impresora de ventas.",
                   viewkit::Notice::Plain);
    } catch (const std::exception& e) {
        if (self) notify(QString("No se pudo imprimir la orden: ") + e.what(), viewkit::Notice::Error);
    }
}

void OrdersPosPage::_showInvoiceInfo(const SaleOrder& order) {
    QPointer<OrdersPosPage> self(this);
    (void)viewkit::showDialog(new InvoiceInfoDialog(order, this, [self](const QString& notice) {
        if (self) self->notify(notice, viewkit::Notice::Warning);
    }));
}
