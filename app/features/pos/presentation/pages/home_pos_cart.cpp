// The sales screen's cart list: one entry per cart line (the line view and its option chips), kept in step
// with CartCubit row by row, so that changing one line rebuilds only that line's entry.

#include "features/pos/presentation/pages/home_pos_page.h"

#include "app/app_scope.h"
#include "common/flow_layout.h"
#include "common/form_palette.h"
#include "common/model_widget_list.h"
#include "common/money.h"
#include "common/painted_icon.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/widgets/order_pos_item.h"
#include "themes/app_style_sheet.h"
#include "viewkit/list_model.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

QString money(double pesos) { return QString::fromStdString(corvane::money::formatPesos(pesos)); }

QLabel* chipText(const QString& t, const QString& name) {
    auto* l = new QLabel(t);
    l->setObjectName(name);
    return l;
}

}  // namespace

void HomePosPage::buildCartList() {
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
    cartRows_ = new ModelWidgetList(cartModel_, [this](int row) { return makeCartEntry(cartModel_->at(row)); }, content);
    cartRows_->setObjectName("HomePosCartRows");
    col->addWidget(cartRows_);
    cartEmpty_ = chipText("El carrito está vacío", "HomePosCartEmpty");
    static_cast<QLabel*>(cartEmpty_)->setAlignment(Qt::AlignCenter);
    col->addSpacing(8);
    col->addWidget(cartEmpty_);
    col->addStretch(1);
    scroll->setWidget(content);
    cartList_ = scroll;
    cartSlot_->addWidget(scroll);

    auto showEmpty = [this] { cartEmpty_->setVisible(cartModel_->rowCount() == 0); };
    connect(cartModel_, &QAbstractItemModel::rowsInserted, this, showEmpty);
    connect(cartModel_, &QAbstractItemModel::rowsRemoved, this, showEmpty);
    connect(cartModel_, &QAbstractItemModel::modelReset, this, showEmpty);
    cartModel_->bind(cart, [](const CartState& s) { return std::optional<std::vector<CartLine>>(s.items); });
    showEmpty();
}

void HomePosPage::rebuildCart() {
    if (cartRows_) cartRows_->refreshAll();
}

QWidget* HomePosPage::makeCartEntry(const CartLine& line) {
    QPointer<HomePosPage> self(this);
    // Each operation ends the editing of the line it touched: the line object is gone from the new cart.
    auto closing = [self, line](std::function<void(CartCubit&)> op) {
        return [self, line, op] {
            if (!self) return;
            op(AppScope::of(self).get<CartCubit>());
            if (self && self->editor_->editingItem() == line) self->cancelCartItemEdit();
        };
    };
    OrderPosItemData data;
    data.imageUrl = QString::fromStdString(line->product.imageUrl);
    data.name = QString::fromStdString(line->product.name);
    data.quantityText = QString::number(line->quantity);
    data.unitPriceText = money(line->product.price);
    data.totalText = money(lineTotal(*line));
    data.onAdd = closing([line](CartCubit& c) { c.increaseQuantity(line); });
    data.onSubtract = closing([line](CartCubit& c) { c.decreaseQuantity(line); });
    data.onDelete = closing([line](CartCubit& c) { c.removeFromCart(line); });
    data.onTap = [self, line] {
        if (self) self->editCartLine(line);
    };
    data.isEditing = editor_->editingItem() == line;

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
        connect(remove, &QToolButton::clicked, this, closing([line, option](CartCubit& c) { c.removeTopping(line, option); }));
        chipRow->addWidget(remove);
        chipRow->addWidget(chipText(chipLabel(option), "HomePosOptionChipName"));
        chipRow->addWidget(chipText(money(chipPrice(option)), "HomePosOptionChipPrice"));
        flow->addWidget(chip);
    }
    entryCol->addWidget(chips);
    return entry;
}
