#pragma once
// The orders view's rules as plain functions: which column an order goes to, how its lines are grouped
// by category, what its card shows, and the payment request and receipts its actions build. The page
// (orders_pos_page.h) draws and wires them; tests check them by tables.

#include "cloud/value.h"
#include "features/catalog/domain/entities/branch_inventory.h"
#include "features/catalog/domain/entities/category.h"
#include "features/orders/domain/entities/sale_order.h"
#include "features/orders/domain/entities/shared_orders.h"
#include "features/sales/domain/entities/function_requests.h"
#include "features/sales/domain/entities/sale.h"

#include <QDateTime>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace ordersview {

// Status "pending" or "new", trimmed and in any case: the kitchen is working on it.
bool isKitchenInProgress(const SaleOrder& order);
// A completed status, or "delayed": the kitchen is done with it.
bool isKitchenFinished(const SaleOrder& order);

enum class Column { inProgress = 0, toPay = 1, paid = 2 };

// The column of an order, or none when its status fits no column.
std::optional<Column> columnOf(const SaleOrder& order);

// The orders to show, by column, sorted: column 1 and 2 oldest first, column 3 newest first. An order is
// shown when its time lies within the local day of `now` (both ends included), it is not hidden and not
// cancelled.
struct Columns {
    std::vector<const SaleOrder*> inProgress, toPay, paid;
};
Columns splitColumns(const std::vector<SaleOrder>& orders, const QDateTime& now,
                     const std::vector<std::string>& hiddenIds);
Columns splitColumns(const SharedOrders& orders, const QDateTime& now, const std::vector<std::string>& hiddenIds);

// "#" and the order number, or "#" and the last four characters of the id (the whole id when shorter).
std::string orderNumberText(const SaleOrder& order);

// The lines grouped by category key, groups in order of first appearance. `inventory` is used only when
// given (loaded).
using LineGroups = std::vector<std::pair<std::string, std::vector<SaleProduct>>>;
LineGroups groupProductsByCategory(const std::vector<SaleProduct>& lines,
                                   const std::vector<BranchInventory>* inventory);
// The category of a group key: same id (trimmed), or same name (trimmed, any case); none otherwise.
const Category* findCategory(const std::string& key, const std::vector<Category>& categories);

// The unit price of a line: its product's price, or the line's own when it carries none.
double unitPrice(const SaleProduct& line);
// (unit + the options' total) x quantity.
double lineTotal(const SaleProduct& line);
// "  + Name" or "  + Name (A, B)" and the option's price with its own options.
std::string optionText(const Product& option);
double optionAmount(const Product& option);

// The name of the first contact with that id and a non-blank name, else the id itself.
struct ContactName {
    std::string id;
    std::string name;
};
std::string clientDisplayName(const std::string& clientId, const std::vector<ContactName>* contacts);

// "Pendiente: $100.00 MXN  /  $5.00 USD"; only the pesos while the dollar price is not known (an
// organisation not loaded yet): a made-up price would tell the customer a wrong amount.
std::string pendingText(double outstanding, std::optional<double> dollarPrice);

// What a payment captured (counted cash, or the light payment modal).
struct PaymentCapture {
    double amount = 0;
    std::string method;              // "cash", "card", "transfer"
    std::string paymentForm;         // "01", ...
    std::optional<double> received;  // cash received, for "cash"
    double change = 0;
    std::optional<cloud::Map> cashBreakdown;
    std::optional<cloud::Map> changeBreakdown;
    std::optional<std::string> cardType;  // "debit", "credit"
    std::optional<std::string> referenceNumber;
    std::optional<double> receivedDollars;  // cash typed in dollars on the light payment's pad: how many
};

// The amount a counted-cash payment charges: the outstanding balance rounded down to whole pesos; when
// that is 0 but cents are still owed, the exact remaining balance, so such an order can be settled.
double cashDue(double outstanding);

// The payment request for createPaymentHttp: the keys the capture has, in the function's order (its key
// is given when it is sent).
PaymentRequest paymentRequest(const std::string& orgId, const SaleOrder& order, const std::string& registerId,
                              const PaymentCapture& capture);

// The receipt printed after a payment was accepted.
Sale paymentReceipt(const SaleOrder& order, const std::string& registerLabel, const PaymentCapture& capture);
// The receipt (or account statement) of an order in its current state.
Sale saleReceiptFromOrder(const SaleOrder& order);

}  // namespace ordersview
