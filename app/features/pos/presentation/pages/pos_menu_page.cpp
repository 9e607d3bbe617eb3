#include "features/pos/presentation/pages/pos_menu_page.h"

#include "app/app_scope.h"
#include "common/form_palette.h"
#include "common/money.h"
#include "components/label.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/pos/presentation/widgets/menu_product_tile.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

#include <algorithm>
#include <map>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QWidget* centred(QWidget* w) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->addStretch(1);
    l->addWidget(w, 0, Qt::AlignCenter);
    l->addStretch(1);
    return box;
}

// A scrolling list the page's dark ground shows through; its rows go into the returned layout's host.
template <typename Layout>
QScrollArea* scrollList(const char* name, Layout*& rows) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setLook(scroll, "transparent");
    auto* host = new QWidget;
    rows = new Layout(host);
    rows->setContentsMargins(0, 0, 6, 0);
    scroll->setWidget(host);
    scroll->viewport()->setAutoFillBackground(false);
    host->setAutoFillBackground(false);
    return scroll;
}

QWidget* spinner() { return centred(new viewkit::CircularProgressIndicator(40, formpalette::kGold)); }

QWidget* message(const QString& text, const char* name, const char* look = "menuMessage") {
    auto* l = components::wrappedLabel(text, look, nullptr, name);
    l->setAlignment(Qt::AlignCenter);
    return centred(l);
}

// The last six characters of an id (all of it when shorter).
QString lastSix(const std::string& id) {
    const QString s = q(id);
    return s.size() > 6 ? s.right(6) : s;
}

// A time as "2025-03-05 09:07".
QString minuteText(const corvane::DateTime& t) { return t.toQDateTime().toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")); }

// A quantity as a real's default text: 3 reads "3.0".
QString realText(double v) { return q(cloud::Value(v).toDisplayString()); }

// A request's status: its text and the "state" its card and chip are coloured by.
struct StatusLook {
    const char* text;
    const char* state;
};
StatusLook lookOf(RequestStatus s) {
    switch (s) {
        case RequestStatus::pending: return {"Pendiente", "pending"};
        case RequestStatus::approved: return {"Aprobado", "approved"};
        case RequestStatus::rejected: return {"Rechazado", "rejected"};
        case RequestStatus::delivered: return {"Entregado", "delivered"};
        case RequestStatus::shipped: return {"Enviado", "shipped"};
    }
    return {"", ""};
}

// A request's card: its frame and the column its lines go into.
QVBoxLayout* cardColumn(QFrame* card, const char* name, const ProductRequest& r) {
    card->setObjectName(name);
    card->setProperty("requestId", q(r.id));
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(4);
    return col;
}

// Under a card's title: when, the notes (when there are any) and the heading of its products.
void addCardLines(QVBoxLayout* col, const QString& when, const ProductRequest& r, const QString& heading) {
    col->addWidget(components::wrappedLabel(when, "menuCardText"));
    if (r.notes && !r.notes->empty())
        col->addWidget(components::wrappedLabel(QStringLiteral("Notas: ") + q(*r.notes), "menuCardText"));
    col->addWidget(components::wrappedLabel(heading, "menuCardSubtitle"));
}

QPushButton* smallButton(const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setFixedSize(44, 40);
    return b;
}

}  // namespace

PosMenuPage::PosMenuPage(QWidget* parent) : QWidget(parent) {
    setObjectName("PosMenuPage");
    setAttribute(Qt::WA_StyledBackground, true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(12);

    auto* bar = new QWidget(this);
    tabBar_ = new QHBoxLayout(bar);
    tabBar_->setContentsMargins(0, 0, 0, 0);
    tabBar_->setSpacing(16);
    tabBar_->addWidget(_buildTabButton(QStringLiteral("Catálogo"), QStringLiteral("catalog"), QStringLiteral("▤")));
    tabBar_->addWidget(_buildTabButton(QStringLiteral("Solicitar Productos"), QStringLiteral("requests"), QStringLiteral("✚")));
    tabBar_->addWidget(_buildTabButton(QStringLiteral("Recibir Pedido"), QStringLiteral("receive"), QStringLiteral("⇩")));
    tabBar_->addStretch(1);
    send_ = new QPushButton(QStringLiteral("➤  Enviar Solicitud"), bar);
    send_->setObjectName("MenuSendRequest");
    send_->setMinimumHeight(48);
    connect(send_, &QPushButton::clicked, this, [this] { _createProductRequest(); });
    tabBar_->addWidget(send_);
    col->addWidget(bar);

    body_ = new QVBoxLayout;
    col->addLayout(body_, 1);
}

void PosMenuPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    if (started_) return;
    started_ = true;
    // The page reaches the shared state holders once it is in the tree.
    AppScope& scope = AppScope::of(this);
    auto again = [this](const auto&) { rebuild(); };
    viewkit::listen(this, scope.get<CatalogCubit>(), again);
    viewkit::listen(this, scope.get<CategoryCubit>(), again);
    viewkit::listen(this, scope.get<BranchInventoryCubit>(), again);
    viewkit::listen(this, scope.get<ProductRequestCubit>(), again);
    rebuild();
    // The loads the page shows, when the user has a branch and an organisation.
    const auto& user = scope.get<AuthCubit>().currentUser();
    if (!user || !user->branchId) return;
    const std::string branch = *user->branchId;
    (void)scope.get<BranchInventoryCubit>().fetchBranchInventory(branch);
    (void)scope.get<CategoryCubit>().fetchCategoriesByBranchId(branch);
    (void)scope.get<CatalogCubit>().fetchProductsByOrgId(user->orgId);
    (void)scope.get<ProductRequestCubit>().fetchProductRequestsByBranchId(branch);
}

QPushButton* PosMenuPage::_buildTabButton(const QString& text, const QString& key, const QString& icon) {
    auto* b = new QPushButton(icon + QStringLiteral("  ") + text);
    b->setObjectName(QStringLiteral("MenuTab_") + key);
    setLook(b, "menuTab");
    b->setMinimumHeight(48);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QPushButton::clicked, this, [this, key] { setCurrentTab(key); });
    tabButtons_.emplace_back(key, b);
    return b;
}

void PosMenuPage::setCurrentTab(const QString& key) {
    tab_ = key;
    rebuild();
}

void PosMenuPage::rebuild() {
    if (!started_) return;
    for (auto& [key, b] : tabButtons_) {
        const bool on = key == tab_;
        b->setProperty("selected", on);
        restyle(b);
    }
    send_->setVisible(tab_ == QLatin1String("requests") && !selection_.empty());
    if (content_) viewkit::discardWidget(content_);
    noteEntry_ = nullptr;
    content_ = _buildTabContent();
    body_->addWidget(content_);
    content_->show();
}

QWidget* PosMenuPage::_buildTabContent() {
    if (tab_ == QLatin1String("requests")) return _buildRequestsTab();
    if (tab_ == QLatin1String("receive")) return _buildReceiveTab();
    return _buildCatalogTab();
}

// ---- catalogue --------------------------------------------------------------------------------------------

QWidget* PosMenuPage::_buildCatalogTab() {
    auto* tab = new QWidget;
    tab->setObjectName("MenuCatalogTab");
    auto* col = new QVBoxLayout(tab);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);
    col->addWidget(buildCategoryBar());
    col->addWidget(buildProductGrid(), 1);
    return tab;
}

QWidget* PosMenuPage::buildCategoryBar() {
    auto* bar = new QWidget;
    bar->setObjectName("MenuCategoryBar");
    bar->setFixedHeight(70);
    AppScope& scope = AppScope::of(this);
    const auto& inventory = scope.get<BranchInventoryCubit>();
    const auto& categories = scope.get<CategoryCubit>();
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    if (inventory.is<BranchInventoryLoading>() || categories.is<CategoryLoading>()) {
        row->addWidget(new viewkit::CircularProgressIndicator(28, formpalette::kGold));
        row->addStretch(1);
        return bar;
    }
    const auto* loadedCats = categories.as<CategoriesLoaded>();
    const auto* rows = inventory.as<BranchInventoryLoaded>();
    if (!loadedCats || !rows) return bar;
    std::vector<Category> shown;
    for (const auto& c : loadedCats->categories) {
        const bool used = std::any_of(rows->inventory.begin(), rows->inventory.end(),
                                      [&](const BranchInventory& r) { return r.categoryId && *r.categoryId == c.id; });
        if (used) shown.push_back(c);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Category& a, const Category& b) { return a.name < b.name; });
    auto chip = [&](const QString& text, const std::string& id) {
        auto* b = new QPushButton(text, bar);
        b->setObjectName("MenuCategoryChip");
        b->setProperty("categoryId", q(id));
        b->setMinimumHeight(46);
        const bool on = id == category_;
        b->setProperty("selected", on);
        connect(b, &QPushButton::clicked, this, [this, id] {
            category_ = id;
            rebuild();
        });
        row->addWidget(b);
    };
    chip(QStringLiteral("Todos"), "");
    for (const auto& c : shown) chip(q(c.name), c.id);
    row->addStretch(1);
    return bar;
}

QWidget* PosMenuPage::buildProductGrid() {
    AppScope& scope = AppScope::of(this);
    const auto& catalog = scope.get<CatalogCubit>();
    const auto& inventory = scope.get<BranchInventoryCubit>();
    const auto* products = catalog.as<CatalogLoaded>();
    const auto* rows = inventory.as<BranchInventoryLoaded>();
    if (!products || !rows) {
        if (catalog.is<CatalogLoading>() || inventory.is<BranchInventoryLoading>()) return spinner();
        return message(QStringLiteral("No hay productos disponibles"), "MenuNoProducts");
    }
    std::map<std::string, const BranchInventory*> byProduct;
    for (const auto& r : rows->inventory) byProduct[r.productId] = &r;  // a later row for one product wins
    std::vector<const Product*> shown;
    for (const auto& p : products->products) {
        auto it = byProduct.find(p.id);
        if (it == byProduct.end()) continue;
        if (!category_.empty() && it->second->categoryId.value_or("") != category_) continue;
        shown.push_back(&p);
    }
    std::stable_sort(shown.begin(), shown.end(), [](const Product* a, const Product* b) { return a->name < b->name; });

    QGridLayout* grid = nullptr;
    auto* scroll = scrollList("MenuProductGrid", grid);
    grid->setSpacing(12);
    constexpr int kColumns = 6;
    // Tiles 5 wide by 7 high: the height follows the column width of the page.
    const int columnWidth = std::max(120, (width() - 32 - 12 * (kColumns - 1) - 6) / kColumns);
    int i = 0;
    for (const Product* p : shown) {
        const std::string id = p->id;
        const bool selected = quantityOf(id) > 0;
        auto* tile = new MenuProductTile(*p, 0, byProduct[id]->active, selected, [this, id, selected] {
            if (selected) _removeFromRequest(id);
            else _addToRequest(id);
        });
        tile->setFixedHeight(columnWidth * 7 / 5);
        grid->addWidget(tile, i / kColumns, i % kColumns);
        ++i;
    }
    for (int c = 0; c < kColumns; ++c) grid->setColumnStretch(c, 1);
    grid->setRowStretch(i / kColumns + 1, 1);
    return scroll;
}

// ---- selection ----------------------------------------------------------------------------------------------

double PosMenuPage::quantityOf(const std::string& productId) const {
    for (const auto& [id, qty] : selection_)
        if (id == productId) return qty;
    return 0;
}

void PosMenuPage::_addToRequest(const std::string& productId) {
    auto it = std::find_if(selection_.begin(), selection_.end(), [&](const auto& e) { return e.first == productId; });
    if (it != selection_.end()) it->second += 1;
    else selection_.emplace_back(productId, 1.0);
    if (const auto* products = AppScope::of(this).get<CatalogCubit>().as<CatalogLoaded>())
        for (const Product& p : products->products)
            if (p.id == productId) selectedNames_[productId] = p.name;
    rebuild();
}

void PosMenuPage::_removeFromRequest(const std::string& productId) {
    std::erase_if(selection_, [&](const auto& e) { return e.first == productId; });
    rebuild();
}

void PosMenuPage::_updateQuantity(const std::string& productId, double quantity) {
    if (quantity <= 0) return _removeFromRequest(productId);
    auto it = std::find_if(selection_.begin(), selection_.end(), [&](const auto& e) { return e.first == productId; });
    if (it != selection_.end()) it->second = quantity;
    rebuild();
}

// ---- requests -------------------------------------------------------------------------------------------------

QWidget* PosMenuPage::_buildRequestsTab() {
    auto* tab = new QWidget;
    tab->setObjectName("MenuRequestsTab");
    auto* col = new QVBoxLayout(tab);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);
    AppScope& scope = AppScope::of(this);

    if (!selection_.empty()) {
        auto* panel = new QFrame;
        panel->setObjectName("MenuSelectionPanel");
        auto* pl = new QVBoxLayout(panel);
        pl->setContentsMargins(16, 12, 16, 12);
        pl->setSpacing(8);
        pl->addWidget(components::wrappedLabel(QStringLiteral("Productos Seleccionados:"), "menuHeading"));
        const auto* products = scope.get<CatalogCubit>().as<CatalogLoaded>();
        const bool inventoryLoaded = scope.get<BranchInventoryCubit>().is<BranchInventoryLoaded>();
        for (const auto& [id, qty] : selection_) {
            if (!products || !inventoryLoaded) continue;
            auto pit = std::find_if(products->products.begin(), products->products.end(), [&](const Product& p) { return p.id == id; });
            if (pit == products->products.end()) continue;
            auto* row = new QWidget;
            row->setObjectName("MenuSelectionRow");
            row->setProperty("productId", q(id));
            auto* r = new QHBoxLayout(row);
            r->setContentsMargins(0, 0, 0, 0);
            auto* text = new QVBoxLayout;
            text->addWidget(components::wrappedLabel(q(pit->name), "menuItemName"));
            text->addWidget(
                components::wrappedLabel(QStringLiteral("Stock actual: 0 ") + q(pit->unidad), "menuItemStock"));
            r->addLayout(text, 1);
            const std::string pid = id;
            const double current = qty;
            auto* minus = smallButton(QStringLiteral("−"), "MenuSelectionMinus");
            connect(minus, &QPushButton::clicked, this, [this, pid, current] { _updateQuantity(pid, current - 1); });
            auto* amount =
                components::wrappedLabel(QString::number(qty, 'f', 0), "menuHeading", nullptr, "MenuSelectionQuantity");
            amount->setMinimumWidth(40);
            amount->setAlignment(Qt::AlignCenter);
            auto* plus = smallButton(QStringLiteral("+"), "MenuSelectionPlus");
            connect(plus, &QPushButton::clicked, this, [this, pid, current] { _updateQuantity(pid, current + 1); });
            auto* bin = smallButton(QStringLiteral("✕"), "MenuSelectionRemove");
            connect(bin, &QPushButton::clicked, this, [this, pid] { _removeFromRequest(pid); });
            r->addWidget(minus);
            r->addWidget(amount);
            r->addWidget(plus);
            r->addWidget(bin);
            pl->addWidget(row);
        }
        noteEntry_ = new QTextEdit;
        noteEntry_->setObjectName("MenuRequestNote");
        noteEntry_->setPlaceholderText(QStringLiteral("Notas adicionales (opcional)"));
        noteEntry_->setPlainText(note_);
        noteEntry_->setFixedHeight(noteEntry_->fontMetrics().lineSpacing() * 3 + 20);
        connect(noteEntry_, &QTextEdit::textChanged, this, [this] {
            if (noteEntry_) note_ = noteEntry_->toPlainText();
        });
        pl->addWidget(noteEntry_);
        col->addWidget(panel);
    }

    const auto& requests = scope.get<ProductRequestCubit>();
    QWidget* list = nullptr;
    if (requests.is<ProductRequestLoading>()) {
        list = spinner();
    } else if (const auto* error = requests.as<ProductRequestError>()) {
        list = message(QStringLiteral("Error: ") + q(error->message), "MenuRequestsError", "menuError");
    } else if (const auto* loaded = requests.as<ProductRequestLoaded>()) {
        if (loaded->requests.empty()) {
            list = message(QStringLiteral("No hay solicitudes de productos"), "MenuNoRequests");
        } else {
            QVBoxLayout* hl = nullptr;
            list = scrollList("MenuRequestList", hl);
            hl->setSpacing(10);
            for (const auto& r : loaded->requests) hl->addWidget(buildRequestCard(r));
            hl->addStretch(1);
        }
    } else {
        list = message(QStringLiteral("No hay solicitudes disponibles"), "MenuRequestsNone");
    }
    col->addWidget(list, 1);
    return tab;
}

QWidget* PosMenuPage::buildRequestCard(const ProductRequest& r) {
    const StatusLook look = lookOf(r.status);
    auto* card = new QFrame;
    auto* col = cardColumn(card, "MenuRequestCard", r);
    card->setProperty("state", QString::fromLatin1(look.state));
    auto* top = new QHBoxLayout;
    top->addWidget(components::wrappedLabel(QStringLiteral("Solicitud #") + lastSix(r.id), "menuCardTitle", nullptr,
                                            "MenuRequestTitle"),
                   1);
    auto* status = components::wrappedLabel(q(look.text), "menuStatusChip", nullptr, "MenuRequestStatus");
    status->setProperty("state", QString::fromLatin1(look.state));
    top->addWidget(status);
    col->addLayout(top);
    const char* plain = "menuCardText";
    addCardLines(col, QStringLiteral("Fecha: ") + minuteText(r.timestamp), r, QStringLiteral("Productos:"));
    for (const auto& item : r.items) {
        auto* row = new QHBoxLayout;
        row->addWidget(components::wrappedLabel(q(item.productName), plain), 1);
        row->addWidget(
            components::wrappedLabel(realText(item.requestedQuantity) + QStringLiteral(" ") + q(item.unit), plain));
        col->addLayout(row);
    }
    return card;
}

void PosMenuPage::_createProductRequest() {
    if (selection_.empty()) {
        notice(QStringLiteral("Selecciona al menos un producto para solicitar"), viewkit::Notice::Warning);
        return;
    }
    AppScope& scope = AppScope::of(this);
    const auto* products = scope.get<CatalogCubit>().as<CatalogLoaded>();
    if (!products || !scope.get<BranchInventoryCubit>().is<BranchInventoryLoaded>()) return;
    const auto& user = scope.get<AuthCubit>().currentUser();

    ProductRequest request;
    const corvane::DateTime now = corvane::DateTime::now();
    request.id = std::to_string(now.toMillis());
    request.orgId = user ? user->orgId : "";
    request.branchId = user && user->branchId ? *user->branchId : "";
    request.branchName = "Sucursal";
    request.requestedByUserId = user ? user->uid : "";
    request.requestedByName = user ? user->name : "Usuario";
    request.status = RequestStatus::pending;
    request.timestamp = now;
    request.notes = (noteEntry_ ? noteEntry_->toPlainText() : note_).trimmed().toStdString();
    auto inCatalogue = [&](const std::string& id) {
        return std::find_if(products->products.begin(), products->products.end(),
                            [&](const Product& p) { return p.id == id; });
    };
    // A product that has left the catalogue since it was chosen cannot be requested. Nothing is sent
    // then: it leaves the selection, the cashier is told which one, and the rest goes with the next press.
    QStringList gone;
    for (const auto& [id, qty] : selection_) {
        if (inCatalogue(id) != products->products.end()) continue;
        auto name = selectedNames_.find(id);
        gone << q(name != selectedNames_.end() ? name->second : id);
    }
    if (!gone.isEmpty()) {
        std::erase_if(selection_, [&](const auto& e) { return inCatalogue(e.first) == products->products.end(); });
        rebuild();
        notice(QStringLiteral("No se pudo solicitar: ") + gone.join(QStringLiteral(", ")) +
                   QStringLiteral(" (ya no está en el catálogo). Revisa la solicitud y envíala de nuevo."),
               viewkit::Notice::Error, 6000);
        return;
    }
    double total = 0;
    for (const auto& [id, qty] : selection_) {
        auto pit = inCatalogue(id);
        ProductRequestItem item;
        item.productId = id;
        item.productName = pit->name;
        item.productImage = pit->imageUrl;
        item.requestedQuantity = qty;
        item.unitPrice = pit->price;
        item.unit = pit->unidad;
        item.currentStock = 0;
        item.requestedStock = qty;
        total += item.unitPrice * qty;
        request.items.push_back(std::move(item));
    }
    request.totalAmount = total;

    [](QPointer<PosMenuPage> self, ProductRequestCubit* cubit, ProductRequest request) -> QCoro::Task<void> {
        co_await cubit->createProductRequest(std::move(request));
        if (!self) co_return;
        // Only a stored request empties the selection; after a failure it stays for another try, and the
        // list shows the error.
        if (!cubit->is<ProductRequestCreated>()) co_return;
        self->selection_.clear();
        self->selectedNames_.clear();
        self->note_.clear();
        self->rebuild();
        self->notice(QStringLiteral("Solicitud de productos enviada correctamente"), viewkit::Notice::Success);
    }(QPointer<PosMenuPage>(this), &scope.get<ProductRequestCubit>(), std::move(request));
}

// ---- receive ------------------------------------------------------------------------------------------------

QWidget* PosMenuPage::_buildReceiveTab() {
    const auto& requests = AppScope::of(this).get<ProductRequestCubit>();
    if (requests.is<ProductRequestLoading>()) return spinner();
    const auto* loaded = requests.as<ProductRequestLoaded>();
    if (!loaded) return message(QStringLiteral("No hay pedidos para recibir"), "MenuNothingToReceive");
    std::vector<const ProductRequest*> approved;
    for (const auto& r : loaded->requests)
        if (r.status == RequestStatus::approved) approved.push_back(&r);
    if (approved.empty()) {
        auto* box = new QWidget;
        box->setObjectName("MenuNoApproved");
        auto* l = new QVBoxLayout(box);
        l->addStretch(1);
        auto* icon = components::wrappedLabel(QStringLiteral("⇩"), "menuEmptyIcon");
        icon->setAlignment(Qt::AlignCenter);
        l->addWidget(icon);
        auto* text = components::wrappedLabel(QStringLiteral("No hay pedidos aprobados para recibir"), "menuMessage");
        text->setAlignment(Qt::AlignCenter);
        l->addWidget(text);
        l->addStretch(1);
        return box;
    }
    QVBoxLayout* hl = nullptr;
    auto* scroll = scrollList("MenuReceiveTab", hl);
    hl->setSpacing(10);
    for (const ProductRequest* r : approved) hl->addWidget(buildReceiveCard(*r));
    hl->addStretch(1);
    return scroll;
}

QWidget* PosMenuPage::buildReceiveCard(const ProductRequest& r) {
    auto* card = new QFrame;
    auto* col = cardColumn(card, "MenuReceiveCard", r);
    auto* top = new QHBoxLayout;
    top->addWidget(components::wrappedLabel(QStringLiteral("Pedido #") + lastSix(r.id), "menuCardTitle", nullptr,
                                            "MenuReceiveTitle"),
                   1);
    auto* receiveButton = new QPushButton(QStringLiteral("✓  Recibir"));
    receiveButton->setObjectName("MenuReceiveButton");
    receiveButton->setMinimumHeight(44);
    const ProductRequest copy = r;
    connect(receiveButton, &QPushButton::clicked, this, [this, copy] { receive(copy); });
    top->addWidget(receiveButton);
    col->addLayout(top);
    addCardLines(col, QStringLiteral("Aprobado el: ") + (r.approvedAt ? minuteText(*r.approvedAt) : QStringLiteral("N/A")), r,
                 QStringLiteral("Productos a recibir:"));
    for (const auto& item : r.items) {
        auto* row = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        text->addWidget(components::wrappedLabel(q(item.productName), "menuCardItem"));
        text->addWidget(components::wrappedLabel(QStringLiteral("Stock actual: ") +
                                                     QString::number(item.currentStock, 'f', 0) + QStringLiteral(" ") +
                                                     q(item.unit),
                                                 "menuCardStock"));
        row->addLayout(text, 1);
        row->addWidget(components::wrappedLabel(realText(item.requestedQuantity) + QStringLiteral(" ") + q(item.unit),
                                                "menuQuantityChip"));
        col->addLayout(row);
    }
    return card;
}

void PosMenuPage::receive(const ProductRequest& r) {
    [](QPointer<PosMenuPage> self, ProductRequestCubit* cubit, ProductRequest request) -> QCoro::Task<void> {
        self->notice(QStringLiteral("Procesando entrega..."), viewkit::Notice::Info, 2000);
        try {
            co_await cubit->deliverProductRequest(std::move(request));
            if (!self) co_return;
            if (const auto* error = cubit->as<ProductRequestError>()) {
                self->notice(QStringLiteral("Error: ") + q(error->message), viewkit::Notice::Error);
                co_return;
            }
            co_await QCoro::sleepFor(std::chrono::milliseconds(500));
            if (!self) co_return;
            self->_refreshAllData();
            self->notice(QStringLiteral("Pedido marcado como entregado e inventario actualizado"),
                         viewkit::Notice::Success);
        } catch (const std::exception& e) {
            if (self) self->notice(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), viewkit::Notice::Error);
        }
    }(QPointer<PosMenuPage>(this), &AppScope::of(this).get<ProductRequestCubit>(), r);
}

void PosMenuPage::_refreshAllData() {
    AppScope& scope = AppScope::of(this);
    const auto& user = scope.get<AuthCubit>().currentUser();
    if (!user || !user->branchId) return;
    (void)scope.get<BranchInventoryCubit>().fetchBranchInventory(*user->branchId);
    (void)scope.get<ProductRequestCubit>().fetchProductRequestsByBranchId(*user->branchId);
}

void PosMenuPage::notice(const QString& text, viewkit::Notice kind, int ms) {
    viewkit::showSnackBar(this, {.message = text, .kind = kind, .duration = std::chrono::milliseconds(ms)});
}
