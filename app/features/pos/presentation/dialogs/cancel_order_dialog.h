#pragma once
// The dialog in which the cashier cancels one order: pick a reason, read what it will do to the register
// and the stock, confirm. It calls nothing itself; it closes with the cancellation request.
//
//   auto request = co_await viewkit::showDialog<SaleCancellationRequest>(
//       new CancelOrderDialog(order.id, order.status, order.totalPaid, cajaId, employeeId, fullName, this));
//   if (request) co_await sales.cancelSale(*request);
#include "cloud/value.h"
#include "features/sales/domain/entities/sale_cancellation.h"

#include <QDialog>

#include <optional>
#include <string>
#include <vector>

class QLabel;
class QPushButton;
class QFrame;

class CancelOrderDialog : public QDialog {
public:
    CancelOrderDialog(std::string saleId, std::string currentStatus, double totalPaid, std::string currentRegisterId,
                      std::string cancelledById, std::string cancelledByName, QWidget* parent = nullptr);

    const std::optional<SaleCancellationReason>& selectedReason() const { return selected_; }

protected:
    void mousePressEvent(QMouseEvent* e) override;  // a tap outside never closes it

private:
    void toggle(SaleCancellationReason reason);
    void refresh();
    void confirm();

    std::string saleId_;
    std::string currentStatus_;
    double totalPaid_;
    std::string currentRegisterId_;
    std::string cancelledById_;
    std::string cancelledByName_;
    std::optional<SaleCancellationReason> selected_;

    std::vector<QPushButton*> chips_;
    QFrame* explanationBox_ = nullptr;
    QLabel* explanation_ = nullptr;
    QPushButton* confirm_ = nullptr;
};
