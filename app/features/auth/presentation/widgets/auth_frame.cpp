#include "features/auth/presentation/widgets/auth_frame.h"

#include "themes/app_style_sheet.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {

// A scroll area without frame or background in `parent`'s layout `into`, whose column centres what is added
// to it vertically (insert at index 1, between the stretches).
QVBoxLayout* addCentredScroll(QWidget* parent, QBoxLayout* into, int stretch, const QString& objectName,
                              int horizontalMargin) {
    auto* scroll = new QScrollArea(parent);
    scroll->setObjectName(objectName);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setLook(scroll, "clear");
    scroll->viewport()->setAutoFillBackground(false);
    if (into) into->addWidget(scroll, stretch);
    auto* inner = new QWidget;
    inner->setAutoFillBackground(false);
    scroll->setWidget(inner);
    auto* column = new QVBoxLayout(inner);
    column->setContentsMargins(horizontalMargin, 24, horizontalMargin, 24);
    column->addStretch(1);
    column->addStretch(1);
    return column;
}

// A row in `column` (between its stretches) that centres what is added to it between equal stretches (insert
// at index 1; it takes what its maximum width allows).
QHBoxLayout* addCentredRow(QVBoxLayout* column) {
    auto* holder = new QWidget(column->parentWidget());
    column->insertWidget(1, holder);
    auto* row = new QHBoxLayout(holder);
    row->setContentsMargins(0, 0, 0, 0);
    row->addStretch(1);
    row->addStretch(1);
    return row;
}

}  // namespace

AuthFrame::AuthFrame(QWidget* card, Options options, QWidget* parent)
    : QWidget(parent), card_(card), options_(std::move(options)) {
    // The card stays out of the tree until the first arrangement takes it: the frame's tree is styled
    // before it is first sized, and a styled card would have it all undone and done again when it moves.
    card_->hide();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    switch_ = new WidthLayoutSwitch([this](WidthLayout l) { arrange(l); }, this);
    auto* inner = new QVBoxLayout(switch_);
    inner->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(switch_);
}

AuthFrame::~AuthFrame() {
    if (card_ && !card_->parent()) delete card_.data();  // never arranged
}

void AuthFrame::arrange(WidthLayout layout) {
    // Keep the card (and what was typed in it) while its old arrangement goes away. It waits outside the
    // window, so that it joins the window's focus chain after the arrangement's widgets: the tab order
    // (and the widget that takes the focus when the window activates) stays that of the arrangement.
    const bool hadFocus = card_->isAncestorOf(QApplication::focusWidget());
    QWidget* focused = hadFocus ? QApplication::focusWidget() : nullptr;
    card_->hide();
    if (card_->parent()) card_->setParent(nullptr);
    if (arrangement_) {
        arrangement_->hide();
        arrangement_->setParent(nullptr);
        arrangement_->deleteLater();
    }
    // The arrangement is made from its root down, each widget with its final parent: a widget that changes
    // parent resolves the style sheet again for its whole subtree, so the card moves once.
    auto* next = new QWidget(switch_);
    next->hide();
    switch_->layout()->addWidget(next);
    switch (layout) {
        case WidthLayout::Wide: buildWide(next); break;
        case WidthLayout::Medium: buildMedium(next); break;
        case WidthLayout::Narrow: buildNarrow(next); break;
    }
    arrangement_ = next;
    card_->show();
    next->show();
    if (focused) focused->setFocus();
}

void AuthFrame::buildWide(QWidget* root) {
    root->setObjectName(options_.namePrefix + "WideLayout");
    auto* row = new QHBoxLayout(root);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    auto* side = new QWidget(root);
    side->setObjectName(options_.namePrefix + "SidePane");
    side->setAttribute(Qt::WA_StyledBackground, true);
    setLook(side, "darkSidePane");
    row->addWidget(side, 2);
    auto* sideColumn = new QVBoxLayout(side);
    sideColumn->setContentsMargins(40, 40, 40, 40);
    sideColumn->addStretch(1);
    if (options_.wideSide) sideColumn->addWidget(options_.wideSide());
    sideColumn->addStretch(1);

    QHBoxLayout* cardRow = addCentredRow(addCentredScroll(root, row, 3, options_.namePrefix + "CardPane", 40));
    card_->setMaximumWidth(options_.cardMaxWidth);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cardRow->insertWidget(1, card_, 100);
}

void AuthFrame::buildMedium(QWidget* root) {
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* centring = addCentredRow(addCentredScroll(root, outer, 1, options_.namePrefix + "MediumLayout", 24));
    auto* rowWidget = new QWidget(centring->parentWidget());
    rowWidget->setObjectName(options_.namePrefix + "MediumRow");
    rowWidget->setMaximumWidth(options_.rowMaxWidth);
    centring->insertWidget(1, rowWidget, 100);
    auto* row = new QHBoxLayout(rowWidget);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(24);
    auto* artHalf = new QWidget(rowWidget);
    artHalf->setObjectName(options_.namePrefix + "MediumArt");
    // Halves, except that the card never gets less than its contents need (the link line and the Google
    // button are single lines): the art gives way. The card is as tall as its width makes its wrapped
    // texts, centred beside the art.
    artHalf->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    row->addWidget(artHalf, 1);
    auto* artColumn = new QVBoxLayout(artHalf);
    artColumn->setContentsMargins(0, 0, 0, 0);
    artColumn->addStretch(1);
    artColumn->addWidget(options_.mediumArt ? options_.mediumArt() : new QWidget, 0, Qt::AlignHCenter);
    artColumn->addStretch(1);
    card_->setMaximumWidth(QWIDGETSIZE_MAX);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    row->addWidget(card_, 1, Qt::AlignVCenter);
}

void AuthFrame::buildNarrow(QWidget* root) {
    auto* outer = new QVBoxLayout(root);
    outer->setContentsMargins(0, 0, 0, 0);
    QHBoxLayout* cardRow = addCentredRow(addCentredScroll(root, outer, 1, options_.namePrefix + "NarrowLayout", 16));
    card_->setMaximumWidth(options_.cardMaxWidth);
    card_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    cardRow->insertWidget(1, card_, 100);
}
