/*
 * Gives a column places whose widget can be swapped: addSlot makes a holder and returns its
 * layout, and replaceIn later reaches the holder through that layout to show or hide it.
 */
#include "features/pos/presentation/pages/home_pos_slots.h"

#include "common/money.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"

#include <QLabel>
#include <QVBoxLayout>

namespace homepos {

QVBoxLayout* addSlot(QBoxLayout* into, int stretch) {
    auto* holder = new QWidget;
    auto* l = new QVBoxLayout(holder);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    into->addWidget(holder, stretch);
    return l;
}

void replaceIn(QVBoxLayout* slot, QWidget*& current, QWidget* next) {
    if (current) viewkit::discardWidget(current);
    current = next;
    // A new widget that was never shown also reports isHidden(); only the explicit attribute tells
    // it from one that called hide() itself.
    const bool hiddenOnPurpose = next && next->isHidden() && next->testAttribute(Qt::WA_WState_ExplicitShowHide);
    if (next) {
        slot->addWidget(next);
        if (!hiddenOnPurpose) next->show();
    }
    if (QWidget* holder = slot->parentWidget()) holder->setVisible(next && !hiddenOnPurpose);
}

QString money(double pesos) { return QString::fromStdString(corvane::money::formatPesos(pesos)); }

}  // namespace homepos
