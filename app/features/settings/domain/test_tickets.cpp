/*
 * Feeds made-up data to the receipt and kitchen ticket generators. The order borrows its products
 * from the sale, so one list of lines serves both tickets. The amounts are typed in by hand in
 * each and have to be kept in step with those lines.
 */
#include "features/settings/domain/test_tickets.h"

#include "features/pos/printing/kitchen_ticket.h"
#include "features/pos/printing/receipt_ticket.h"
#include "platform/clock.h"

#include <string>

Sale testTicketSale() {
    const std::string ms = std::to_string(corvane::Clock::nowMillis());
    Sale s;
    s.id = "test-" + ms;
    s.orgId = "test-org";
    s.branchId = "test-branch";
    s.cajaId = "test-caja";
    s.clientId = "test-client";
    s.type = "Efectivo";
    SaleProduct a;
    a.id = "test-product-1";
    a.name = "Hamburguesa Clásica";
    a.price = 12.99;
    a.quantity = 2;
    SaleProduct b;
    b.id = "test-product-2";
    b.name = "Refresco Cola";
    b.price = 2.5;
    b.quantity = 1;
    s.products = {a, b};
    // 2 × 12.99 + 1 × 2.50 = 28.48. Nothing computes it, so a changed price or quantity needs a
    // new figure here and in the order.
    s.total = 28.48;
    s.totalPaid = 30;
    s.changeRemaining = 0;
    s.printKitchenOnly = false;
    s.from = "POS";
    s.timestamp = corvane::DateTime::now();
    return s;
}

SaleOrder testTicketOrder() {
    // Built only for its products; the order reads the clock again for its own id and time.
    const Sale sale = testTicketSale();
    SaleOrder o;
    o.id = "test-order-" + std::to_string(corvane::Clock::nowMillis());
    o.orderNumber = 999;
    o.orgId = "test-org";
    o.branchId = "test-branch";
    o.status = "pending";
    o.products = sale.products;
    o.total = 28.48;
    o.totalPaid = 30;
    // The 30 paid less the total of 28.48.
    o.change = 1.52;
    o.changeRemaining = 0;
    o.source = "POS";
    o.timestamp = corvane::DateTime::now();
    return o;
}

QCoro::Task<QByteArray> testTicketBytes(TestTicket which) {
    // Only this value leads to the receipt; anything else falls through to the kitchen ticket, as
    // a new enumerator would.
    if (which == TestTicket::Sale) {
        std::optional<std::string> address = std::string("Av. Principal 123");
        std::optional<std::string> branch = std::string("Sucursal Prueba");
        std::optional<std::string> phone = std::string("555-1234");
        const std::string cashier = "Test Cajero";
        co_return co_await printing::generatePrettyOrderTicketForSale(testTicketSale(), address, branch, phone,
                                                                      cashier);
    }
    co_return co_await printing::generateKitchenOrderTicket(testTicketOrder());
}
