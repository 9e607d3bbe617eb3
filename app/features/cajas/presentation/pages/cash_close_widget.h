#pragma once
// "Arqueo de caja": the cashier counts the open register's cash by denominations and closes it. The page
// shows the totals while the count is typed, asks for a confirmation, then posts "balance" (the count)
// and, only when that succeeded, "close" (the register closes with the counted cash). On success it
// pops itself with the result true; on failure it stays with the counts entered.
//
//   navigator->push(new CashCloseWidget({.registerId = "caja-1", ..., .exchangeRate = 17.5}));
//
// Without a dollar price (no organisation loaded) the dollar row is disabled: a dollar is never valued
// at a made-up rate. The dollars are shown at what they are worth in the drawer's books (each bill at the
// price to the cent, cashrule::drawerCents), the figure the close compares with the register's movements.

#include "features/cajas/domain/entities/register_operation.h"
#include "features/sales/domain/entities/cash_breakdown.h"

#include <QWidget>

#include <array>
#include <cstdint>
#include <optional>
#include <string>

class QLabel;
class QLineEdit;
class QPushButton;
class QTabWidget;

struct CashCloseConfig {
    std::string registerId;
    std::string orgId;
    std::string branchId;
    std::string employeeId;
    std::optional<double> exchangeRate;  // pesos per US dollar; none: dollars cannot be counted
    double latitude = 0;
    double longitude = 0;
};

class CashCloseWidget : public QWidget {
    Q_OBJECT
public:
    explicit CashCloseWidget(CashCloseConfig config, QWidget* parent = nullptr);

    // The operation "balance" or "close" for the counts entered now.
    RegisterOperation _payload(const std::string& action) const;
    double _totalMXN() const;
    // The counted dollar bills at their worth in the drawer.
    double dollarsInPesos() const;
    bool isBusy() const { return busy_; }

private:
    struct Row {
        QLineEdit* field = nullptr;
        QPushButton* minus = nullptr;
        QPushButton* plus = nullptr;
    };

    QWidget* _buildDenominationRow(const QString& label, bool dollar, int index, QWidget* parent);
    QWidget* _summaryPanel();
    void _setMXNCount(int index, std::int64_t count);
    void setDollarCount(std::int64_t count);
    // 0..9: pesos, 10: dollars. A count above the row's bound (kCashDenominations) is refused with a notice.
    void setCount(int index, std::int64_t count);
    std::int64_t count(int index) const;
    void refresh();
    void setBusy(bool busy);
    void _balanceAndClose();
    void _showError(const QString& text);

    CashCloseConfig config_;
    CashBreakdown counted_;  // rows in kCashDenominations order: 0..9 pesos, 10 dollars
    bool busy_ = false;

    std::array<Row, 11> rows_{};
    QLabel* total_ = nullptr;
    QLabel* pesos_ = nullptr;
    QLabel* dollars_ = nullptr;
    QPushButton* closeButton_ = nullptr;
};
