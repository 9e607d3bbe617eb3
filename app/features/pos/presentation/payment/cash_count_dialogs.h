#pragma once
// "Pago en Efectivo" (the bills and coins the customer hands over) and "Devolver Cambio" (the change the
// cashier hands back): twin dialogs over one count table. They only collect the count; the opener records.
//
//   std::optional<CashBreakdown> paid = co_await showCashBreakdownDialog(this, 149.0);
//   if (!self) co_return;
//   std::optional<CashBreakdown> given = co_await showChangeBreakdownDialog(this, 51.0);

#include "features/pos/presentation/payment/cash_count.h"
#include "features/pos/presentation/payment/modal_card.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class QLabel;
class QLineEdit;
class QPushButton;

class CashCountDialog : public ModalCard {
public:
    enum class Kind { received, change };
    // dollarPrice is read again on every redraw (the organisation may load while the dialog is open).
    CashCountDialog(QWidget* opener, Kind kind, double amount, std::function<double()> dollarPrice);

    Kind kind() const { return kind_; }
    const CashCount& count() const { return count_; }

private:
    QWidget* buildRow(const std::string& key);
    // A count field's text: taken, ignored (a negative count) or refused above its row's bound.
    void typed(const std::string& key, const QString& text);
    void tellBound(const std::string& key);
    QWidget* buildFigures();
    void refresh();
    void confirm();

    Kind kind_;
    double amount_;
    std::function<double()> dollarPrice_;
    CashCount count_;
    std::map<std::string, QLineEdit*> fields_;
    QLabel* priceLine_ = nullptr;
    QLabel* usdLine_ = nullptr;
    QLabel* entered_ = nullptr;
    QLabel* pesos_ = nullptr;
    QLabel* dollars_ = nullptr;
    QLabel* dollarReason_ = nullptr;  // why the dollar row is off (the organisation's price is unknown)
    QLabel* difference_ = nullptr;
    QPushButton* confirm_ = nullptr;
};

// The count of what the customer hands over for `amountToPay`; nothing on "Cancelar" or a tap outside.
QCoro::Task<std::optional<CashBreakdown>> showCashBreakdownDialog(QWidget* context, double amountToPay);
// The count of the change handed back; nothing on the title's close button (a tap outside does nothing).
QCoro::Task<std::optional<CashBreakdown>> showChangeBreakdownDialog(QWidget* context, double change);
