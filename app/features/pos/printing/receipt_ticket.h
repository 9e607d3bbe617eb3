#pragma once
// The customer receipt (also the account statement of an order that still owes money, and the settings
// screen's test receipt).
//
//   QByteArray bytes = co_await printing::generatePrettyOrderTicketForSale(
//       sale, branch.location, branch.name, branch.phoneNumber, cashier,
//       {.branchEmail = branch.email, .dollarPrice = org.dollarPrice, .isTakeaway = sale.isTakeaway});

#include "features/organization/domain/entities/organization.h"
#include "features/sales/domain/entities/sale.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>
#include <string>

namespace printing {

struct ReceiptOptions {
    std::optional<std::string> branchEmail;
    std::optional<std::string> branchWebsite;
    double dollarPrice = Organization::kDefaultDollarPrice;  // pesos per US dollar
    std::optional<std::string> fiscalAddress;
    std::optional<std::string> fiscalCompanyName;
    std::optional<std::string> fiscalTaxId;
    bool isAccountStatement = false;
    bool isDriveThru = false;
    bool isTakeaway = false;
    std::optional<std::string> organizationName;
};

// The receipt's bytes, given the version label of the footer. Throws TicketError.
QByteArray buildReceiptTicket(const Sale& sale, const std::optional<std::string>& branchLocation,
                              const std::optional<std::string>& branchName,
                              const std::optional<std::string>& branchPhone, const std::string& cashierName,
                              const ReceiptOptions& options, const std::string& versionLabel);

// The same with the running program's version label.
QCoro::Task<QByteArray> generatePrettyOrderTicketForSale(Sale sale, std::optional<std::string> branchLocation,
                                                         std::optional<std::string> branchName,
                                                         std::optional<std::string> branchPhone,
                                                         std::string cashierName, ReceiptOptions options = {});

// The receipt's own labels.
std::string paymentMethodLabel(const Sale& sale);
double amountReceived(const Sale& sale);
double changeGiven(const Sale& sale);

}  // namespace printing
