#pragma once
// "Transferir fondos": the cashier picks a hub register of the organisation and the amount to send. The
// dialog checks the amount against what the register has available, in whole cents, and closes with a
// TransferRequest; it posts nothing itself.
//
//   auto request = co_await viewkit::showDialog<TransferRequest>(new TransferDialog(availableCents, loader, this));

#include "features/cajas/domain/entities/hub_register.h"
#include "features/cajas/presentation/pages/register_details_widget.h"

#include <QDialog>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <cstdint>
#include <functional>

class QComboBox;
class QLabel;
class QLineEdit;
class QStackedWidget;

class TransferDialog : public QDialog {
public:
    // The hub registers of the organisation.
    using HubLoader = std::function<QCoro::Task<std::vector<HubRegister>>()>;

    TransferDialog(std::int64_t availableCents, HubLoader loader, QWidget* parent = nullptr);

    // The amount typed (cents; 0 when the entry does not parse).
    std::int64_t amountCents() const;

private:
    void showHubs(std::vector<HubRegister> hubs);
    void showLoadFailure();
    void chooseHub(int index);
    void refreshAmount();
    void _submit();
    void _setMaxAmount();
    void setError(const QString& text);

    std::int64_t available_;
    std::vector<HubRegister> hubs_;
    std::optional<std::string> hubId_;
    std::string hubDescription_;

    QStackedWidget* content_;
    QComboBox* hubList_ = nullptr;
    QLineEdit* entry_ = nullptr;
    QLabel* amountDisplay_ = nullptr;
    QLabel* balance_ = nullptr;
    QLabel* error_ = nullptr;
};
