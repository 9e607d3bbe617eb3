/*
 * Shows the approved product requests as cards and hands a request to a callback when its button
 * is pressed. The product request cubit drives it: refresh() reads the cubit's state and either
 * puts a passing view (spinner or message) in the area or sets the approved requests on a list
 * model. The model's widget list then asks makeCard() for the widget of a row. Receiving itself is
 * left to the callback; nothing here changes the cubit.
 */
#include "features/pos/presentation/pages/pos_menu_receive_tab.h"

#include "common/app_scope.h"
#include "components/label.h"
#include "components/model_widget_list.h"
#include "features/catalog/presentation/cubits/product_request_cubit.h"
#include "features/pos/presentation/pages/pos_menu_rules.h"
#include "features/pos/presentation/pages/pos_menu_views.h"
#include "viewkit/bindings.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>

using namespace menuviews;

namespace {

QWidget* nothingApproved() {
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

}  // namespace

MenuReceiveTab::MenuReceiveTab(AppScope& scope, Receive onReceive, QWidget* parent)
    : QWidget(parent), scope_(scope), onReceive_(std::move(onReceive)) {
    setObjectName("MenuReceiveTab");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    // The request id is the key of a row, so a request is recognised as the same one when a new
    // list is set.
    approved_ = new viewkit::ListModel<ProductRequest>([](const ProductRequest& r) { return r.id; }, nullptr, this);
    auto* cards = new ModelWidgetList(
        approved_, [this](int row) { return makeCard(row); }, nullptr, 10);
    area_ = new StateArea(scrollAround("MenuReceiveList", cards));
    col->addWidget(area_);
    viewkit::listen(this, scope_.get<ProductRequestCubit>(), [this](const auto&) { refresh(); });
    // Draws the state the cubit already has, so the tab isn't blank until the next change.
    refresh();
}

// The states are tried in order: loading, anything else that isn't loaded, loaded with nothing
// approved, and last the list. The first three return before setItems(), so the model keeps its
// former rows behind the passing view until a list with approved requests replaces them.
void MenuReceiveTab::refresh() {
    const auto& requests = scope_.get<ProductRequestCubit>();
    if (requests.is<ProductRequestLoading>()) return area_->showPassing(spinner());
    const auto* loaded = requests.as<ProductRequestLoaded>();
    if (!loaded)
        return area_->showPassing(message(QStringLiteral("No hay pedidos para recibir"), "MenuNothingToReceive"));
    std::vector<ProductRequest> approved = menurules::toReceive(loaded->requests);
    if (approved.empty()) return area_->showPassing(nothingApproved());
    approved_->setItems(std::move(approved));
    if (!area_->showsList()) area_->showList();
}

QWidget* MenuReceiveTab::makeCard(int row) {
    const ProductRequest& r = approved_->at(row);
    auto* card = new QFrame;
    auto* col = cardColumn(card, "MenuReceiveCard", r);
    auto* top = new QHBoxLayout;
    top->addWidget(components::wrappedLabel(QStringLiteral("Pedido #") + menurules::shortId(r.id), "menuCardTitle",
                                            nullptr, "MenuReceiveTitle"),
                   1);
    auto* receiveButton = new QPushButton(QStringLiteral("✓  Recibir"));
    receiveButton->setObjectName("MenuReceiveButton");
    receiveButton->setMinimumHeight(44);
    // The button holds its own copy, because `r` refers into the model, whose rows the next
    // setItems() can replace. The callback gets the request as it was when this card was made.
    connect(receiveButton, &QPushButton::clicked, this, [this, copy = r] { onReceive_(copy); });
    top->addWidget(receiveButton);
    col->addLayout(top);
    // `approvedAt` is optional and must be tested before it is read; without it the line ends in
    // "N/A".
    addCardLines(
        col,
        QStringLiteral("Aprobado el: ") + (r.approvedAt ? menurules::minuteText(*r.approvedAt) : QStringLiteral("N/A")),
        r, QStringLiteral("Productos a recibir:"));
    for (const auto& item : r.items) {
        auto* row = new QHBoxLayout;
        auto* text = new QVBoxLayout;
        text->addWidget(components::wrappedLabel(q(item.productName), "menuCardItem"));
        // The stock is written without decimals, so 12.7 reads "13", while the chip beside it goes
        // through quantityText().
        text->addWidget(components::wrappedLabel(QStringLiteral("Stock actual: ") +
                                                     QString::number(item.currentStock, 'f', 0) + QStringLiteral(" ") +
                                                     q(item.unit),
                                                 "menuCardStock"));
        row->addLayout(text, 1);
        row->addWidget(
            components::wrappedLabel(menurules::quantityText(item.requestedQuantity, item.unit), "menuQuantityChip"));
        col->addLayout(row);
    }
    return card;
}
