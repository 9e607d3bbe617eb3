/*
 * Sorts a day's orders into three columns and works out what their cards, payment requests and
 * receipts show. Both splitColumns overloads run splitInto, which asks columnOf for each order
 * left after the day, hidden and cancelled checks. A PaymentCapture goes to paymentRequest for
 * sending and to paymentReceipt for printing, so both describe the same payment. Nothing here
 * keeps state: results depend on the arguments, and some hold pointers into them.
 */
#include "features/orders/presentation/pages/orders_view_rules.h"

#include "common/money.h"
#include "common/text.h"
#include "features/pos/presentation/payment/light_payment.h"
#include "features/sales/domain/sale_line_groups.h"

#include <algorithm>
#include <map>

namespace ordersview {

namespace {

std::string trimmed(std::string_view s) { return corvane::text::trim(s); }

std::string lower(std::string_view s) { return corvane::text::foldCase(s); }

bool blank(const std::string& s) { return trimmed(s).empty(); }

}  // namespace

bool isKitchenInProgress(const SaleOrder& order) {
    const std::string s = lower(trimmed(order.status));
    return s == "pending" || s == "new";
}

bool isKitchenFinished(const SaleOrder& order) {
    return isCompletedOrderStatus(order.status) || lower(trimmed(order.status)) == "delayed";
}

// The balance counts only once the kitchen is done: an order in progress stays in the first column
// even when it is already paid.
std::optional<Column> columnOf(const SaleOrder& order) {
    if (isKitchenInProgress(order)) return Column::inProgress;
    if (isKitchenFinished(order)) return order.outstandingBalance() > 0 ? Column::toPay : Column::paid;
    return std::nullopt;
}

namespace {

template <typename Orders>
Columns splitInto(const Orders& orders, const QDateTime& now, const std::vector<std::string>& hiddenIds) {
    const QDate day = now.toLocalTime().date();
    // Milliseconds times 1000 give microseconds, the unit of timestamp.micros. The bounds follow
    // the machine's local time zone, so the same order can fall on another day elsewhere.
    const std::int64_t first = QDateTime(day, QTime(0, 0, 0, 0), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    const std::int64_t last = QDateTime(day, QTime(23, 59, 59, 999), Qt::LocalTime).toMSecsSinceEpoch() * 1000;
    Columns c;
    for (const SaleOrder& o : orders) {
        const std::int64_t at = o.timestamp.micros;
        if (at < first || at > last) continue;
        if (std::find(hiddenIds.begin(), hiddenIds.end(), o.id) != hiddenIds.end()) continue;
        if (isCancelledOrderStatus(o.status)) continue;
        const auto column = columnOf(o);
        if (!column) continue;
        switch (*column) {
            // The columns hold addresses of the caller's orders, not copies, so those orders must
            // stay alive and unmoved while the result is in use.
            case Column::inProgress: c.inProgress.push_back(&o); break;
            case Column::toPay: c.toPay.push_back(&o); break;
            case Column::paid: c.paid.push_back(&o); break;
        }
    }
    auto older = [](const SaleOrder* a, const SaleOrder* b) { return a->timestamp.micros < b->timestamp.micros; };
    std::stable_sort(c.inProgress.begin(), c.inProgress.end(), older);
    std::stable_sort(c.toPay.begin(), c.toPay.end(), older);
    // Swapping the arguments puts the newest first, while orders with equal times keep their input
    // order, as in the other two columns. Reversing an ascending sort would flip those ties.
    std::stable_sort(c.paid.begin(), c.paid.end(), [&](const SaleOrder* a, const SaleOrder* b) { return older(b, a); });
    return c;
}

}  // namespace

Columns splitColumns(const std::vector<SaleOrder>& orders, const QDateTime& now,
                     const std::vector<std::string>& hiddenIds) {
    return splitInto(orders, now, hiddenIds);
}

Columns splitColumns(const SharedOrders& orders, const QDateTime& now, const std::vector<std::string>& hiddenIds) {
    return splitInto(orders, now, hiddenIds);
}

std::string orderNumberText(const SaleOrder& order) {
    if (order.orderNumber) return "#" + std::to_string(*order.orderNumber);
    // The size check keeps the subtraction from wrapping below zero on short ids: "ab12cd" gives
    // "#12cd", "a7" gives "#a7".
    return "#" + (order.id.size() > 4 ? order.id.substr(order.id.size() - 4) : order.id);
}

LineGroups groupProductsByCategory(const std::vector<SaleProduct>& lines,
                                   const std::vector<BranchInventory>* inventory) {
    // Maps product id to category id from active rows with a non-blank category. When a product
    // has several such rows, the last one wins.
    std::map<std::string, std::string> categoryOf;
    if (inventory)
        for (const BranchInventory& row : *inventory) {
            if (!row.active || !row.categoryId) continue;
            const std::string id = trimmed(*row.categoryId);
            if (!id.empty()) categoryOf[row.productId] = id;
        }
    // The inventory's category comes first, then the product's own text, then a fixed label, so
    // every line gets a group. Keys can therefore be ids or names, which is why findCategory
    // compares both.
    return groupSaleLines(lines, [&](const SaleProduct& line) -> std::string {
        if (auto it = categoryOf.find(line.id); it != categoryOf.end()) return it->second;
        if (line.product && !trimmed(line.product->categoria).empty()) return trimmed(line.product->categoria);
        return "Sin categoría";
    });
}

// The first match in list order wins, whether by id or by name. The pointer refers into the given
// list and lasts only as long as that element does.
const Category* findCategory(const std::string& key, const std::vector<Category>& categories) {
    const std::string k = trimmed(key);
    for (const Category& c : categories)
        if (trimmed(c.id) == k || corvane::text::equalsIgnoringCase(trimmed(c.name), k)) return &c;
    return nullptr;
}

double unitPrice(const SaleProduct& line) { return line.product ? line.product->price : line.price; }

double lineTotal(const SaleProduct& line) {
    // Options are charged per unit, so they are added before multiplying: a price of 50 with
    // options of 10 and quantity 3 gives 180. A line without a product has no options to add.
    const double options = line.product ? Product::optionsTotal(line.product->toppings) : 0.0;
    return (unitPrice(line) + options) * static_cast<double>(line.quantity);
}

std::string optionText(const Product& option) {
    std::string text = "  + " + option.name;
    // Only one level of nested options is named.
    if (!option.toppings.empty()) {
        text += " (";
        for (std::size_t i = 0; i < option.toppings.size(); ++i) {
            if (i) text += ", ";
            text += option.toppings[i].name;
        }
        text += ")";
    }
    return text;
}

double optionAmount(const Product& option) { return option.price + Product::optionsTotal(option.toppings); }

std::string clientDisplayName(const std::string& clientId, const std::vector<ContactName>* contacts) {
    if (contacts)
        for (const ContactName& c : *contacts)
            if (c.id == clientId && !blank(c.name)) return c.name;
    return clientId;
}

std::string pendingText(double outstanding, std::optional<double> dollarPrice) {
    const std::string pesos = "Pendiente: $" + corvane::money::twoDecimals(outstanding) + " MXN";
    if (!dollarPrice) return pesos;
    // A known price of zero or less shows 0.00 USD instead of dividing by it. At a price of 20,
    // 250 pesos show as 12.50.
    const double usd = *dollarPrice > 0 ? outstanding / *dollarPrice : 0.0;
    return pesos + "  /  $" + corvane::money::twoDecimals(usd) + " USD";
}

double cashDue(double outstanding) { return lightpay::chargedAmount(LightPaymentMethod::cash, outstanding); }

PaymentRequest paymentRequest(const std::string& orgId, const SaleOrder& order, const std::string& registerId,
                              const PaymentCapture& capture) {
    PaymentRequest p;
    p.keys = PaymentRequest::Keys::onlyKnown;
    p.orgId = orgId;
    p.branchId = order.branchId;
    p.saleId = order.id;
    p.registerId = registerId;
    p.amount = capture.amount;
    p.paymentForm = capture.paymentForm;
    p.paymentMethod = capture.method;
    // A cash capture without a received amount counts as exact payment. Other methods leave the
    // field unset.
    if (capture.method == "cash") p.cashReceived = capture.received.value_or(capture.amount);
    p.changeGiven = capture.change;
    p.cashBreakdown = capture.cashBreakdown;
    p.changeBreakdown = capture.changeBreakdown;
    p.cardType = capture.cardType;
    p.referenceNumber = capture.referenceNumber;
    p.cashReceivedUSD = capture.receivedDollars;
    return p;
}

// Expects the order as it was before this payment, because the amount is added to the total paid
// and taken off the balance here; an order already updated would count it twice.
Sale paymentReceipt(const SaleOrder& order, const std::string& registerLabel, const PaymentCapture& capture) {
    Sale s = Sale::fromOrder(order);
    s.cajaId = registerLabel;
    s.type = capture.method == "cash" ? "Efectivo" : capture.method;
    s.totalPaid = order.totalPaid + capture.amount;
    if (capture.method == "cash") {
        s.cashReceived = capture.received.value_or(capture.amount);
        s.cashChange = capture.change;
    }
    // Rounding to cents first keeps a floating-point remainder from marking a settled order as
    // partial, and the floor at 0 covers paying more than is owed. Owing 150 and paying 100 leaves
    // 50, "partial"; paying 150 leaves 0, "paid".
    const double balance = std::max(0.0, corvane::money::roundToCents(order.outstandingBalance() - capture.amount));
    s.balance = balance;
    s.paymentStatus = balance > 0 ? "partial" : "paid";
    s.paymentMethod = capture.method;
    s.paymentForm = capture.paymentForm;
    return s;
}

Sale saleReceiptFromOrder(const SaleOrder& order) {
    Sale s = Sale::fromOrder(order);
    // An order that owes and names no way of payment prints as an account to collect.
    if (!order.paymentMethod && order.outstandingBalance() > 0) s.type = "Cuenta por cobrar";
    return s;
}

}  // namespace ordersview
