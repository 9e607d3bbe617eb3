// The sales screen's cart list: one entry per cart line (the line view and its option chips), kept in step
// with CartCubit row by row, so that changing one line rebuilds only that line's entry.

#include "app/app_scope.h"
#include "common/form_palette.h"
#include "components/flow_layout.h"
#include "components/label.h"
#include "components/model_widget_list.h"
#include "components/painted_icon.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/pages/home_pos_left_panel.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/pages/home_pos_slots.h"
#include "features/pos/presentation/widgets/order_pos_item.h"
#include "themes/app_style_sheet.h"
#include "viewkit/list_model.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using homepos::money;

namespace {}  // namespace

void HomePosLeftPanel::buildCartList() {
    CartCubit& cart = AppScope::of(this).get<CartCubit>();
    auto* scroll = new QScrollArea;
    scroll->setObjectName("HomePosCartList");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLook(scroll, "darkList");
    auto* content = new QWidget;
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 10, 0);
    col->setSpacing(0);
    cartModel_ = new viewkit::ListModel<CartLine>([](const CartLine& line) { return line->key(); }, nullptr, this);
    cartRows_ = new ModelWidgetList(
        cartModel_, [this](int row) { return makeCartEntry(cartModel_->at(row)); }, content);
    cartRows_->setObjectName("HomePosCartRows");
    // A line whose quantity changed keeps its entry (and its open "Agregar"/"Restar" pane); the key holds
    // the options, so the chips are the same.
    cartRows_->setUpdate([this](QWidget* entry, int row) {
        auto* item = entry->findChild<OrderPosItem*>();
        if (!item) return false;
        item->setData(cartLineData(cartModel_->at(row)));
        return true;
    });
    col->addWidget(cartRows_);
    cartEmpty_ = components::label("El carrito está vacío", nullptr, nullptr, "HomePosCartEmpty");
    static_cast<QLabel*>(cartEmpty_)->setAlignment(Qt::AlignCenter);
    col->addSpacing(8);
    col->addWidget(cartEmpty_);
    col->addStretch(1);
    scroll->setWidget(content);
    cartSlot_->addWidget(scroll);

    auto showEmpty = [this] { cartEmpty_->setVisible(cartModel_->rowCount() == 0); };
    connect(cartModel_, &QAbstractItemModel::rowsInserted, this, showEmpty);
    connect(cartModel_, &QAbstractItemModel::rowsRemoved, this, showEmpty);
    connect(cartModel_, &QAbstractItemModel::modelReset, this, showEmpty);
    cartModel_->bind(cart, [](const CartState& s) { return std::optional<std::vector<CartLine>>(s.items); });
    showEmpty();
}

void HomePosLeftPanel::refreshCart() {
    if (cartRows_) cartRows_->refreshAll();
}

std::function<void()> HomePosLeftPanel::cartLineAction(const CartLine& line,
                                                       std::function<void(CartCubit&, const CartLine&)> op,
                                                       bool endsEditing) {
    // The action finds its line by key when pressed: the cart replaces a line's object at each change,
    // and the entry outlives them. An operation on the line ends its editing.
    QPointer<HomePosLeftPanel> self(this);
    return [self, key = line->key(), op = std::move(op), endsEditing] {
        if (!self) return;
        CartCubit& cart = AppScope::of(self).get<CartCubit>();
        const auto& items = cart.state().items;
        auto it = std::find_if(items.begin(), items.end(), [&](const CartLine& l) { return l->key() == key; });
        if (it == items.end()) return;
        const CartLine current = *it;
        op(cart, current);
        if (endsEditing && self && self->page_.editor().editingItem() == current) self->page_.cancelCartItemEdit();
    };
}

OrderPosItemData HomePosLeftPanel::cartLineData(const CartLine& line) {
    OrderPosItemData data;
    data.imageUrl = QString::fromStdString(line->product.imageUrl);
    data.name = QString::fromStdString(line->product.name);
    data.quantityText = QString::number(line->quantity);
    data.unitPriceText = money(line->product.price);
    data.totalText = money(salesrules::lineTotal(*line));
    data.onAdd = cartLineAction(
        line, [](CartCubit& c, const CartLine& l) { c.increaseQuantity(l); }, true);
    data.onSubtract = cartLineAction(
        line, [](CartCubit& c, const CartLine& l) { c.decreaseQuantity(l); }, true);
    data.onDelete = cartLineAction(
        line, [](CartCubit& c, const CartLine& l) { c.removeFromCart(l); }, true);
    data.onTap = cartLineAction(
        line, [this](CartCubit&, const CartLine& l) { page_.editCartLine(l); }, false);
    data.isEditing = page_.editor().editingItem() == line;
    return data;
}

QWidget* HomePosLeftPanel::makeCartEntry(const CartLine& line) {
    OrderPosItemData data = cartLineData(line);
    auto* entry = new QWidget;
    entry->setObjectName("HomePosCartEntry");
    auto* entryCol = new QVBoxLayout(entry);
    entryCol->setContentsMargins(0, 0, 0, 8);
    entryCol->setSpacing(4);
    entryCol->addWidget(new OrderPosItem(std::move(data), entry));
    if (line->toppings.empty()) return entry;

    auto* chips = new QWidget(entry);
    auto* flow = new FlowLayout(chips, 6, 6);
    for (const Product& option : line->toppings) {
        auto* chip = new QFrame(chips);
        chip->setObjectName("HomePosOptionChip");
        auto* chipRow = new QHBoxLayout(chip);
        chipRow->setContentsMargins(2, 1, 8, 1);
        chipRow->setSpacing(4);
        auto* remove = new QToolButton(chip);
        remove->setObjectName("HomePosOptionChipRemove");
        remove->setToolTip("Quitar " + QString::fromStdString(option.name));
        remove->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Close, 14, formpalette::kRed400)));
        remove->setFixedSize(28, 28);
        remove->setAutoRaise(true);
        remove->setCursor(Qt::PointingHandCursor);
        connect(remove, &QToolButton::clicked, this,
                cartLineAction(
                    line, [option](CartCubit& c, const CartLine& l) { c.removeTopping(l, option); }, true));
        chipRow->addWidget(remove);
        chipRow->addWidget(
            components::label(salesrules::optionLabel(option), nullptr, nullptr, "HomePosOptionChipName"));
        chipRow->addWidget(
            components::label(money(salesrules::optionPrice(option)), nullptr, nullptr, "HomePosOptionChipPrice"));
        flow->addWidget(chip);
    }
    entryCol->addWidget(chips);
    return entry;
}
