#pragma once
// The banner above both views of the register panel: the first transfer waiting for this register's
// decision, its amount and origin, with "Aprobar" and "Rechazar". While a decision is under way "Aprobar"
// turns and "Rechazar" is disabled.

#include "features/cajas/domain/entities/register_transfer.h"

#include <QFrame>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;
namespace components {
class BusyButton;
}

class PendingTransferBanner : public QFrame {
public:
    PendingTransferBanner(std::function<void()> onApprove, std::function<void()> onReject, QWidget* parent = nullptr);

    // Shown for a transfer, hidden without one; `deciding`: a decision on it is under way.
    void setTransfer(const std::optional<RegisterTransfer>& transfer, bool deciding);

private:
    QLabel* amount_;
    components::BusyButton* approve_;
    QPushButton* reject_;
};
