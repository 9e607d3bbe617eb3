#pragma once
// Records the ticket tests print: a product with options two levels deep (and a third that only counts in
// the price), a package, a long name that wraps, a line without a product.

#include "common/date_time.h"
#include "features/catalog/domain/entities/product.h"
#include "features/sales/domain/entities/sale.h"
#include "support/entity_builders.h"

#include <QDateTime>
#include <QTimeZone>

#include <ctime>

namespace testprinting {

// The tickets' products are of the type "Producto" unless a test says otherwise.
inline Product product(std::string id, std::string name, double price, std::vector<Product> toppings = {},
                       std::string type = "Producto") {
    return testsupport::build::product(std::move(id), std::move(name), price, std::move(toppings), std::move(type));
}

// A line takes its product's id ("x" without a product).
inline SaleProduct line(std::string name, double price, std::int64_t quantity, std::optional<Product> p) {
    std::string id = p ? p->id : "x";
    return testsupport::build::saleLine(std::move(id), std::move(name), price, quantity, std::move(p));
}

// Ticket times are local: the tests pin the zone to Mexico City (UTC-6 all year), also when the program
// is run without CTest's environment.
inline void pinTimeZone() {
    if (qgetenv("TZ") != "America/Mexico_City") {
        qputenv("TZ", "America/Mexico_City");
        tzset();
    }
}

// 2025-03-01 20:05:09 UTC, which is 14:05 in Mexico City.
inline corvane::DateTime saleTime() {
    pinTimeZone();
    const QDateTime utc(QDate(2025, 3, 1), QTime(20, 5, 9), QTimeZone::utc());
    return corvane::DateTime{utc.toMSecsSinceEpoch() * 1000, false};
}

// A burger with cheese (which has its own aged-cheese option, which has a third-level option) and bacon.
inline SaleProduct burgerLine() {
    Product third = product("t3", "Salsa secreta", 2);
    Product aged = product("t2", "Cheddar añejo", 5, {third});
    Product cheese = product("t1", "Queso extra", 15, {aged});
    Product bacon = product("t4", "Tocino", 0);
    Product longOption = product("t5", "Aderezo chipotle de la casa X", 3,             // 29 characters
                                 {product("t6", "Picante nivel extra muy alto", 0)});  // 28 characters
    return line("Hamburguesa Doble", 120, 1, product("p1", "Hamburguesa Doble", 120, {cheese, bacon, longOption}));
}

inline SaleProduct friesLine() {
    return line("Papas a la francesa con queso y tocino", 45, 2,
                product("p2", "Papas a la francesa con queso y tocino", 45));
}

inline SaleProduct comboLine() {
    return line("Combo Familiar", 250, 1, product("p3", "Combo Familiar", 250, {}, "Paquete"));
}

inline SaleProduct sodaLine() { return line("Refresco", 25, 3, std::nullopt); }

inline Sale cashSale() {
    Sale s;
    s.id = "1740859509000";
    s.orgId = "org1";
    s.branchId = "br1";
    s.orderNumber = 17;
    s.type = "Efectivo";
    s.paymentMethod = "cash";
    s.products = {burgerLine(), friesLine(), comboLine(), sodaLine()};
    // 120 + 15 + 5 + 2 + 0 + 3 + 0 = 145; 2 x 45 = 90; 250; 3 x 25 = 75
    s.total = 560;
    s.totalPaid = 560;
    s.cashReceived = 620;
    s.cashChange = 60;
    CashBreakdown cash;
    cash.bill500 = 1;
    cash.bill100 = 1;
    cash.coin1 = 0;
    cash.dollar1 = 1;
    s.cashBreakdown = cash;
    s.tableOrCustomerName = "  Mesa 4 ";
    s.timestamp = saleTime();
    s.isTakeaway = true;
    return s;
}

}  // namespace testprinting

#include "features/orders/domain/entities/sale_order.h"
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/receipt_ticket.h"

namespace testprinting {

// An order of the kitchen: options two levels deep, quantities that take a prefix, a package, notes.
inline SaleOrder kitchenOrder() {
    SaleOrder o = testsupport::build::saleOrder("ord-123", "new");
    o.orderNumber = 42;
    o.orgId = "org1";
    o.branchId = "br1";
    Product third = product("t3", "Salsa secreta", 2);
    Product aged = product("t2", "Cheddar añejo madurado 12 m", 5, {third});  // 27 characters
    Product cheese = product("t1", "Queso extra", 15, {aged});
    Product longOption = product("t5", "Cebolla caramelizada xyz", 3);  // 24 characters
    o.products = {
        line("Hamburguesa Doble Especial", 120, 1,
             product("p1", "Hamburguesa Doble Especial", 120, {cheese, longOption})),  // 26 characters
        line("Papas a la francesa grandes", 45, 3, product("p2", "Papas a la francesa grandes", 45)),
        line("Alitas BBQ", 90, 12, product("p4", "Alitas BBQ", 90)),
        line("Combo Familiar", 250, 1, product("p3", "Combo Familiar", 250, {}, "Paquete")),
        line("Refresco", 25, 2, std::nullopt),
    };
    o.total = 1070;
    o.totalPaid = 1100;
    o.tableOrCustomerName = " Auto rojo ";
    o.notes = "  Sin cebolla en la doble  ";
    o.source = "POS";
    o.timestamp = saleTime();
    o.change = 30;
    return o;
}

// The tickets as the test branch prints them: its address, name and phone, and the cashier Ana López.
inline QByteArray counterReceipt(const Sale& sale, const printing::ReceiptOptions& options, const std::string& version,
                                 std::optional<std::string> branchName = "Sucursal Centro") {
    return printing::buildReceiptTicket(sale, "Calle 5 de Mayo 12", std::move(branchName), "55 1234 5678", "Ana López",
                                        options, version);
}
inline QByteArray counterInvoice(const SaleOrder& order, const cloud::Map& data, std::optional<QImage> logo,
                                 const std::string& version) {
    return printing::buildInvoiceTicket(order, data, std::string("Calle 5 de Mayo 12"), std::string("Sucursal Centro"),
                                        std::string("Ana López"), false, true, std::move(logo), version);
}

}  // namespace testprinting
