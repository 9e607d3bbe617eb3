#include "features/pos/presentation/widgets/order_pos_item.h"

#include "common/elided_label.h"
#include "common/network_image.h"
#include "common/painted_icon.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {
QLabel* label(const QString& t, const QString& style, QWidget* parent, const QString& name = {}) {
    auto* l = new QLabel(t, parent);
    if (!name.isEmpty()) l->setObjectName(name);
    l->setStyleSheet(style);
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    return l;
}
}  // namespace

OrderPosItem::OrderPosItem(OrderPosItemData data, QWidget* parent) : QWidget(parent), d_(std::move(data)) {
    setObjectName("OrderPosItem");
    setFixedHeight(92);

    startActions_ = new QWidget(this);
    auto* startRow = new QHBoxLayout(startActions_);
    startRow->setContentsMargins(0, 0, 0, 0);
    startRow->setSpacing(0);
    startRow->addWidget(action("OrderPosItemAdd", "Agregar", static_cast<int>(IconKind::Add), "#43A047", d_.onAdd, false));
    startRow->addWidget(action("OrderPosItemSubtract", "Restar", static_cast<int>(IconKind::Remove), "#FB8C00", d_.onSubtract, false));
    endActions_ = new QWidget(this);
    auto* endRow = new QHBoxLayout(endActions_);
    endRow->setContentsMargins(0, 0, 0, 0);
    endRow->addWidget(action("OrderPosItemDelete", "Eliminar", static_cast<int>(IconKind::Trash), "#E53935", d_.onDelete, true));
    startActions_->hide();
    endActions_->hide();

    card_ = new QWidget(this);
    card_->setObjectName("OrderPosItemCard");
    card_->setAttribute(Qt::WA_StyledBackground);
    card_->setCursor(Qt::PointingHandCursor);
    card_->setStyleSheet(QString("QWidget#OrderPosItemCard { background: #26313D; border-radius: 14px; border: %1; }")
                             .arg(d_.isEditing ? "2px solid #FFB300" : "1px solid #34414F"));
    auto* row = new QHBoxLayout(card_);
    row->setContentsMargins(10, 8, 14, 8);
    row->setSpacing(12);
    auto* placeholder = new QLabel(card_);
    placeholder->setFixedSize(60, 60);
    placeholder->setStyleSheet("background: #34414F; border-radius: 10px;");
    placeholder->setPixmap(PaintedIcon::pixmap(IconKind::FastFood, 30, QColor(0x78, 0x86, 0x94)));
    placeholder->setAlignment(Qt::AlignCenter);
    auto* image = new NetworkImage(d_.imageUrl, QSize(60, 60), placeholder, NetworkImage::Cover, card_);
    image->setAttribute(Qt::WA_TransparentForMouseEvents);
    row->addWidget(image);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* name = new ElidedLabel(d_.name, card_);
    name->setObjectName("OrderPosItemName");
    name->setStyleSheet("color: white; font-weight: bold; font-size: 14px;");
    name->setAttribute(Qt::WA_TransparentForMouseEvents);
    name->setMinimumWidth(40);
    texts->addWidget(name);
    texts->addWidget(label("Precio: " + d_.unitPriceText, "color: #A7B1BD; font-size: 12px;", card_, "OrderPosItemPrice"));
    texts->addWidget(label("x " + d_.quantityText, "color: white; font-size: 18px; font-weight: bold;", card_, "OrderPosItemQuantity"));
    row->addLayout(texts, 1);
    auto* totals = new QVBoxLayout;
    totals->setSpacing(2);
    totals->addWidget(label("Total", "color: #A7B1BD; font-size: 12px;", card_), 0, Qt::AlignRight);
    totals->addWidget(label(d_.totalText, "color: #F5C542; font-size: 16px; font-weight: bold;", card_, "OrderPosItemTotal"), 0, Qt::AlignRight);
    row->addLayout(totals);
    card_->installEventFilter(this);
}

QPushButton* OrderPosItem::action(const QString& name, const QString& text, int icon, const QString& colour,
                                  std::function<void()> run, bool closeAfter) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setIcon(QIcon(PaintedIcon::pixmap(static_cast<IconKind>(icon), 20, Qt::white)));
    b->setIconSize(QSize(20, 20));
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    b->setCursor(Qt::PointingHandCursor);
    b->setStyleSheet(QString("QPushButton { background: %1; color: white; border: none; font-weight: bold; font-size: 13px; }").arg(colour));
    connect(b, &QPushButton::clicked, this, [this, run, closeAfter] {
        if (closeAfter) closeActions();
        if (run) run();
    });
    return b;
}

void OrderPosItem::resizeEvent(QResizeEvent*) { setPane(pane_); }

void OrderPosItem::setPane(Pane p) {
    pane_ = p;
    const int half = width() / 2;
    startActions_->setGeometry(0, 0, half, height());
    endActions_->setGeometry(width() - half, 0, half, height());
    startActions_->setVisible(p == Pane::Start);
    endActions_->setVisible(p == Pane::End);
    place(p == Pane::Start ? half : p == Pane::End ? -half : 0);
}

void OrderPosItem::place(int offset) { card_->setGeometry(offset, 0, width(), height()); }

bool OrderPosItem::eventFilter(QObject* watched, QEvent* e) {
    if (watched != card_) return QWidget::eventFilter(watched, e);
    const int half = width() / 2;
    switch (e->type()) {
        case QEvent::MouseButtonPress: {
            pressX_ = static_cast<QMouseEvent*>(e)->globalPosition().toPoint().x();
            dragOffset_ = card_->x();
            dragged_ = false;
            return true;
        }
        case QEvent::MouseMove: {
            if (pressX_ < 0) return false;
            const int dx = static_cast<QMouseEvent*>(e)->globalPosition().toPoint().x() - pressX_;
            if (std::abs(dx) > 8) dragged_ = true;
            if (!dragged_) return true;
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
                if (pane_ != Pane::None)
                    closeActions();
                else if (d_.onTap)
                    d_.onTap();
                return true;
            }
            const int offset = card_->x();
            setPane(offset > half / 2 ? Pane::Start : offset < -half / 2 ? Pane::End : Pane::None);
            return true;
        }
        default:
            return QWidget::eventFilter(watched, e);
    }
}
