/*
 * A cart row is a card lying over two panes of action buttons, and moving the card sideways
 * uncovers one of them. The card's mouse events go through eventFilter(), which tells a tap from a
 * drag and on release settles on a pane through setPane(). Opening, closing and resizing go
 * through setPane() as well, so pane_ holds the settled position while a drag moves only the card.
 * Buttons and taps read their callbacks from d_ when they run, so setData() can replace them
 * without reconnecting anything.
 */
#include "features/pos/presentation/widgets/order_pos_item.h"

#include "common/form_palette.h"
#include "components/elided_label.h"
#include "components/label.h"
#include "components/network_image.h"
#include "components/painted_icon.h"
#include "themes/app_style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {
QLabel* label(const QString& t, const char* look, QWidget* parent, const QString& name = {}) {
    QLabel* l = components::label(t, look, parent, name);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);  // taps go to the row
    return l;
}
}  // namespace

OrderPosItem::OrderPosItem(OrderPosItemData data, QWidget* parent) : QWidget(parent), d_(std::move(data)) {
    setObjectName("OrderPosItem");
    setFixedHeight(92);

    // Both panes are created before the card: later siblings are stacked higher, so the card
    // covers them when it is closed.
    startActions_ = new QWidget(this);
    auto* startRow = new QHBoxLayout(startActions_);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->setSpacing(0);
    startRow->addWidget(
        action("OrderPosItemAdd", "Agregar", static_cast<int>(IconKind::Add), &OrderPosItemData::onAdd, false));
    startRow->addWidget(action("OrderPosItemSubtract", "Restar", static_cast<int>(IconKind::Remove),
                               &OrderPosItemData::onSubtract, false));
    endActions_ = new QWidget(this);
    auto* endRow = new QHBoxLayout(endActions_);
    endRow->setContentsMargins(0, 0, 0, 0);
    endRow->addWidget(
        action("OrderPosItemDelete", "Eliminar", static_cast<int>(IconKind::Trash), &OrderPosItemData::onDelete, true));
    startActions_->hide();
    endActions_->hide();

    card_ = new QWidget(this);
    card_->setObjectName("OrderPosItemCard");
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setCursor(Qt::PointingHandCursor);
    card_->setProperty("editing", d_.isEditing);
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(8, 8, 10, 8);
    row->setSpacing(8);
    auto* placeholder = new QLabel(card_);
    placeholder->setFixedSize(60, 60);
    placeholder->setObjectName("OrderPosItemPlaceholder");
    placeholder->setPixmap(PaintedIcon::pixmap(IconKind::FastFood, 30, formpalette::kSlate500));
    placeholder->setAlignment(Qt::AlignCenter);
    auto* image = new NetworkImage(d_.imageUrl, QSize(60, 60), placeholder, NetworkImage::Cover, card_);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(image);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new ElidedLabel(d_.name, card_);
    name->setObjectName("OrderPosItemName");
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setMinimumWidth(40);
    texts->addWidget(name);
    price_ = label("Precio: " + d_.unitPriceText, "posItemCaption", card_, "OrderPosItemPrice");
    texts->addWidget(price_);
    quantity_ = label("x " + d_.quantityText, "posItemQuantity", card_, "OrderPosItemQuantity");
    texts->addWidget(quantity_);
    row->addLayout(texts, 1);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    totals->addWidget(label("Total", "posItemCaption", card_), 0, Qt::AlignRight);
    total_ = label(d_.totalText, "posItemTotal", card_, "OrderPosItemTotal");
    totals->addWidget(total_, 0, Qt::AlignRight);
    row->addLayout(totals);
    // The filter sits on the card alone. The picture and texts let mouse events through, so a
    // press on them reaches the card and this filter too.
    card_->installEventFilter(this);
}

// Name and picture stay as constructed, so the new data must be for the same product. pane_ is
// left alone, which keeps an open pane open between two presses of its buttons.
void OrderPosItem::setData(OrderPosItemData data) {
    d_ = std::move(data);
    price_->setText("Precio: " + d_.unitPriceText);
    quantity_->setText("x " + d_.quantityText);
    total_->setText(d_.totalText);
    if (card_->property("editing").toBool() != d_.isEditing) {
        card_->setProperty("editing", d_.isEditing);
        restyle(card_);
    }
}

// run points to a member of OrderPosItemData, not to a callback, so each click finds the one d_
// holds at that moment; an empty one does nothing. The button is created without a parent and gets
// one when the caller adds it to a pane's layout.
QAbstractButton* OrderPosItem::action(const QString& name, const QString& text, int icon,
                                      std::function<void()> OrderPosItemData::*run, bool closeAfter) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setText(text);
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setIcon(QIcon(PaintedIcon::pixmap(static_cast<IconKind>(icon), 22, Qt::white)));
    b->setIconSize(QSize(22, 22));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setCursor(Qt::PointingHandCursor);
    connect(b, &QToolButton::clicked, this, [this, run, closeAfter] {
        // Closing comes first because the action may remove this row; nothing here touches the row
        // after act().
        if (closeAfter) closeActions();
        // A copy: the action may refresh this line (setData) while it runs.
        if (const std::function<void()> act = d_.*run) act();
    });
    return b;
}

void OrderPosItem::resizeEvent(QResizeEvent*) { setPane(pane_); }

// Each pane takes half the row and the card moves by the same half: in a row 320 wide, Start puts
// the card at 160, End at -160 and None at 0.
void OrderPosItem::setPane(Pane p) {
    pane_ = p;
    const int half = width() / 2;
    startActions_->setGeometry(0, 0, half, height());
    endActions_->setGeometry(width() - half, 0, half, height());
    startActions_->setVisible(p == Pane::Start);
    endActions_->setVisible(p == Pane::End);
    place(p == Pane::Start ? half : p == Pane::End ? -half : 0);
}

// The card keeps the row's full width at any offset; the part pushed past the edge is clipped by
// the row.
void OrderPosItem::place(int offset) { card_->setGeometry(offset, 0, width(), height()); }

bool OrderPosItem::eventFilter(QObject* watched, QEvent* e) {
    if (watched != card_) return QWidget::eventFilter(watched, e);
    const int half = width() / 2;
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            // Global coordinates, because the card moves under the pointer and positions relative
            // to it would shift during the drag.
            pressX_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint().x();
            // Starting from the card's present place lets a drag continue from an open pane.
            dragOffset_ = card_->x();
            dragged_ = false;
            return true;
        }
        case QEvent::MouseMove: {
            if (pressX_ < 0) return false;
            const int dx = static_cast<QMouseEvent*>(e)->globalPosition().toPoint().x() - pressX_;
            // A movement of 8 pixels is still a tap, 9 starts a drag. The flag then holds until
            // the next press, so returning to the start does not make it a tap again.
            if (std::abs(dx) > 8) dragged_ = true;
            if (!dragged_) return true;
            // In a row 320 wide, dragging 200 to the left from the open start pane gives 160 - 200
            // = -40, which already uncovers the end pane; the limits are -160 and 160.
            const int offset = std::clamp(dragOffset_ + dx, -half, half);
            startActions_->setGeometry(0, 0, half, height());
            endActions_->setGeometry(width() - half, 0, half, height());
            startActions_->setVisible(offset > 0);
            endActions_->setVisible(offset < 0);
            place(offset);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            if (pressX_ < 0) return false;
            pressX_ = -1;
            if (!dragged_) {
                // With a pane open, a tap only closes it and does not reach onTap.
                if (pane_ != Pane::None)
                    closeActions();
                else if (const std::function<void()> tap = d_.onTap)  // a copy: the tap refreshes this line
                    tap();
                return true;
            }
            const int offset = card_->x();
            // The card must be more than half a pane out to stay open: with half = 160, an offset
            // of 81 opens Start, -81 opens End, and 80 slides back to closed.
            setPane(offset > half / 2 ? Pane::Start : offset < -half / 2 ? Pane::End : Pane::None);
            return true;
        }
        default: return QWidget::eventFilter(watched, e);
    }
}
