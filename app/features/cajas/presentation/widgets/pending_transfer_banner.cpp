/*
 * Shows one transfer that awaits a decision and passes the cashier's answer to two callbacks given
 * at construction. The constructor builds the row once and leaves it hidden; from then on
 * setTransfer alone decides visibility, text and button state, so the owner calls it again
 * whenever the transfer or the progress of the decision changes. The banner keeps no copy of the
 * transfer: a click says just approve or reject, and the owner must know which transfer was on
 * show.
 */
#include "features/cajas/presentation/widgets/pending_transfer_banner.h"

#include "common/form_palette.h"
#include "components/painted_icon.h"
#include "features/cajas/domain/register_ledger.h"
#include "features/cajas/presentation/widgets/panel_widgets.h"

#include <QBoxLayout>
#include <QLabel>

using registers::label;

PendingTransferBanner::PendingTransferBanner(std::function<void()> onApprove, std::function<void()> onReject,
                                             QWidget* parent)
    : QFrame(parent) {
    setObjectName("PendingTransferBanner");
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new PaintedIcon(IconKind::Bell, 28, formpalette::kAmberDark, this));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    // Two lines on a small screen rather than a banner wider than the window.
    text->addWidget(components::wrappedLabel(QStringLiteral("Transferencia pendiente de autorización"),
                                             "registerBannerTitle", this));
    amount_ = label({}, nullptr, this, "PendingTransferAmount");
    text->addWidget(amount_);
    row->addLayout(text, 1);
    approve_ =
        new registers::BusyButton(QStringLiteral("✓"), QStringLiteral("Aprobar"), registers::Tone::Green, false, this);
    approve_->setObjectName("PendingTransferApprove");
    reject_ =
        new registers::BusyButton(QStringLiteral("✕"), QStringLiteral("Rechazar"), registers::Tone::Red, false, this);
    reject_->setObjectName("PendingTransferReject");
    // Both callbacks run without a check, and calling an empty std::function throws, so the owner
    // must supply both.
    connect(approve_, &QPushButton::clicked, this, [onApprove = std::move(onApprove)] { onApprove(); });
    connect(reject_, &QPushButton::clicked, this, [onReject = std::move(onReject)] { onReject(); });
    row->addWidget(approve_);
    row->addWidget(reject_);
    hide();
}

void PendingTransferBanner::setTransfer(const std::optional<RegisterTransfer>& transfer, bool deciding) {
    if (!transfer) {
        hide();
        return;
    }
    amount_->setText(QString::fromStdString(registers::pendingTransferText(*transfer)));
    // Set on each call with a transfer, so a later call with `deciding` false frees both buttons.
    approve_->setBusy(deciding);
    reject_->setEnabled(!deciding);
    show();
}
