/*
 * Runs the menu page: a row of tab buttons, one tab widget at a time, and the draft of a product
 * request that outlives the tabs. A tab reports taps through callbacks; the page changes the draft
 * and then calls draftChanged(), which updates the send button and the shown tab. Nothing is built
 * or loaded before the first showEvent. Sending and receiving run as coroutines that nobody waits
 * for, so they check that the page still exists after they resume.
 */
#include "features/pos/presentation/pages/pos_menu_page.h"

#include "common/app_scope.h"
#include "components/flow_layout.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/category_cubit.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/pos/presentation/pages/pos_menu_catalog_tab.h"
#include "features/pos/presentation/pages/pos_menu_receive_tab.h"
#include "features/pos/presentation/pages/pos_menu_requests_tab.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/snack_bar.h"

#include <QCoro/QCoroTimer>
#include <QPushButton>
#include <QStringList>
#include <QVBoxLayout>

#include <algorithm>

PosMenuPage::PosMenuPage(QWidget* parent) : QWidget(parent) {
    setObjectName("PosMenuPage");
    setAttribute(Qt::WA_StyledBackground, true);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(12);

    // The tabs, and "Enviar Solicitud" at the bar's right end; on a screen too narrow for all of them in
    // one row the button goes to the right end of a second row (the page never grows wider than the window).
    auto* bar = new QWidget(this);
    auto* tabBar = new FlowLayout(bar, 16, 8);
    tabBar->addWidget(_buildTabButton(QStringLiteral("Catálogo"), QStringLiteral("catalog"), QStringLiteral("▤")));
    tabBar->addWidget(
        _buildTabButton(QStringLiteral("Solicitar Productos"), QStringLiteral("requests"), QStringLiteral("✚")));
    tabBar->addWidget(
        _buildTabButton(QStringLiteral("Recibir Pedido"), QStringLiteral("receive"), QStringLiteral("⇩")));
    send_ = new QPushButton(QStringLiteral("➤  Enviar Solicitud"), bar);
    send_->setObjectName("MenuSendRequest");
    send_->setMinimumHeight(48);
    send_->hide();  // shown with a selection on "Solicitar Productos"
    connect(send_, &QPushButton::clicked, this, [this] { _createProductRequest(); });
    tabBar->addWidget(send_);
    tabBar->setTrailing(send_);
    col->addWidget(bar);

    // Stays empty until showTab() puts the first tab in it.
    body_ = new QVBoxLayout;
    col->addLayout(body_, 1);
}

void PosMenuPage::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // Qt sends a show event each time the page comes back into view; the flag keeps the tab and
    // the loads to the first one.
    if (started_) return;
    started_ = true;
    // The page reaches the shared state holders once it is in the tree.
    showTab();
    // The loads the page shows, when the user has a branch and an organisation.
    AppScope& scope = AppScope::of(this);
    const auto& user = scope.get<AuthCubit>().currentUser();
    if (!user || !user->branchId) return;
    // Products are loaded for the organisation, the other three lists for the branch. The tasks
    // are not awaited: the tabs learn of the results through the cubits' states.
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
    // The key is kept beside its button so that updateBar() can mark the one that equals tab_.
    tabButtons_.emplace_back(key, b);
    return b;
}

void PosMenuPage::setCurrentTab(const QString& key) {
    // The current key is ignored only once its widget exists. Before the first show the key is
    // just stored, and showEvent opens that tab.
    if (key == tab_ && content_) return;
    tab_ = key;
    showTab();
}

// The tab's widget is made anew for each tab shown; from then on it follows the data itself.
void PosMenuPage::showTab() {
    if (!started_) return;
    updateBar();
    if (content_) viewkit::discardWidget(content_);
    // Cleared so that draftChanged() reaches only the tab on screen; with the receive tab both
    // stay null.
    catalog_ = nullptr;
    requests_ = nullptr;
    AppScope& scope = AppScope::of(this);
    if (tab_ == QLatin1String("requests")) {
        content_ = requests_ = new MenuRequestsTab(
            scope, draft_,
            {.setQuantity = [this](const std::string& id, double quantity) { _updateQuantity(id, quantity); },
             .remove = [this](const std::string& id) { _removeFromRequest(id); }});
    } else if (tab_ == QLatin1String("receive")) {
        // The tab hands over a reference; receive() takes its own copy before the work is
        // suspended.
        content_ = new MenuReceiveTab(scope, [this](const ProductRequest& r) { receive(r); });
    } else {
        // The branch for every other key, so an unknown one opens the catalogue too. A tap
        // toggles: a product with quantity 2 in the draft is removed whole, one with quantity 0 is
        // added.
        content_ = catalog_ = new MenuCatalogTab(scope, draft_, category_, [this](const std::string& id) {
            if (draft_.quantityOf(id) > 0)
                _removeFromRequest(id);
            else
                _addToRequest(id);
        });
    }
    body_->addWidget(content_);
    content_->show();
}

void PosMenuPage::updateBar() {
    for (auto& [key, b] : tabButtons_) {
        // Qt does not apply a style sheet again when a dynamic property changes, hence the restyle
        // after it.
        b->setProperty("selected", key == tab_);
        restyle(b);
    }
    // Needs both the requests tab and a selection, so it is worked out again after a tab switch
    // and after a draft change.
    send_->setVisible(tab_ == QLatin1String("requests") && !draft_.empty());
}

// The tabs hold a reference to draft_ but are not told when it changes, so each edit of the draft
// has to be followed by this call.
void PosMenuPage::draftChanged() {
    if (!started_) return;
    updateBar();
    if (catalog_) catalog_->draftChanged();
    if (requests_) requests_->draftChanged();
}

// ---- selection ----------------------------------------------------------------------------------------------

void PosMenuPage::_addToRequest(const std::string& productId) {
    // Stays empty when the catalogue is not loaded or lacks the product; the id is added to the
    // draft all the same.
    std::optional<std::string> name;
    if (const auto* products = AppScope::of(this).get<CatalogCubit>().as<CatalogLoaded>())
        for (const Product& p : products->products)
            if (p.id == productId) name = p.name;
    draft_.add(productId, name);
    draftChanged();
}

void PosMenuPage::_removeFromRequest(const std::string& productId) {
    draft_.remove(productId);
    draftChanged();
}

void PosMenuPage::_updateQuantity(const std::string& productId, double quantity) {
    draft_.setQuantity(productId, quantity);
    draftChanged();
}

// ---- requests -------------------------------------------------------------------------------------------------

void PosMenuPage::_createProductRequest() {
    // The button is hidden for an empty draft, but this method is public and can be called without
    // it.
    if (draft_.empty()) {
        notice(QStringLiteral("Selecciona al menos un producto para solicitar"), viewkit::Notice::Warning);
        return;
    }
    AppScope& scope = AppScope::of(this);
    const auto* products = scope.get<CatalogCubit>().as<CatalogLoaded>();
    // Building needs the product list, and the inventory must be loaded as well. Otherwise the
    // press does nothing and the selection stays.
    if (!products || !scope.get<BranchInventoryCubit>().is<BranchInventoryLoaded>()) return;
    menurules::BuiltRequest built = menurules::buildRequest(
        draft_, products->products, scope.get<AuthCubit>().currentUser(), corvane::DateTime::now());
    // A product that has left the catalogue since it was chosen cannot be requested. Nothing is sent
    // then: it leaves the selection, the cashier is told which one, and the rest goes with the next press.
    if (!built.request) {
        // Keeps the ids found in the loaded list: with A and B chosen and only A still listed, the
        // draft is left with A.
        draft_.keepOnly([&](const std::string& id) {
            return std::any_of(products->products.begin(), products->products.end(),
                               [&](const Product& p) { return p.id == id; });
        });
        draftChanged();
        QStringList gone;
        for (const std::string& name : built.gone) gone << QString::fromStdString(name);
        notice(QStringLiteral("No se pudo solicitar: ") + gone.join(QStringLiteral(", ")) +
                   QStringLiteral(" (ya no está en el catálogo). Revisa la solicitud y envíala de nuevo."),
               viewkit::Notice::Error, 6000);
        return;
    }

    // The lambda captures nothing and takes all it needs as parameters. Parameters are moved into
    // the coroutine's frame and live until it ends, while captures would die with the temporary
    // lambda at the end of this statement, before the coroutine resumes.
    [](QPointer<PosMenuPage> self, ProductRequestCubit* cubit, ProductRequest request) -> QCoro::Task<void> {
        co_await cubit->createProductRequest(std::move(request));
        if (!self) co_return;
        // Only a stored request empties the selection; after a failure it stays for another try, and the
        // list shows the error.
        if (!cubit->is<ProductRequestCreated>()) co_return;
        // With the draft empty, draftChanged() also hides the send button.
        self->draft_.clear();
        self->draftChanged();
        self->notice(QStringLiteral("Solicitud de productos enviada correctamente"), viewkit::Notice::Success);
    }(QPointer<PosMenuPage>(this), &scope.get<ProductRequestCubit>(), std::move(*built.request));
}

// ---- receive ------------------------------------------------------------------------------------------------

void PosMenuPage::receive(const ProductRequest& r) {
    // Parameters again and no captures, for the same reason as in _createProductRequest(); passing
    // r by value copies the request into the frame.
    [](QPointer<PosMenuPage> self, ProductRequestCubit* cubit, ProductRequest request) -> QCoro::Task<void> {
        self->notice(QStringLiteral("Procesando entrega..."), viewkit::Notice::Info, 2000);
        try {
            co_await cubit->deliverProductRequest(std::move(request));
            if (!self) co_return;
            // A failed delivery can arrive in two ways, as an error state read here or as an
            // exception caught below. Both end in an error notice, and neither reloads the lists.
            if (const auto* error = cubit->as<ProductRequestError>()) {
                self->notice(QStringLiteral("Error: ") + QString::fromStdString(error->message),
                             viewkit::Notice::Error);
                co_return;
            }
            // The page can be closed during this half second as well, so self is checked a second
            // time before the reload.
            co_await QCoro::sleepFor(std::chrono::milliseconds(500));
            if (!self) co_return;
            self->_refreshAllData();
            self->notice(QStringLiteral("Pedido marcado como entregado e inventario actualizado"),
                         viewkit::Notice::Success);
        } catch (const std::exception& e) {
            // The exception may arrive after the page has gone; then there is nowhere to show it
            // and it is dropped.
            if (self) self->notice(QStringLiteral("Error: ") + QString::fromUtf8(e.what()), viewkit::Notice::Error);
        }
    }(QPointer<PosMenuPage>(this), &AppScope::of(this).get<ProductRequestCubit>(), r);
}

// Reloads the inventory and the requests, the two lists a delivery concerns; products and
// categories keep their loaded state. Without a user or a branch it does nothing.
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
