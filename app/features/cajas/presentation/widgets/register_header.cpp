/*
 * Sums up a session in a state chip, a cash and a dollar figure, and the opener's line. setSession
 * stores what it is given and refresh rewrites the widgets from the stored members; the eye button
 * flips hidden_ and calls the same refresh, so masking works without asking the owner for the
 * figures again. The constructor leaves the chip, the figures and the eye icon blank, so the owner
 * must call setSession once, even with no session, before the header is shown.
 */
#include "features/cajas/presentation/widgets/register_header.h"

#include "common/money.h"
#include "components/painted_icon.h"
#include "features/cajas/domain/register_ledger.h"
#include "features/cajas/presentation/widgets/panel_widgets.h"
#include "themes/app_style_sheet.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

using registers::label;

namespace {

const char* kBullets = "••••••";

// An eye drawn with the painter, crossed out while the balances are hidden.
QIcon eyeIcon(bool crossed) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 3.5);
    p.setPen(pen);
    // Two quadratic curves make the lids: with control points at y 6 and y 42 they peak at y 15
    // and y 33, which leaves room for the pupil, from 18 to 30.
    QPainterPath eye;
    eye.moveTo(6, 24);
    eye.quadTo(24, 6, 42, 24);
    eye.quadTo(24, 42, 6, 24);
    p.drawPath(eye);
    // The brush is set after the outline is drawn; set earlier, it would fill the whole eye white.
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 24), 6, 6);
    if (crossed) p.drawLine(10, 40, 38, 8);
    return QIcon(pm);
}

}  // namespace

RegisterHeader::RegisterHeader(QWidget* parent) : QFrame(parent) {
    setObjectName("RegisterHeader");
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(24, 18, 24, 18);
    col->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->addWidget(label(QStringLiteral("Caja"), nullptr, this, "RegisterHeaderTitle"));
    statusChip_ = label({}, {}, this, "RegisterStatusChip");
    top->addWidget(statusChip_);
    top->addStretch(1);
    eye_ = new QToolButton(this);
    eye_->setObjectName("RegisterMaskToggle");
    eye_->setFixedSize(52, 52);
    eye_->setIconSize(QSize(30, 30));
    eye_->setAutoRaise(true);
    connect(eye_, &QToolButton::clicked, this, [this] {
        hidden_ = !hidden_;
        refresh();
    });
    top->addWidget(eye_);
    col->addLayout(top);

    col->addWidget(label(QStringLiteral("Saldo teórico en efectivo"), "registerHeaderCaption", this));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(14);
    cashFigure_ = label({}, nullptr, this, "RegisterCashFigure");
    dollarFigure_ = label({}, nullptr, this, "RegisterDollarFigure");
    figures->addWidget(cashFigure_, 0, Qt::AlignBottom);
    figures->addWidget(dollarFigure_, 0, Qt::AlignBottom);
    figures->addStretch(1);
    col->addLayout(figures);

    openerLine_ = new QWidget(this);
    auto* opener = new QHBoxLayout(openerLine_);
    opener->setContentsMargins(0, 4, 0, 0);
    opener->setSpacing(8);
    opener->addWidget(new PaintedIcon(IconKind::Person, 20, Qt::white, openerLine_));
    openerLabel_ = label({}, nullptr, openerLine_, "RegisterOpenedBy");
    opener->addWidget(openerLabel_, 1);
    col->addWidget(openerLine_);
}

void RegisterHeader::setSession(const std::optional<RegisterSession>& session, std::int64_t theoreticalCents) {
    session_ = session;
    // Without a session the amount passed in is dropped, so a leftover figure can't show beside
    // the closed chip.
    theoreticalCents_ = session ? theoreticalCents : 0;
    refresh();
}

void RegisterHeader::refresh() {
    const bool open = session_.has_value();
    const double dollars = open ? session_->baseCashUSD : 0.0;
    // Before the first call the property is unset, which differs from false as well, so a closed
    // header gets its style too. Later calls restyle just when the state flips, not on each new
    // figure.
    if (property("open") != QVariant(open)) {
        setProperty("open", open);
        restyle(this);
    }
    statusChip_->setText(open ? QStringLiteral("🟢 Caja Abierta") : QStringLiteral("🔒 Caja Cerrada"));
    const auto masked = [this](double amount) {
        // The same six bullets stand for small and large amounts, so their number gives no hint of
        // the size.
        return hidden_ ? QString::fromUtf8(kBullets) : QString::fromStdString(registers::money(amount));
    };
    cashFigure_->setText(masked(corvane::money::fromCents(theoreticalCents_)) + QStringLiteral(" MXN"));
    dollarFigure_->setText(masked(dollars) + QStringLiteral(" USD"));
    eye_->setIcon(eyeIcon(hidden_));
    eye_->setToolTip(hidden_ ? QStringLiteral("Mostrar saldos") : QStringLiteral("Ocultar saldos"));
    openerLine_->setVisible(open);
    if (open) openerLabel_->setText(QString::fromStdString(registers::openerLine(*session_)));
}
