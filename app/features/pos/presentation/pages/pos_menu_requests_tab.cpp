/*
 * Shows the products chosen for a new request with their note, and below them the requests already
 * loaded. The choice lives in a RequestDraft held by reference: the row buttons report changes
 * through the Actions callbacks, and only the note is written straight into the draft. The draft
 * sends no signal, so draftChanged() has to be called after its lines change; changes of the
 * catalogue, the inventory and the requests arrive through listeners. The selection and the
 * request cards refresh independently, each through its own list model.
 */
#include "features/pos/presentation/pages/pos_menu_requests_tab.h"

#include "common/app_scope.h"
#include "components/label.h"
#include "components/model_widget_list.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/pos/presentation/pages/pos_menu_views.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QTextEdit>

using namespace menuviews;

namespace {

// Needs nothing but the request, as the card has no buttons. The same state name goes on the card
// and on its chip, so that the style can colour both.
QWidget* requestCard(const ProductRequest& r) {
    const menurules::StatusLook look = menurules::statusLook(r.status);
    auto* card = new QFrame;
    auto* col = cardColumn(card, "MenuRequestCard", r);
    // Set while the card is being built, before it is first shown, so style rules that match on
    // the property apply without polishing the card again.
    card->setProperty("state", QString::fromLatin1(look.state));
    auto* top = new QHBoxLayout;
    top->addWidget(components::wrappedLabel(QStringLiteral("Solicitud #") + menurules::shortId(r.id), "menuCardTitle",
                                            nullptr, "MenuRequestTitle"),
                   1);
    auto* status =
        components::wrappedLabel(QString::fromUtf8(look.text), "menuStatusChip", nullptr, "MenuRequestStatus");
    status->setProperty("state", QString::fromLatin1(look.state));
    top->addWidget(status);
    col->addLayout(top);
    const char* plain = "menuCardText";
    addCardLines(col, QStringLiteral("Fecha: ") + menurules::minuteText(r.timestamp), r, QStringLiteral("Productos:"));
    for (const auto& item : r.items) {
        auto* row = new QHBoxLayout;
        row->addWidget(components::wrappedLabel(q(item.productName), plain), 1);
        row->addWidget(components::wrappedLabel(menurules::quantityText(item.requestedQuantity, item.unit), plain));
        col->addLayout(row);
    }
    return card;
}

}  // namespace

// `scope` and `draft` are kept as references and must outlive the tab.
MenuRequestsTab::MenuRequestsTab(AppScope& scope, menurules::RequestDraft& draft, Actions actions, QWidget* parent)
    : QWidget(parent), scope_(scope), draft_(draft), actions_(std::move(actions)) {
    setObjectName("MenuRequestsTab");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(12);

    panel_ = new QFrame;
    panel_->setObjectName("MenuSelectionPanel");
    auto* pl = new QVBoxLayout(panel_);
    pl->setContentsMargins(16, 12, 16, 12);
    pl->setSpacing(8);
    pl->addWidget(components::wrappedLabel(QStringLiteral("Productos Seleccionados:"), "menuHeading"));
    selection_ = new viewkit::ListModel<menurules::SelectionRow>(
        [](const menurules::SelectionRow& r) { return r.productId; }, nullptr, this);
    selectionRows_ = new ModelWidgetList(
        selection_, [this](int row) { return makeSelectionRow(row); }, nullptr, 8);
    pl->addWidget(selectionRows_);
    note_ = new QTextEdit;
    note_->setObjectName("MenuRequestNote");
    note_->setPlaceholderText(QStringLiteral("Notas adicionales (opcional)"));
    // Filled before textChanged is connected, so putting the draft's note back isn't taken for
    // typing.
    note_->setPlainText(draft_.note());
    // Room for three lines of text plus 20 pixels: a line spacing of 16 gives 68.
    note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 3 + 20);
    connect(note_, &QTextEdit::textChanged, this, [this] { draft_.setNote(note_->toPlainText()); });
    pl->addWidget(note_);
    col->addWidget(panel_);

    requests_ = new viewkit::ListModel<ProductRequest>([](const ProductRequest& r) { return r.id; }, nullptr, this);
    auto* cards = new ModelWidgetList(
        requests_, [this](int row) { return requestCard(requests_->at(row)); }, nullptr, 10);
    area_ = new StateArea(scrollAround("MenuRequestList", cards));
    // The stretch gives the requests the height the panel leaves, and all of it while the panel is
    // hidden.
    col->addWidget(area_, 1);

    // The selection rows need both the catalogue and the inventory loaded, whichever comes last,
    // so both cubits run the same update.
    auto selectionAgain = [this](const auto&) { updateSelection(); };
    viewkit::listen(this, scope_.get<CatalogCubit>(), selectionAgain);
    viewkit::listen(this, scope_.get<BranchInventoryCubit>(), selectionAgain);
    viewkit::listen(this, scope_.get<ProductRequestCubit>(), [this](const auto&) { updateRequests(); });
    updateSelection();
    updateRequests();
}

// The panel follows the draft's lines, not the rows shown: with products chosen and the catalogue
// still loading, the panel stays with its note and only the rows are hidden. A note alone doesn't
// open it, since empty() looks at the lines.
void MenuRequestsTab::updateSelection() {
    panel_->setVisible(!draft_.empty());
    const auto* products = scope_.get<CatalogCubit>().as<CatalogLoaded>();
    const bool inventoryLoaded = scope_.get<BranchInventoryCubit>().is<BranchInventoryLoaded>();
    // Only what is still in the catalogue shows; nothing while the catalogue or the inventory loads.
    selection_->setItems(products && inventoryLoaded ? menurules::selectionRows(draft_, products->products)
                                                     : std::vector<menurules::SelectionRow>{});
    // Comes after setItems(), because it counts the new rows. A hidden list takes neither height
    // nor spacing in the panel.
    selectionRows_->setVisible(selectionRows_->count() > 0);
    // The comparison matters while the user types: setPlainText() moves the cursor to the start
    // and clears the undo history, so it runs only when the draft's note differs, as after
    // clear().
    if (note_->toPlainText() != draft_.note()) note_->setPlainText(draft_.note());
}

QWidget* MenuRequestsTab::makeSelectionRow(int index) {
    const menurules::SelectionRow& s = selection_->at(index);
    auto* row = new QWidget;
    row->setObjectName("MenuSelectionRow");
    row->setProperty("productId", q(s.productId));
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(0, 0, 0, 0);
    auto* text = new QVBoxLayout;
    text->addWidget(components::wrappedLabel(q(s.name), "menuItemName"));
    text->addWidget(components::wrappedLabel(QStringLiteral("Stock actual: 0 ") + q(s.unit), "menuItemStock"));
    r->addLayout(text, 1);
    // The handlers take copies, since `s` refers into the model's rows, which may be replaced
    // before a click.
    const std::string pid = s.productId;
    const double current = s.quantity;
    auto* minus = smallButton(QStringLiteral("−"), "MenuSelectionMinus");
    // The new quantity is worked out from the one this row was made with: at 3, minus sends 2 and
    // plus sends 4. At 1, minus sends 0, which RequestDraft::setQuantity() treats as a removal.
    connect(minus, &QPushButton::clicked, this, [this, pid, current] { actions_.setQuantity(pid, current - 1); });
    auto* amount =
        components::wrappedLabel(QString::number(s.quantity, 'f', 0), "menuHeading", nullptr, "MenuSelectionQuantity");
    amount->setMinimumWidth(40);
    amount->setAlignment(Qt::AlignCenter);
    auto* plus = smallButton(QStringLiteral("+"), "MenuSelectionPlus");
    connect(plus, &QPushButton::clicked, this, [this, pid, current] { actions_.setQuantity(pid, current + 1); });
    auto* bin = smallButton(QStringLiteral("✕"), "MenuSelectionRemove");
    connect(bin, &QPushButton::clicked, this, [this, pid] { actions_.remove(pid); });
    r->addWidget(minus);
    r->addWidget(amount);
    r->addWidget(plus);
    r->addWidget(bin);
    return row;
}

// An error is told apart from a state with nothing loaded, and a loaded but empty list has its own
// text.
void MenuRequestsTab::updateRequests() {
    const auto& requests = scope_.get<ProductRequestCubit>();
    if (requests.is<ProductRequestLoading>()) return area_->showPassing(spinner());
    if (const auto* error = requests.as<ProductRequestError>())
        return area_->showPassing(
            message(QStringLiteral("Error: ") + q(error->message), "MenuRequestsError", "menuError"));
    const auto* loaded = requests.as<ProductRequestLoaded>();
    if (!loaded)
        return area_->showPassing(message(QStringLiteral("No hay solicitudes disponibles"), "MenuRequestsNone"));
    if (loaded->requests.empty())
        return area_->showPassing(message(QStringLiteral("No hay solicitudes de productos"), "MenuNoRequests"));
    // Requests of every status are listed here, in the order the cubit holds them.
    requests_->setItems(loaded->requests);
    // The switch is needed only after a passing view; a list already on show is updated through
    // its model.
    if (!area_->showsList()) area_->showList();
}
