#pragma once
// "Enviar orden a cocina": the order's reference (a name, or a table, car, kiosk or badge number with its
// prefix chip) and the kitchen notes. Gives both trimmed (possibly empty), or nothing on "Cancelar" or a
// tap outside.
//
//   std::optional<OrderDetails> d = co_await askOrderDetails(this);

#include "features/pos/presentation/checkout/order_reference.h"
#include "features/pos/presentation/payment/modal_card.h"

#include <optional>
#include <string>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

struct OrderDetails {
    std::string tableOrCustomerName;
    std::string notes;
};

class OrderDetailsDialog : public ModalCard {
public:
    explicit OrderDetailsDialog(QWidget* opener);
    QLineEdit* referenceField() const { return reference_; }
    QPlainTextEdit* notesField() const { return notes_; }
    const std::optional<char>& prefix() const { return prefix_; }

protected:
    void showEvent(QShowEvent* e) override;

private:
    void apply(const RefAction& action);
    void refreshChips();
    QLineEdit* reference_;
    QPlainTextEdit* notes_;
    std::optional<char> prefix_;
    QPushButton* chips_[4] = {};
};

QCoro::Task<std::optional<OrderDetails>> askOrderDetails(QWidget* context);
