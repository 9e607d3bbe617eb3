/*
 * Shows the cart as one widget per line and turns presses on those widgets into CartCubit calls. A
 * list model bound to the cubit receives its items, and the row list builds entries with
 * makeEntry() or updates them in place with lineData(). Every action goes through lineAction(),
 * which looks the line up again before changing it; the changed cart then comes back through the
 * model. Which line is being edited is known only through the hooks, so refresh() is needed when
 * that changes without a change in the cart.
 */
#include "features/pos/presentation/pages/home_pos_cart.h"

#include "common/form_palette.h"
#include "components/flow_layout.h"
#include "components/label.h"
#include "components/model_widget_list.h"
#include "components/painted_icon.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/pages/home_pos_slots.h"
#include "features/pos/presentation/widgets/order_pos_item.h"
#include "themes/app_style_sheet.h"
#include "viewkit/list_model.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

using homepos::money;

HomePosCartList::HomePosCartList(CartCubit& cart, Hooks hooks, QWidget* parent)
    : QWidget(parent), cart_(cart), hooks_(std::move(hooks)) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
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
    model_ = new viewkit::ListModel<CartLine>([](const CartLine& line) { return line->key(); }, nullptr, this);
    rows_ = new ModelWidgetList(
        model_, [this](int row) { return makeEntry(model_->at(row)); }, content);
    rows_->setObjectName("HomePosCartRows");
    // A line whose quantity changed keeps its entry (and its open "Agregar"/"Restar" pane); the key holds
    // the options, so the chips are the same.
    rows_->setUpdate([this](QWidget* entry, int row) {
        auto* item = entry->findChild<OrderPosItem*>();
        // False reports that the entry could not be updated in place. Entries from makeEntry() do
        // contain an OrderPosItem.
        if (!item) return false;
        item->setData(lineData(model_->at(row)));
        return true;
    });
    col->addWidget(rows_);
    empty_ = components::label("El carrito está vacío", nullptr, nullptr, "HomePosCartEmpty");
    static_cast<QLabel*>(empty_)->setAlignment(Qt::AlignCenter);
    col->addSpacing(8);
    col->addWidget(empty_);
    col->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll);

    // The model sends these signals after its rows have changed, so rowCount() already gives the
    // new number.
    auto showEmpty = [this] { empty_->setVisible(model_->rowCount() == 0); };
    connect(model_, &QAbstractItemModel::rowsInserted, this, showEmpty);
    connect(model_, &QAbstractItemModel::rowsRemoved, this, showEmpty);
    connect(model_, &QAbstractItemModel::modelReset, this, showEmpty);
    // Bound after the row list and the signal connections are ready, so that items arriving on
    // binding find everything in place. The call to showEmpty() that follows covers a cart that
    // starts empty and so may send no signal.
    model_->bind(cart_, [](const CartState& s) { return std::optional<std::vector<CartLine>>(s.items); });
    showEmpty();
}

void HomePosCartList::refresh() {
    if (rows_) rows_->refreshAll();
}

// Wraps a cart operation in a callable for a button. Keys must be unique within the cart, because
// the first match is taken; if the line has gone in the meantime, the press does nothing.
std::function<void()> HomePosCartList::lineAction(const CartLine& line,
                                                  std::function<void(CartCubit&, const CartLine&)> op,
                                                  bool endsEditing) {
    // The action finds its line by key when pressed: the cart replaces a line's object at each change,
    // and the entry outlives them. An operation on the line ends its editing.
    QPointer<HomePosCartList> self(this);
    return [self, key = line->key(), op = std::move(op), endsEditing] {
        if (!self) return;
        CartCubit& cart = self->cart_;
        const auto& items = cart.state().items;
        auto it = std::find_if(items.begin(), items.end(), [&](const CartLine& l) { return l->key() == key; });
        if (it == items.end()) return;
        // Copied out before op runs, because op may replace the items that the iterator points
        // into.
        const CartLine current = *it;
        op(cart, current);
        // The list is checked again since op may have led to its destruction. The comparison uses
        // the line as it was before op, so editing is cancelled only if the hook still names that
        // line.
        if (endsEditing && self && self->hooks_.editingLine && self->hooks_.editingLine() == current &&
            self->hooks_.cancelEdit)
            self->hooks_.cancelEdit();
    };
}

// Both new entries and in-place updates take their data from here, so the two cannot show
// different things for the same line.
OrderPosItemData HomePosCartList::lineData(const CartLine& line) {
    OrderPosItemData data;
    data.imageUrl = QString::fromStdString(line->product.imageUrl);
    data.name = QString::fromStdString(line->product.name);
    data.quantityText = QString::number(line->quantity);
    data.unitPriceText = money(line->product.price);
    data.totalText = money(salesrules::lineTotal(*line));
    data.onAdd = lineAction(
        line, [](CartCubit& c, const CartLine& l) { c.increaseQuantity(l); }, true);
    data.onSubtract = lineAction(
        line, [](CartCubit& c, const CartLine& l) { c.decreaseQuantity(l); }, true);
    data.onDelete = lineAction(
        line, [](CartCubit& c, const CartLine& l) { c.removeFromCart(l); }, true);
    // A tap starts editing, so it passes false; with true the editing it had just begun could be
    // cancelled at once. The inner lambda may use this because lineAction() first checks that the
    // list still exists.
    data.onTap = lineAction(
        line,
        [this](CartCubit&, const CartLine& l) {
            if (hooks_.editLine) hooks_.editLine(l);
        },
        false);
    data.isEditing = hooks_.editingLine && hooks_.editingLine() == line;
    return data;
}

// Returns an entry without a parent for the row list to place. A line without toppings gets only
// the item view, with no empty chip area below it.
QWidget* HomePosCartList::makeEntry(const CartLine& line) {
    OrderPosItemData data = lineData(line);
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
        // The option is copied into the action because the cart may replace the line that holds
        // it. Removing it changes the line's key, so the entry is built anew instead of being
        // updated in place, which would leave the old chips standing.
        connect(remove, &QToolButton::clicked, this,
                lineAction(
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
