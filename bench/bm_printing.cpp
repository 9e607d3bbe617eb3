// Ticket generation speed. Goal: a 20-line receipt with options in under 100 microseconds.
#include "features/orders/domain/entities/sale_order.h"
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/receipt_ticket.h"
#include "support/entity_builders.h"

#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using testsupport::build::product;

// Builds a sale and an order in memory and times turning them into ticket bytes. twentyLines()
// feeds both: benchSale() wraps its lines in a cash sale for the receipt, and the invoice
// benchmark puts them in a SaleOrder beside a logo and stamp data. All of this is made before the
// timed loops, so a pass covers the builder call, the conversion of its literal arguments and the
// freeing of the bytes. Seven of the 20 lines (i = 0, 3, up to 18) carry the long name, and
// quantities cycle from 1 to 4.
std::vector<SaleProduct> twentyLines() {
    std::vector<SaleProduct> lines;
    for (int i = 0; i < 20; ++i) {
        Product sub = product("s" + std::to_string(i), "Cheddar añejo", 5);
        Product cheese = product("c" + std::to_string(i), "Queso extra", 15, {sub});
        Product bacon = product("b" + std::to_string(i), "Tocino crujiente", 12);
        SaleProduct line;
        line.id = "p" + std::to_string(i);
        line.name = i % 3 == 0 ? "Hamburguesa doble con papas a la francesa" : "Taco al pastor";
        line.price = 89.5;
        line.quantity = 1 + i % 4;
        line.product = product(line.id, line.name, 89.5, {cheese, bacon});
        lines.push_back(std::move(line));
    }
    return lines;
}

// The cash fields agree with each other and should be changed together: 4 x 1000 + 1 x 500 = 4500
// received, less 4321.50, leaves 178.50 of change. The timestamp is the id times 1000.
Sale benchSale() {
    Sale s;
    s.id = "1740859509000";
    s.orderNumber = 128;
    s.type = "Efectivo";
    s.paymentMethod = "cash";
    s.products = twentyLines();
    s.total = 4321.5;
    s.totalPaid = 4321.5;
    s.cashReceived = 4500;
    s.cashChange = 178.5;
    CashBreakdown cash;
    cash.bill1000 = 4;
    cash.bill500 = 1;
    s.cashBreakdown = cash;
    s.tableOrCustomerName = "Mesa 12";
    s.timestamp = corvane::DateTime{1740859509000000, false};
    return s;
}

void BM_ReceiptEncode(benchmark::State& state) {
    const Sale sale = benchSale();
    printing::ReceiptOptions o;
    o.branchEmail = "centro@corvane.mx";
    o.fiscalCompanyName = "Tacos del Centro SA de CV";
    o.fiscalTaxId = "TCE010101AB1";
    o.organizationName = "Tacos del Centro";
    const std::optional<std::string> location("Calle 5 de Mayo 12"), name("Sucursal Centro"), phone("55 1234 5678");
    for (auto _ : state) {
        QByteArray bytes =
            printing::buildReceiptTicket(sale, location, name, phone, "Ana López", o, "v1.0.9 (build 9)");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_ReceiptEncode)->Unit(benchmark::kMicrosecond);

void BM_InvoiceTicketEncode(benchmark::State& state) {
    SaleOrder order;
    order.id = "ord-128";
    order.orderNumber = 128;
    order.products = twentyLines();
    order.total = 4321.5;
    order.totalPaid = 4500;
    order.source = "POS";
    order.timestamp = corvane::DateTime{1740859509000000, false};
    QImage logo(800, 300, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    // The painter is a temporary that ends with this statement, so drawing is finished before the
    // image is copied into logoImage. The black block leaves a white margin of 100 pixels at the
    // sides and 50 above and below.
    QPainter(&logo).fillRect(100, 50, 600, 200, Qt::black);
    const cloud::Map data{
        {"verificationUrl",
         "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=5FB2822E-396D-4725-8521-CDC4BDD20CCF"
         "&re=TCE010101AB1&rr=XAXX010101000&tt=4321.50&fe=k1Jk8Q=="},
        {"stamp", cloud::Map{{"signature", "k1Jk8QzZ9s+f/Ab=="}}},
        {"complementString", "||1.1|5FB2822E-396D-4725-8521-CDC4BDD20CCF|2025-03-01T14:05:09||"}};
    const std::optional<QImage> logoImage(logo);
    for (auto _ : state) {
        QByteArray bytes = printing::buildInvoiceTicket(order, data, std::string("Calle 5"), std::string("Centro"),
                                                        std::string("Ana"), false, false, logoImage, "v1.0.9");
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_InvoiceTicketEncode)->Unit(benchmark::kMicrosecond);

}  // namespace
