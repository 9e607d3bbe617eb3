/*
 * Lays out a title beside location chips, with optional extra content and a rule below. The
 * constructor cuts the subtitle into chip texts and builds the row in its wide form; setWide()
 * later turns the same row into a column and back without rebuilding its widgets.
 */
#include "features/pos/presentation/widgets/pos_header.h"

#include "common/form_palette.h"
#include "components/elided_label.h"
#include "components/painted_icon.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>

namespace {

// Returned without a parent; the layout it is added to gives it one. Text too long for the 260
// pixel limit is cut by the elided label.
QWidget* chip(const QString& text, IconKind icon, const QColor& colour, const QString& name) {
    auto* c = new QFrame;
    c->setObjectName(name);
    auto* row = new QHBoxLayout(c);
    row->setContentsMargins(8, 3, 10, 3);
    row->setSpacing(5);
    row->addWidget(new PaintedIcon(icon, 14, colour.lighter(130), c));
    auto* label = new ElidedLabel(text, c);
    label->setObjectName(name + "Text");
    row->addWidget(label, 1);
    c->setMaximumWidth(260);
    return c;
}

}  // namespace

// "Sucursal: Centro | Caja: 2" gives "Centro" and "2". Without the separator the second text is
// empty, and parts after the second are ignored.
std::pair<QString, QString> PosHeader::locationChips(const QString& subtitle) {
    const QStringList parts = subtitle.split(" | ");
    QString branch = parts.size() >= 1 ? parts[0] : QString();
    QString caja = parts.size() >= 2 ? parts[1] : QString();
    branch.remove("Sucursal: ");
    caja.remove("Caja: ");
    return {branch, caja};
}

PosHeader::PosHeader(const QString& title, const QString& subtitle, QWidget* extra, QWidget* parent) : QWidget(parent) {
    setObjectName("PosHeader");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);

    titleSection_ = new QWidget(this);
    auto* titleCol = new QVBoxLayout(titleSection_);
    titleCol->setContentsMargins(0, 0, 0, 0);
    auto* titleLabel = new QLabel(title, titleSection_);
    titleLabel->setObjectName("PosHeaderTitle");
    titleLabel->setWordWrap(true);
    titleLabel->setMaximumHeight(48);  // two lines
    titleCol->addWidget(titleLabel);
    titleCol->addStretch(1);

    chips_ = new QWidget(this);
    chips_->setObjectName("PosHeaderChips");
    auto* chipCol = new QVBoxLayout(chips_);
    chipCol->setContentsMargins(0, 0, 0, 0);
    chipCol->setSpacing(4);
    const auto [branch, caja] = locationChips(subtitle);
    if (!branch.isEmpty())
        chipCol->addWidget(chip(branch, IconKind::Store, formpalette::kBlue, "PosHeaderBranchChip"), 0, Qt::AlignRight);
    if (!caja.isEmpty())
        chipCol->addWidget(chip(caja, IconKind::PointOfSale, formpalette::kGreen600, "PosHeaderCajaChip"), 0,
                           Qt::AlignRight);

    // The starting direction must agree with wide_, which begins true, because setWide() returns
    // early when the value is unchanged.
    top_ = new QBoxLayout(QBoxLayout::LeftToRight);
    top_->setSpacing(8);
    top_->addWidget(titleSection_, 3);
    top_->addWidget(chips_, 2);
    col->addLayout(top_);
    col->addSpacing(8);
    if (extra) col->addWidget(extra);
    col->addSpacing(6);
    auto* rule = new QFrame(this);
    rule->setFixedHeight(2);
    rule->setObjectName("PosHeaderRule");
    col->addWidget(rule);
}

void PosHeader::setWide(bool wide) {
    if (wide == wide_) return;
    wide_ = wide;
    top_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    // Items 0 and 1 are the title and the chips, in the order they were added. The 3 : 2 shares
    // are for widths; stacked, they would divide the height, so they are cleared.
    top_->setStretch(0, wide ? 3 : 0);
    top_->setStretch(1, wide ? 2 : 0);
}
