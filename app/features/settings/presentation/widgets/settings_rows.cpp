/*
 * Makes the building blocks that the settings cards stack into their layouts. SectionCard puts its
 * header first in the layout that rows() hands out, so whatever a card adds lands below it. The
 * free functions return widgets without a parent; the layout they are added to gives them one. A
 * card that redraws should call clearRows on an inner layout, since on rows() it would remove the
 * header as well.
 */
#include "features/settings/presentation/widgets/settings_rows.h"

#include "components/label.h"
#include "viewkit/bindings.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using components::wrappedLabel;

namespace settingsview {

SectionCard::SectionCard(const QString& title, const QString& objectName, QWidget* parent)
    : QFrame(parent), rows_(new QVBoxLayout(this)) {
    setObjectName(objectName);
    setProperty("card", "section");
    rows_->setContentsMargins(20, 16, 20, 18);
    rows_->setSpacing(12);
    rows_->addWidget(wrappedLabel(title, "cardTitle"));
}

QWidget* settingItem(const QString& title, const QString& subtitle, QWidget* trailing) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrappedLabel(title, "title"));
    auto* sub = wrappedLabel(subtitle, "sub");
    sub->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(sub);
    h->addLayout(texts, 1);
    if (trailing) h->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

QCheckBox* switchControl(const QString& name, bool on) {
    auto* s = new QCheckBox;
    s->setObjectName(name);
    s->setChecked(on);
    s->setCursor(Qt::PointingHandCursor);
    return s;
}

QFrame* divider() {
    auto* d = new QFrame;
    d->setProperty("role", "divider");
    return d;
}

QPushButton* button(const QString& text, const char* kind, const QString& name) {
    auto* b = new QPushButton(text);
    b->setProperty("kind", kind);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

void clearRows(QVBoxLayout* layout) {
    // takeAt hands the item over to the caller, hence the delete. A spacing has no widget, so
    // discardWidget gets null for it. Rows must not be nested layouts: the widgets inside one
    // would not be discarded.
    while (QLayoutItem* item = layout->takeAt(0)) {
        viewkit::discardWidget(item->widget());
        delete item;
    }
}

}  // namespace settingsview
