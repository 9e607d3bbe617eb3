#include "features/auth/presentation/widgets/auth_frame.h"

#include "themes/app_style_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

QWidget* makeCentredScroll(QWidget* content, const QString& objectName, int horizontalMargin) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLook(scroll, "clear");
    scroll->viewport()->setAutoFillBackground(false);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(horizontalMargin, 24, horizontalMargin, 24);
    column->addStretch(1);
    column->addWidget(content);
    column->addStretch(1);
    scroll->setWidget(inner);
    return scroll;
}

namespace {

// The widget in a row of its own, centred between equal stretches (it takes what its maximum width allows).
QWidget* centredInRow(QWidget* widget) {
    auto* holder = new QWidget;
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addWidget(widget, 100);
    row->addStretch(1);
    return holder;
}

}  // namespace

AuthFrame::AuthFrame(QWidget* card, Options options, QWidget* parent)
    : QWidget(parent), card_(card), options_(std::move(options)) {
    card_->setParent(this);
    card_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch_ = new WidthLayoutSwitch([this](WidthLayout l) { arrange(l); }, this);
    auto* inner = new QVBoxLayout(switch_);
    inner->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(switch_);
}

void AuthFrame::arrange(WidthLayout layout) {
    // Keep the card (and what was typed in it) while its old arrangement goes away.
    const bool hadFocus = card_->isAncestorOf(QApplication::focusWidget());
    QWidget* focused = hadFocus ? QApplication::focusWidget() : nullptr;
    card_->setParent(this);
    card_->hide();
    if (arrangement_) {
        arrangement_->hide();
        arrangement_->setParent(nullptr);
        arrangement_->deleteLater();
    }
    QWidget* next = nullptr;
    switch (layout) {
        case WidthLayout::Wide: next = buildWide(); break;
        case WidthLayout::Medium: next = buildMedium(); break;
        case WidthLayout::Narrow: next = buildNarrow(); break;
    }
    arrangement_ = next;
    switch_->layout()->addWidget(next);
    card_->show();
    next->show();
    if (focused) focused->setFocus();
}

QWidget* AuthFrame::buildWide() {
    auto* root = new QWidget;
    root->setObjectName(options_.namePrefix + "WideLayout");
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* side = new QWidget;
    side->setObjectName(options_.namePrefix + "SidePane");
    side->setAttribute(Qt::WA_StyledBackground, true);
    setLook(side, "darkSidePane");
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(40, 40, 40, 40);
    sideColumn->addStretch(1);
    if (options_.wideSide) sideColumn->addWidget(options_.wideSide());
    sideColumn->addStretch(1);
    row->addWidget(side, 2);

    card_->setMaximumWidth(options_.cardMaxWidth);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* right = makeCentredScroll(centredInRow(card_), options_.namePrefix + "CardPane", 40);
    row->addWidget(right, 3);
    return root;
}

QWidget* AuthFrame::buildMedium() {
    auto* rowWidget = new QWidget;
    rowWidget->setObjectName(options_.namePrefix + "MediumRow");
    rowWidget->setMaximumWidth(options_.rowMaxWidth);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    auto* art = options_.mediumArt ? options_.mediumArt() : new QWidget;
    auto* artHalf = new QWidget;
    artHalf->setObjectName(options_.namePrefix + "MediumArt");
    auto* artColumn = new QVBoxLayout(artHalf);
    artColumn->setContentsMargins(0, 0, 0, 0);
    artColumn->addStretch(1);
    artColumn->addWidget(art, 0, Qt::AlignHCenter);
    artColumn->addStretch(1);
    card_->setMaximumWidth(QWIDGETSIZE_MAX);
    // Halves, except that the card never gets less than its contents need (the link line and the Google
    // button are single lines): the art gives way. The card is as tall as its width makes its wrapped
    // texts, centred beside the art.
    artHalf->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(artHalf, 1);
    row->addWidget(card_, 1, Qt::AlignVCenter);

    return makeCentredScroll(centredInRow(rowWidget), options_.namePrefix + "MediumLayout", 24);
}

QWidget* AuthFrame::buildNarrow() {
    card_->setMaximumWidth(options_.cardMaxWidth);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    return makeCentredScroll(centredInRow(card_), options_.namePrefix + "NarrowLayout", 16);
}
