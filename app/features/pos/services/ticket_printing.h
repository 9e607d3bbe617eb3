#pragma once
// Printing a ticket: one raw job on a printer of this computer, and the three entry points the rest of the
// terminal prints through (receipt, kitchen ticket, invoice ticket), plus the logo preload.
//
//   co_await printTicket(sale, branch.email, branch.location, branch.name, branch.phoneNumber,
//                        branch.website, org.dollarPrice, cashier, org.fiscalAddress(), org.companyName,
//                        org.taxId, order.isDriveThru, order.isTakeaway, org.name);
//   co_await printReceipt(sale, TerminalContext::read(scope).receiptHeader());   // the same, from the session
//   co_await printUsbTicketWindows(bytes, "EPSON_TM");   // throws PrintError
//
// Every entry point generates the ticket first and picks the printer just before the raw job; a failure
// of either reaches the caller unchanged (printing::TicketError or PrintError).

#include "cloud/value.h"
#include "features/sales/domain/entities/sale.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>
#include <string>

struct ReceiptHeader;
struct SaleOrder;

// A failed raw job. what() is the message callers show or log.
class PrintError : public std::runtime_error {
public:
    enum class Kind { argument, state };
    PrintError(Kind kind, const std::string& message, std::string argumentName = {}, std::string invalidValue = {})
        : std::runtime_error(message),
          kind_(kind),
          argumentName_(std::move(argumentName)),
          invalidValue_(std::move(invalidValue)) {}
    Kind kind() const { return kind_; }
    const std::string& argumentName() const { return argumentName_; }  // for an argument error
    const std::string& invalidValue() const { return invalidValue_; }

private:
    Kind kind_;
    std::string argumentName_;
    std::string invalidValue_;
};

// Whether a print failed because no printer is set for it (no name to send the job to).
bool isMissingPrinter(const PrintError& e);

// Sends the bytes as one raw document "Ticket POS" to the named printer. Throws PrintError.
void sendRawTicket(const QByteArray& bytes, const std::string& printerName);
QCoro::Task<void> printUsbTicketWindows(QByteArray bytes, std::string printerName);

QCoro::Task<void> printTicket(Sale sale, std::optional<std::string> branchEmail,
                              std::optional<std::string> branchLocation, std::optional<std::string> branchName,
                              std::optional<std::string> branchPhone, std::optional<std::string> branchWebsite,
                              double dollarPrice, std::string cashierName, std::optional<std::string> fiscalAddress,
                              std::optional<std::string> fiscalCompanyName, std::optional<std::string> fiscalTaxId,
                              bool isDriveThru, bool isTakeaway, std::optional<std::string> organizationName,
                              bool isAccountStatement = false);

// printTicket with the branch, organisation and cashier of a terminal's context, and the sale's own
// drive-thru and takeaway flags.
QCoro::Task<void> printReceipt(Sale sale, ReceiptHeader header, bool isAccountStatement = false);

QCoro::Task<void> printKitchenTicket(SaleOrder order, bool isDriveThru = false, bool isTakeaway = false);

QCoro::Task<void> printInvoiceTicket(SaleOrder order, cloud::Map data, std::optional<std::string> branchLocation,
                                     std::optional<std::string> branchName, std::optional<std::string> cashierName,
                                     bool isDriveThru, bool isTakeaway, std::optional<std::string> logoUrl);

// Fills the invoice ticket's logo cache ahead of time. Never fails.
QCoro::Task<void> preloadOrganizationLogo(std::string logoUrl);
