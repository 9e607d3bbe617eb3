/*
 * Switches between four stacked pages: a spinner, a text for no categories, the scrolling chips
 * and a blank one. setCategories() rebuilds the chips from scratch and picks the text or the chip
 * page. A tap changes nothing here; it only emits the category's id, and the highlight moves when
 * the owner calls setCategories() again with the new selected id.
 */
#include "features/pos/presentation/grid/category_bar.h"

#include "themes/app_style_sheet.h"
#include "viewkit/progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

CategoryBar::CategoryBar(QWidget* parent) : QWidget(parent) {
    setObjectName("CategoryBar");
    // Of the 64, the chips and their margins use 4 + 48 + 4 = 56, which leaves 8 for the scroll
    // bar.
    setFixedHeight(64);
    stack_ = new QStackedLayout(this);

    loading_ = new QWidget;
    auto* ll = new QHBoxLayout(loading_);
    auto* spin = new viewkit::CircularProgressIndicator;
    spin->setFixedSize(32, 32);
    ll->addStretch(1);
    ll->addWidget(spin);
    ll->addStretch(1);
    stack_->addWidget(loading_);

    empty_ = new QLabel("No hay categorías con productos disponibles");
    empty_->setObjectName("CategoryBarEmpty");
    static_cast<QLabel*>(empty_)->setAlignment(Qt::AlignCenter);
    stack_->addWidget(empty_);

    auto* scroll = new QScrollArea;
    scroll->setObjectName("CategoryBarScroll");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setLook(scroll, "clear");
    row_ = new QWidget;
    rowLayout_ = new QHBoxLayout(row_);
    // Room for the chips (48) above the thin scroll bar that shows when they do not fit across.
    rowLayout_->setContentsMargins(0, 4, 0, 4);
    rowLayout_->setSpacing(10);
    scroll->setWidget(row_);
    stack_->addWidget(scroll);

    auto* nothing = new QWidget;
    stack_->addWidget(nothing);
    // Pages are also chosen by number, in the order added: 0 spinner, 1 text, 2 chips, 3 blank. A
    // page inserted earlier would shift these numbers.
    stack_->setCurrentIndex(3);
}

void CategoryBar::showLoading() { stack_->setCurrentWidget(loading_); }
void CategoryBar::showNothing() { stack_->setCurrentIndex(3); }

void CategoryBar::setCategories(std::vector<Category> categories, const std::string& selectedId) {
    categories_ = std::move(categories);
    // takeAt() hands over the layout item but not its widget, so both are disposed of separately.
    // The trailing stretch is an item without a widget.
    while (QLayoutItem* item = rowLayout_->takeAt(0)) {
        if (QWidget* w = item->widget()) {
            w->hide();
            w->setParent(nullptr);
            w->deleteLater();  // the tapped button may be the one asking for this
        }
        delete item;
    }
    if (categories_.empty()) {
        stack_->setCurrentWidget(empty_);
        return;
    }
    for (const Category& c : categories_) {
        const bool chosen = c.id == selectedId;
        auto* b = new QPushButton(QString::fromStdString(c.name));
        b->setObjectName("CategoryChip_" + QString::fromStdString(c.id));
        b->setCheckable(false);
        b->setMinimumHeight(48);
        b->setFocusPolicy(Qt::NoFocus);
        b->setCursor(Qt::PointingHandCursor);
        setLook(b, "categoryChip");
        b->setProperty("selected", chosen);
        // The connection keeps its own copy of the id, so it does not depend on categories_, which
        // the next call replaces.
        const QString id = QString::fromStdString(c.id);
        connect(b, &QPushButton::clicked, this, [this, id] { emit categoryTapped(id); });
        rowLayout_->addWidget(b);
    }
    // Keeps a few chips at the left instead of letting them spread over the whole width.
    rowLayout_->addStretch(1);
    stack_->setCurrentIndex(2);
}
