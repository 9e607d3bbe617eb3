/*
 * Builds the three-column orders view and keeps it in step with the cubits. Listeners on orders,
 * organisation, categories, inventory and contacts end in build(), which picks the stack's page
 * for the orders' state and, once they are loaded, calls buildColumns(). That splits the orders,
 * checks rows against what they were built from (builtRows_) and has modelFor() describe those
 * that no longer match. Card buttons come back through actionsFor(), which looks the order up by
 * id. The sets of expanded, hidden, paying and finishing ids are page state: a change to one shows
 * after the next build().
 */
#include "features/orders/presentation/pages/orders_pos_page.h"

#include "cloud/connection_events.h"
#include "cloud/firestore.h"
#include "common/app_scope.h"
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

// These tables, views_ and builtRows_ share one index, the number of the Column. buildColumns()
// turns it back with static_cast<Column>(c), so a change in the enum's order has to be repeated
// here.
const QColor kColumnColours[3] = {formpalette::kBlue700, formpalette::kAmber, formpalette::kGreen700};
const char* kColumnTitles[3] = {"En Progreso", "Terminadas / Por Pagar", "Pagadas"};
const char* kColumnNames[3] = {"inProgressColumn", "toPayColumn", "paidColumn"};
const char* kCountNames[3] = {"inProgressCount", "toPayCount", "paidCount"};
const LineIcon kColumnIcons[3] = {LineIcon::Clock, LineIcon::PointOfSale, LineIcon::Check};

QString q(const std::string& s) { return QString::fromStdString(s); }

// Room of `px` across that gives way when the page is narrow (a small screen), down to nothing; with room
// to spare it is all there.
void giveWay(QBoxLayout* layout, int px) {
    layout->addSpacerItem(new QSpacerItem(px, 0, QSizePolicy::Preferred, QSizePolicy::Minimum));
}

// The column's header card; its colour follows the column (the "column" property). Its inner margins give
// half their room on a small screen, and the title takes two lines, rather than the page growing wider than
// the window.
QWidget* infoCard(const QColor& colour, LineIcon icon, const QString& title, QLabel*& count, const char* countName,
                  const char* column) {
    auto* card = new QFrame;
    card->setObjectName("ordersInfoCard");
    card->setProperty("column", column);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(8, 10, 8, 10);
    h->setSpacing(5);
    giveWay(h, 8);
    auto* i = new QLabel;
    i->setPixmap(linePixmap(icon, 28, colour));
    h->addWidget(i);
    giveWay(h, 5);
    auto* t = new QLabel(title);
    t->setObjectName("ordersInfoTitle");
    t->setWordWrap(true);
    h->addWidget(t, 1);
    giveWay(h, 5);
    // Handed back through the reference parameter: the constructor passes views_[c].count, and
    // buildColumns() later writes the column's number of orders into it.
    count = new QLabel("0");
    count->setObjectName(countName);
    count->setAlignment(Qt::AlignCenter);
    count->setMinimumWidth(40);
    count->setProperty("column", column);
    h->addWidget(count);
    giveWay(h, 8);
    return card;
}

}  // namespace

// The widgets are made first, then the cubits are looked up and listened to, and the loads start
// last: build() and the listeners use body_, views_ and the cubit pointers, so these have to be
// set by then.
OrdersPosPage::OrdersPosPage(QWidget* parent) : QWidget(parent) {
    setObjectName("OrdersPosPage");
    auto* root = new QHBoxLayout(this);
    root->setContentsMargins(8, 16, 8, 16);
    root->setSpacing(0);
    giveWay(root, 8);
    // Holds four pages (empty, loading, error, columns), one shown at a time; build() chooses
    // which.
    body_ = new QStackedWidget;
    root->addWidget(body_, 1);
    giveWay(root, 8);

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
    headers->setSpacing(8);
    for (int c = 0; c < 3; ++c) {
        if (c > 0) giveWay(headers, 8);
        headers->addWidget(infoCard(kColumnColours[c], kColumnIcons[c], kColumnTitles[c], views_[c].count,
                                    kCountNames[c], kColumnNames[c]),
                           1);
    }
    cv->addLayout(headers);
    auto* lists = new QHBoxLayout;
    lists->setSpacing(0);
    for (int c = 0; c < 3; ++c) {
        if (c > 0) {
            auto* rule = new QFrame;
            rule->setFrameShape(QFrame::VLine);
            rule->setObjectName("ordersColumnRule");
            lists->addSpacing(3);
            giveWay(lists, 4);
            lists->addWidget(rule);
            lists->addSpacing(3);
            giveWay(lists, 4);
        }
        auto* scroll = new QScrollArea;
        scroll->setObjectName(kColumnNames[c]);
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setLook(scroll, "transparent");
        // The order id is the row's key. findShown() looks rows up by it, and buildColumns()
        // passes syncRows() its keys in the same form.
        views_[c].model = new OrderCardListModel([](const OrderCardModel& m) { return m.order.id; }, nullptr, this);
        OrderCardListModel* model = views_[c].model;
        views_[c].cards = new ModelWidgetList(
            model,
            [this, model](int row) {
                ++cardsBuilt_;
                const OrderCardModel& m = model->at(row);
                // The actions get the id and not the order, so that a button pressed later works
                // on the row's current order instead of a copy from when the card was made.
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

    // A new orders state leaves generation_ alone, so rows whose order and flags are the same keep
    // their cards.
    viewkit::listen(this, *orders_, [this](const OrdersStates&) { build(); });
    // These change what every card shows: all rows are built again.
    viewkit::listen(this, *organization_, [this](const OrganizationState& s) {
        if (auto* loaded = std::get_if<OrganizationLoaded>(&s))
            (void)preloadOrganizationLogo(loaded->organization.logoUrl);
        // Advanced before build(), because buildColumns() compares it with the number stored for
        // each row: a row built at 4 no longer matches at 5 and is made again. Advanced
        // afterwards, the cards would keep the old data until some later build.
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

    connect(&cloud::ConnectionEvents::instance(), &cloud::ConnectionEvents::restored, this,
            [this] { reloadAfterReconnect(); });
    initState();
    // Draws the state the cubits are in now, which may already be loaded from earlier use.
    build();
}

OrdersPosPage::~OrdersPosPage() { *alive_ = false; }

// Starts the loads and returns without waiting; results arrive through the constructor's
// listeners. The orders need a branch, while contacts, categories and inventory are asked for when
// both an organisation id and a branch are there.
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

// Does nothing without a signed-in user. The loads are asked for before the kept operations are
// sent again, and none of them is waited for here.
void OrdersPosPage::reloadAfterReconnect() {
    const auto& user = auth_->currentUser();
    if (!user) return;
    corvane::log::console("🔄 La nube volvió: cargando de nuevo los datos de las órdenes");
    (void)organization_->fetchMyOrganization(user->orgId);
    // Watched again unless the list is loaded: a loaded one registers again by itself, while one
    // that ended in an error needs a new watch.
    if (user->branchId && !orders_->is<OrdersLoaded>()) orders_->watchOrdersByBranchId(*user->branchId);
    if (!user->orgId.empty() && user->branchId) {
        (void)contacts_->fetchContactsByOrgId(user->orgId);
        (void)categories_->fetchCategoriesByBranchId(*user->branchId);
        (void)inventory_->fetchBranchInventory(*user->branchId);
    }
    // A payment or cancellation whose answer never came goes again with its key: the function tells what it
    // recorded (or records it now: the money was taken at the counter).
    resendKeptOperations();
    // The register a payment is charged to, when its read failed while the cloud was away.
    auto& registers = AppScope::of(this).get<CajaCubit>();
    if (const std::string id = TerminalContext::of(this).chargedRegisterId();
        !id.empty() && !registers.is<CajaLoaded>())
        (void)registers.fetchCajasByCajaId(id);
}

// Payments go out with resume set and cancellations without a request, which tells both senders to
// repeat the kept operation instead of making a new one. The orders may not be loaded at this
// point; that costs only the order's number in the messages.
void OrdersPosPage::resendKeptOperations() {
    OrderOperations& operations = AppScope::of(this).get<OrderOperations>();
    const auto* loaded = orders_->as<OrdersLoaded>();
    // Gives a pointer into the loaded orders, or null when they are not loaded or the id is not
    // among them. The callers then name the order by "#" and its id.
    auto find = [loaded](const std::string& id) -> const SaleOrder* {
        if (loaded)
            for (const SaleOrder& o : loaded->orders)
                if (o.id == id) return &o;
        return nullptr;
    };
    for (const std::string& id : operations.keptPayments())
        if (auto kept = operations.pendingPayment(id)) {
            const SaleOrder* order = find(id);
            (void)sendPayment(std::move(*kept), true, order ? ordersview::orderNumberText(*order) : "#" + id);
        }
    for (const std::string& id : operations.keptCancellations()) {
        const SaleOrder* order = find(id);
        // Hidden while the answer is awaited, as after a cancellation from the dialog;
        // _cancelOrderInBackground() takes the id out again if the order turns out not to be
        // cancelled.
        _hiddenOrderIds.insert(id);
        (void)_cancelOrderInBackground(id, std::nullopt, order ? ordersview::orderNumberText(*order) : "#" + id);
    }
    // One redraw for the whole batch of hidden orders.
    build();
}

std::optional<double> OrdersPosPage::dollarPrice() const { return TerminalContext::of(this).dollarPrice(); }

void OrdersPosPage::setWorking(std::set<std::string>& ids, const std::string& orderId, bool working) {
    // Returns without a redraw when the set already says so: insert() reports false for an id that
    // is there, erase() reports 0 for one that is not. Callers may therefore set the same flag
    // twice, as _finishOrder() does.
    if (working ? !ids.insert(orderId).second : ids.erase(orderId) == 0) return;
    build();
}

void OrdersPosPage::notify(const QString& message, viewkit::Notice kind, std::chrono::milliseconds duration) {
    viewkit::showSnackBar(this, {.message = message, .kind = kind, .duration = duration});
}

// Safe to call at any time after construction, since it derives everything from the current state.
// The columns are filled before they are shown, so the old cards do not appear first.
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
        // The remaining state, before any load has begun, shows a blank page.
        body_->setCurrentWidget(empty_);
    }
}

// Reads the flag sets, contactNames_, the categories and the inventory. Whatever is read here must
// also be covered by BuiltRow, either as a field or through generation_; otherwise a change to it
// would leave the old card standing.
OrderCardModel OrdersPosPage::modelFor(const SaleOrder& order, Column column, std::optional<double> price) const {
    OrderCardModel m;
    m.order = order;
    m.column = column;
    m.expanded = _expandedOrderIds.count(order.id) > 0;
    m.paying = _payingOrderIds.count(order.id) > 0;
    m.finishing = _finishingOrderIds.count(order.id) > 0;
    m.dollarPrice = price;
    // An empty client id counts as no client, so the name stays empty. With a client but no
    // contacts loaded, the lookup gets a null list.
    if (order.clientId && !order.clientId->empty())
        m.clientName = ordersview::clientDisplayName(*order.clientId, contactNames_ ? &*contactNames_ : nullptr);
    // Orders in progress show their lines whether expanded or not; in the other two columns the
    // lines follow the expanded flag.
    m.linesShown = column == Column::inProgress || m.expanded;
    if (m.linesShown) {
        const auto* cats = categories_->as<CategoriesLoaded>();
        m.categoriesLoaded = cats != nullptr;
        if (cats) {
            // The inventory may load after the categories. Until then the grouping gets null, and
            // the inventory's listener has the rows built again once it arrives.
            const auto* inv = inventory_->as<BranchInventoryLoaded>();
            for (auto& [key, lines] :
                 ordersview::groupProductsByCategory(order.products, inv ? &inv->inventory : nullptr)) {
                // A key that matches no loaded category is still shown, under the heading "Otros",
                // so no line is dropped from the card.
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
    // Written out because this method returns nothing and takes the order by reference, unlike the
    // coroutines that run() wraps.
    a.showInvoice = [this, orderId] {
        if (const SaleOrder* o = findShown(orderId)) _showInvoiceInfo(*o);
    };
    a.toggleExpanded = [this, orderId] {
        // A toggle in one step: erase() returns 0 when the id was not expanded, and then it is
        // inserted.
        if (!_expandedOrderIds.erase(orderId)) _expandedOrderIds.insert(orderId);
        build();
    };
    return a;
}

// The pointer leads into a column's model and holds until its rows are next synchronised. Use it
// at once or copy the order; do not keep it across a build() or a co_await. Hidden orders are not
// found, as they have no row.
const SaleOrder* OrdersPosPage::findShown(const std::string& orderId) const {
    for (const ColumnView& view : views_)
        if (const int row = view.model->rowOf(orderId); row >= 0) return &view.model->at(row).order;
    return nullptr;
}

// Call it only while the orders are loaded, as build() does: the loaded state is used without a
// null check.
void OrdersPosPage::buildColumns() {
    // Renewed on each pass and before any modelFor() call, which reads it. It stays empty, rather
    // than an empty list, while the contacts are not loaded.
    contactNames_.reset();
    if (auto* contacts = contacts_->as<ContactsLoaded>()) {
        contactNames_.emplace();
        for (const Contact& c : contacts->contacts) contactNames_->push_back({c.id, c.name});
    }
    const auto* loaded = orders_->as<OrdersLoaded>();
    const std::vector<std::string> hidden(_hiddenOrderIds.begin(), _hiddenOrderIds.end());
    // The three lists hold pointers to orders, not copies, so the loaded state has to stay in
    // place until this method ends.
    const ordersview::Columns split = ordersview::splitColumns(loaded->orders, corvane::Clock::now(), hidden);
    const std::array<const std::vector<const SaleOrder*>*, 3> lists{&split.inProgress, &split.toPay, &split.paid};
    // Leads from an order's address, as the split lists give it, to the shared pointer that owns
    // it. The lookup with at() below relies on the lists pointing at the very elements of
    // loaded->orders.
    std::unordered_map<const SaleOrder*, const std::shared_ptr<const SaleOrder>*> sharedOf;
    sharedOf.reserve(loaded->orders.size());
    for (std::size_t i = 0; i < loaded->orders.size(); ++i)
        sharedOf.emplace(&loaded->orders[i], &loaded->orders.shared(i));
    const std::optional<double> price = dollarPrice();
    for (int c = 0; c < 3; ++c) {
        const std::vector<const SaleOrder*>& list = *lists[c];
        // The keys in display order, top to bottom; position i here is position i in list, which
        // the row builder below counts on.
        std::vector<std::string> keys;
        keys.reserve(list.size());
        for (const SaleOrder* o : list) keys.push_back(o->id);
        std::unordered_map<std::string, BuiltRow> built;
        built.reserve(list.size());
        for (const SaleOrder* o : list)
            built.emplace(
                o->id, BuiltRow{*sharedOf.at(o), _expandedOrderIds.count(o->id) > 0, _payingOrderIds.count(o->id) > 0,
                                _finishingOrderIds.count(o->id) > 0, generation_});
        auto& before = builtRows_[c];
        // Tells whether a row's card can stay. Orders are compared by shared pointer, not by
        // content, which is quick; the old map keeps its orders alive, so an address cannot be
        // reused by a new one. An order that goes from column 0 to column 1 has no entry in the
        // second map, so its card is built for the new column.
        auto stillRight = [&](const OrderCardModel& m) {
            const auto was = before.find(m.order.id);
            if (was == before.end()) return false;
            const BuiltRow& now = built.at(m.order.id);
            return was->second.order == now.order && was->second.expanded == now.expanded &&
                   was->second.paying == now.paying && was->second.finishing == now.finishing &&
                   was->second.generation == now.generation;
        };
        views_[c].count->setText(QString::number(list.size()));
        views_[c].model->syncRows(keys, stillRight,
                                  [&](std::size_t i) { return modelFor(*list[i], static_cast<Column>(c), price); });
        // Replaced after syncRows(), since stillRight reads the old entries through this reference
        // during the call.
        before = std::move(built);
    }
}

std::vector<OrderCard*> OrdersPosPage::cardsOf(Column column) const {
    const ModelWidgetList* list = views_[static_cast<int>(column)].cards;
    std::vector<OrderCard*> out;
    out.reserve(static_cast<std::size_t>(list->count()));
    // The static cast holds because the factory given to the list in the constructor returns an
    // OrderCard for every row.
    for (int row = 0; row < list->count(); ++row) out.push_back(static_cast<OrderCard*>(list->widgetAt(row)));
    return out;
}
