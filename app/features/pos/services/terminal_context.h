#pragma once
// What the terminal knows of its session at one moment, read in one place from the session, branch,
// organisation and register state holders: the signed-in user, the branch, the organisation, the chosen
// warehouse and registers, and the dollar price. The checkout, the automatic printing, the orders view,
// the cash dialogs and the register panel take it instead of reading the state holders one by one.
//
//   const TerminalContext ctx = TerminalContext::read(scope);      // or TerminalContext::of(widget)
//   if (const auto reg = ctx.chargedRegister(); reg && reg->isDriveThru.value_or(false)) ...
//   co_await printReceipt(sale, ctx.receiptHeader());
//
// A context is a copy: it does not follow the state holders. Read it again after an await when what it
// holds may have changed meanwhile.

#include "features/auth/domain/entities/app_user.h"
#include "features/cajas/domain/entities/caja.h"
#include "features/organization/domain/entities/branch.h"
#include "features/organization/domain/entities/organization.h"

#include <optional>
#include <string>
#include <vector>

class QObject;
namespace viewkit {
class Scope;
}

// What a customer receipt prints of the branch, the organisation and the cashier (printTicket's
// arguments besides the sale and its flags).
struct ReceiptHeader {
    std::optional<std::string> branchEmail;
    std::optional<std::string> branchLocation;
    std::optional<std::string> branchName;
    std::optional<std::string> branchPhone;
    std::optional<std::string> branchWebsite;
    double dollarPrice = 0;
    std::string cashierName;
    std::optional<std::string> fiscalAddress;
    std::optional<std::string> companyName;
    std::optional<std::string> taxId;
    std::optional<std::string> organizationName;

    bool operator==(const ReceiptHeader&) const = default;
};

struct TerminalContext {
    std::optional<AppUser> user;
    std::optional<Branch> branch;                // the first loaded branch
    std::optional<Organization> organization;    // none until it has loaded
    std::optional<std::string> warehouseId;      // the active warehouse
    std::optional<std::string> cashRegisterId;   // the active cash register
    std::optional<std::vector<Caja>> registers;  // the loaded registers; none while they are not loaded

    // The state holders of `scope` as they are now. A state holder the scope has not made yet counts as
    // not loaded; none is made here.
    static TerminalContext read(viewkit::Scope& scope);
    // The context of the scope above `view`; an empty context when there is none.
    static TerminalContext of(const QObject* view);

    // The register a sale or a payment is charged to: the active cash register, else the user's own;
    // empty when neither is known.
    std::string chargedRegisterId() const;
    // Among the loaded registers: the one charged, the user's own (`cajaId`), the active cash register.
    // None while the registers are not loaded or none of them has that id.
    std::optional<Caja> chargedRegister() const;
    std::optional<Caja> ownRegister() const;
    std::optional<Caja> cashRegister() const;
    std::optional<Caja> loadedRegister(const std::optional<std::string>& id) const;

    // Pesos per US dollar: the organisation's; none while it is not loaded (no dollars are counted then).
    std::optional<double> dollarPrice() const;
    // Where a price must be shown or valued even without a loaded organisation (the tickets, the cash-limit
    // alert): the organisation's, else Organization::kDefaultDollarPrice.
    double dollarPriceOrDefault() const;

    // The user's employee id and organisation and branch ids; empty when there is no user or no such id.
    std::string employeeId() const;
    std::string orgId() const;
    std::string branchId() const;
    // The cashier's name as receipts print it: the user's full name, else "Cajero".
    std::string cashierName() const;
    ReceiptHeader receiptHeader() const;
};
