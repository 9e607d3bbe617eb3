/*
 * Builds the pieces the menu page's tabs share: messages, scroll areas, small buttons and the
 * common parts of a request card. A card is begun with cardColumn(), and addCardLines() then
 * appends to the column it returns. StateArea holds one lasting list and at most one passing view,
 * and shows one of them at a time. The builders return widgets without a parent, which the caller
 * must place in a layout or an area.
 */
#include "features/pos/presentation/pages/pos_menu_views.h"

#include "common/form_palette.h"
#include "components/label.h"
#include "features/catalog/domain/entities/product_request.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/progress.h"

#include <QFrame>
#include <QLabel>
#include <QLayout>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <utility>

namespace menuviews {

namespace {

// `w` in the middle of the area, up and down; across it is placed by `across` (a wrapping text spans the
// width and centres its own lines: placed by alignment it would be sized for the width it first wanted and
// could be drawn cut in half).
QWidget* centred(QWidget* w, Qt::Alignment across) {
    auto* box = new QWidget;
    auto* l = new QVBoxLayout(box);
    l->addStretch(1);
    l->addWidget(w, 0, across);
    l->addStretch(1);
    return box;
}

}  // namespace

QString q(const std::string& s) { return QString::fromStdString(s); }

QWidget* spinner() { return centred(new viewkit::CircularProgressIndicator(40, formpalette::kGold), Qt::AlignCenter); }

QWidget* message(const QString& text, const char* name, const char* look) {
    auto* l = components::wrappedLabel(text, look, nullptr, name);
    l->setAlignment(Qt::AlignCenter);
    return centred(l, {});
}

QScrollArea* scrollAround(const char* name, QWidget* host) {
    auto* scroll = new QScrollArea;
    scroll->setObjectName(name);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setLook(scroll, "transparent");
    // The host must already have its layout here. The 6 pixels at the right keep its content clear
    // of the scroll bar.
    host->layout()->setContentsMargins(0, 0, 6, 0);
    scroll->setWidget(host);
    // Has to follow setWidget(), which turns the host's background filling on; done earlier, the
    // host would cover the transparent look.
    scroll->viewport()->setAutoFillBackground(false);
    host->setAutoFillBackground(false);
    return scroll;
}

QPushButton* smallButton(const QString& text, const char* name) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    b->setFixedSize(44, 40);
    return b;
}

QVBoxLayout* cardColumn(QFrame* card, const char* name, const ProductRequest& r) {
    card->setObjectName(name);
    card->setProperty("requestId", q(r.id));
    // Becomes the card's layout, so the card must not have one yet.
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(16, 12, 16, 12);
    col->setSpacing(4);
    return col;
}

void addCardLines(QVBoxLayout* col, const QString& when, const ProductRequest& r, const QString& heading) {
    col->addWidget(components::wrappedLabel(when, "menuCardText"));
    if (r.notes && !r.notes->empty())
        col->addWidget(components::wrappedLabel(QStringLiteral("Notas: ") + q(*r.notes), "menuCardText"));
    col->addWidget(components::wrappedLabel(heading, "menuCardSubtitle"));
}

// ---- StateArea ---------------------------------------------------------------------------------------------

StateArea::StateArea(QWidget* list, QWidget* parent) : QWidget(parent), list_(list) {
    stack_ = new QStackedLayout(this);
    stack_->setContentsMargins(0, 0, 0, 0);
    // The first widget added becomes the current one, so a new area shows its list until
    // showPassing() is called.
    stack_->addWidget(list_);
}

void StateArea::showList() {
    dropPassing();
    stack_->setCurrentWidget(list_);
}

void StateArea::showPassing(QWidget* view) {
    // The old view goes before the new one is stored; the other way round, the new view would be
    // the one dropped. The area discards what it is given, so callers pass a fresh widget each
    // time and don't keep it.
    dropPassing();
    passing_ = view;
    stack_->addWidget(view);
    stack_->setCurrentWidget(view);
}

bool StateArea::showsList() const { return stack_->currentWidget() == list_; }

void StateArea::dropPassing() {
    if (!passing_) return;
    // removeWidget() only takes the view out of the stack and doesn't delete it, so it must be
    // discarded as well. The exchange clears `passing_` first, leaving no pointer to a discarded
    // widget.
    stack_->removeWidget(passing_);
    viewkit::discardWidget(std::exchange(passing_, nullptr));
}

}  // namespace menuviews
