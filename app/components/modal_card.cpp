/*
 * Lays a frameless, translucent dialog over the opener's whole window, paints the dimming itself
 * and keeps one child frame centred in it. The card is placed again on show, on resize and when a
 * preferred height is set. Without an opener the dialog starts at a fixed size.
 */
#include "components/modal_card.h"

#include "viewkit/dialog.h"

#include <QFrame>
#include <QLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

ModalCard::ModalCard(QWidget* opener, bool barrierDismissible, QSize maxCard, int margin)
    : QDialog(opener ? opener->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      openerWindow_(opener ? opener->window() : nullptr),
      card_(new QFrame(this)),
      dismissible_(barrierDismissible),
      maxCard_(maxCard),
      margin_(margin) {
    setAttribute(Qt::WA_TranslucentBackground);
    card_->setObjectName("ModalCardBody");
    viewkit::setDismissible(this, barrierDismissible);  // Escape as a tap on the barrier
    if (openerWindow_) {
        resize(openerWindow_->size());
    } else {
        resize(1280, 720);
    }
}

void ModalCard::showEvent(QShowEvent* e) {
    // The opener's window may have moved or changed size since the constructor ran.
    if (openerWindow_) setGeometry(openerWindow_->geometry());
    QDialog::showEvent(e);
    placeCard();
}

void ModalCard::resizeEvent(QResizeEvent* e) {
    QDialog::resizeEvent(e);
    placeCard();
}

void ModalCard::placeCard() {
    // In a 1280 by 720 window with a 1040 by 720 card and margin 24, the width stays 1040 (limit
    // 1232) and the height drops to 672, which puts the card at 120, 24.
    const int w = std::max(0, std::min(maxCard_.width(), width() - 2 * margin_));
    const int hint = card_->layout() ? card_->layout()->sizeHint().height() : maxCard_.height();
    const int maxH = std::max(0, std::min(maxCard_.height(), height() - 2 * margin_));
    const int h = std::min(maxH, preferredHeight_ > 0 ? preferredHeight_ : hint);
    card_->setGeometry((width() - w) / 2, (height() - h) / 2, w, h);
}

void ModalCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), QColor(0, 0, 0, 138));
}

void ModalCard::mousePressEvent(QMouseEvent* e) {
    // The card is a direct child, so its geometry and the press position share the dialog's
    // coordinates.
    if (!card_->geometry().contains(e->position().toPoint()) && dismissible_) {
        reject();
        return;
    }
    QDialog::mousePressEvent(e);
}

QPixmap ModalCard::grabWithOpener() const {
    QPixmap base = openerWindow_ ? openerWindow_->grab() : QPixmap(size());
    if (!openerWindow_) base.fill(Qt::white);
    QPainter p(&base);
    p.drawPixmap(0, 0, const_cast<ModalCard*>(this)->grab());
    return base;
}
