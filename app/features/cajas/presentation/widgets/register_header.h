#pragma once
// The register panel's header, above both of its views: "Caja" with the open or closed chip, the
// theoretical cash and the opening dollars (masked by the eye button), and, for an open session, who
// opened it and when. Green for an open session, grey otherwise.

#include "features/cajas/domain/entities/register_session.h"

#include <QFrame>

#include <cstdint>
#include <optional>

class QLabel;
class QToolButton;

class RegisterHeader : public QFrame {
public:
    explicit RegisterHeader(QWidget* parent = nullptr);

    // The open session and its theoretical cash; none: the figures of no session, zero.
    void setSession(const std::optional<RegisterSession>& session, std::int64_t theoreticalCents);

private:
    void refresh();

    std::optional<RegisterSession> session_;
    std::int64_t theoreticalCents_ = 0;
    bool hidden_ = false;  // the balances are masked

    QLabel* statusChip_;
    QLabel* cashFigure_;
    QLabel* dollarFigure_;
    QToolButton* eye_;
    QWidget* openerLine_;
    QLabel* openerLabel_;
};
