/*
 * Copies session state out of four state holders into one plain value and answers questions from
 * that copy. of() looks for the scope above a view and hands it to read(); the other methods are
 * const and work on the copied fields alone. The register lookups all end in loadedRegister, and
 * receiptHeader combines branch, organisation and cashier for printing.
 */
#include "features/pos/services/terminal_context.h"

#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/domain/sales_rules.h"
#include "viewkit/scope.h"

TerminalContext TerminalContext::read(viewkit::Scope& scope) {
    TerminalContext c;
    // find is used rather than get because get would make a missing state holder; a null result
    // leaves the three fields unset.
    if (const auto* auth = scope.find<AuthCubit>()) {
        c.user = auth->currentUser();
        c.warehouseId = auth->activeWarehouse();
        c.cashRegisterId = auth->activeCash();
    }
    // The emptiness test must come before front(), which is undefined on an empty vector; a loaded
    // list without branches leaves the branch unset.
    if (const auto* branches = scope.find<BranchCubit>())
        if (const auto* loaded = branches->as<BranchLoaded>(); loaded && !loaded->branches.empty())
            c.branch = loaded->branches.front();
    if (const auto* organizations = scope.find<OrganizationCubit>())
        if (const auto* loaded = organizations->as<OrganizationLoaded>()) c.organization = loaded->organization;
    // A loaded but empty list still sets registers, so it stays distinct from "not loaded",
    // although loadedRegister answers none for both.
    if (const auto* registers = scope.find<CajaCubit>())
        if (const auto* loaded = registers->as<CajaLoaded>()) c.registers = loaded->cajas;
    return c;
}

TerminalContext TerminalContext::of(const QObject* view) {
    viewkit::Scope* scope = view ? viewkit::Scope::maybeOf(view) : nullptr;
    return scope ? read(*scope) : TerminalContext{};
}

std::string TerminalContext::chargedRegisterId() const {
    return salesrules::chargeRegisterId(cashRegisterId, user ? user->cajaId : std::nullopt);
}

std::optional<Caja> TerminalContext::loadedRegister(const std::optional<std::string>& id) const {
    if (!registers || !id || id->empty()) return std::nullopt;
    for (const Caja& c : *registers)
        if (c.id == *id) return c;
    return std::nullopt;
}

// chargedRegisterId gives a plain string, which becomes an optional holding "" when no register is
// known; that is why loadedRegister tests for an empty id as well as a missing one.
std::optional<Caja> TerminalContext::chargedRegister() const { return loadedRegister(chargedRegisterId()); }

std::optional<Caja> TerminalContext::ownRegister() const { return loadedRegister(user ? user->cajaId : std::nullopt); }

std::optional<Caja> TerminalContext::cashRegister() const { return loadedRegister(cashRegisterId); }

std::optional<double> TerminalContext::dollarPrice() const {
    if (!organization) return std::nullopt;
    return organization->dollarPrice;
}

// The default replaces only a missing price: a loaded organisation whose price is 0 still gives 0.
double TerminalContext::dollarPriceOrDefault() const {
    return dollarPrice().value_or(Organization::kDefaultDollarPrice);
}

std::string TerminalContext::employeeId() const { return user ? user->employeerId.value_or("") : std::string(); }

std::string TerminalContext::orgId() const { return user ? user->orgId : std::string(); }

std::string TerminalContext::branchId() const { return user ? user->branchId.value_or("") : std::string(); }

// "Cajero" stands in for a missing user only; for a signed-in user the result of fullName() is
// used as it comes, even if empty.
std::string TerminalContext::cashierName() const { return user ? user->fullName() : std::string("Cajero"); }

// Without a branch or an organisation their fields stay unset, while the dollar price and cashier
// name are filled in either way because both have fallbacks.
ReceiptHeader TerminalContext::receiptHeader() const {
    ReceiptHeader h;
    if (branch) {
        h.branchEmail = branch->email;
        h.branchLocation = branch->location;
        h.branchName = branch->name;
        h.branchPhone = branch->phoneNumber;
        h.branchWebsite = branch->website;
    }
    h.dollarPrice = dollarPriceOrDefault();
    h.cashierName = cashierName();
    if (organization) {
        h.fiscalAddress = organization->fiscalAddress();
        h.companyName = organization->companyName;
        h.taxId = organization->taxId;
        h.organizationName = organization->name;
    }
    return h;
}
