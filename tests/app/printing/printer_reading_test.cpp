// The tickets read back the way an ESC/POS printer reads them (support/printer_reading.h): every ticket
// selects its code table first, and every row keeps the justification it asked for.
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/kitchen_ticket.h"
#include "features/pos/printing/receipt_ticket.h"
#include "support/printer_reading.h"
#include "ticket_fixtures.h"

#include <QPainter>

#include <gtest/gtest.h>

using namespace printing;
using namespace testprinting;

namespace {

// The options are filled in because some rows depend on them: the dollar price brings the
// Equivalente USD row, and the company name and e-mail bring the contact rows that the alignment
// table below looks for.
QByteArray receipt(const Sale& sale) {
    ReceiptOptions o;
    o.branchEmail = "centro@corvane.mx";
    o.dollarPrice = 17.5;
    o.fiscalCompanyName = "Tacos del Centro SA de CV";
    o.organizationName = "Tacos del Centro";
    return counterReceipt(sale, o, "v1.0.9");
}

// Puts the product with options last, so the row just before the article count is an option row.
// In the plain cash sale that row is a product with its amount.
Sale lastLineWithOptions() {
    Sale s = cashSale();
    s.products = {sodaLine(), burgerLine()};
    return s;
}

QImage logo() {
    QImage img(200, 60, QImage::Format_ARGB32);
    // A new QImage has uninitialised pixels, so the background must be filled before the black
    // block is painted.
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, 100, 30, Qt::black);
    return img;
}

QByteArray invoice(bool withLogo) {
    const cloud::Map data{{"verificationUrl", "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=1"},
                          {"complementString", "||1.1|ABC||"}};
    // The conversion to optional is spelled out because a QImage and nullopt have no common type
    // for the conditional operator.
    return counterInvoice(kitchenOrder(), data, withLogo ? std::optional<QImage>(logo()) : std::nullopt, "v1.0.9");
}

struct Ticket {
    const char* name;
    QByteArray bytes;
};

// One ticket for each layout branch the reading tests care about. The name is used only in failure
// messages, to tell which ticket broke a rule.
std::vector<Ticket> everyTicket() {
    Sale statement = cashSale();
    statement.isDriveThru = true;
    ReceiptOptions statementOptions;
    statementOptions.isAccountStatement = true;
    return {
        {"receipt, last line plain", receipt(cashSale())},
        {"receipt, last line with options", receipt(lastLineWithOptions())},
        {"account statement",
         buildReceiptTicket(statement, std::nullopt, std::nullopt, std::nullopt, "Ana", statementOptions, "v1")},
        {"kitchen, takeaway", buildKitchenTicket(kitchenOrder(), false, true)},
        {"kitchen, drive-thru", buildKitchenTicket(kitchenOrder(), true, false)},
        {"invoice with logo", invoice(true)},
        {"invoice without logo", invoice(false)},
    };
}

}  // namespace

TEST(PrinterReading, EveryTicketSelectsWpc1252BeforeItsFirstTextAndNoJustificationIsIgnored) {
    for (const auto& t : everyTicket()) {
        const PrinterReading r = readAsAPrinter(t.bytes);
        EXPECT_EQ(r.unknown, "") << t.name;
        EXPECT_EQ(r.codeTableAtFirstText, 16) << t.name;
        EXPECT_EQ(r.bytesFromAnotherTable, 0) << t.name;
        // A printer obeys a justification command only at the beginning of a line. One sent after
        // something has already been placed in the row has no effect, so the builders must send it
        // before the row's first text or position.
        EXPECT_EQ(r.ignoredAlignments, 0) << t.name << "\n" << describe(r);
        EXPECT_EQ(r.cuts, 1) << t.name;
        // Guards against a pass on an almost empty reading, where the counters above would be zero
        // for lack of text.
        EXPECT_GT(r.lines.size(), 10u) << t.name;
    }
    // The accents of the fixed texts and the data print from WPC1252, where they are what Latin-1 says.
    const PrinterReading r = readAsAPrinter(receipt(cashSale()));
    // Shows that accented bytes really were printed; without any, the zero count from other tables
    // would prove nothing.
    EXPECT_GT(r.bytesFromWpc1252, 0);
    EXPECT_EQ(alignmentOf(r, "Cajero: Ana L\xF3pez"), 'L');
}

TEST(PrinterReading, TheArticleCountIsRightAlignedWhetherOrNotTheLastLineHasOptions) {
    // The two sales differ in what precedes the count, a plain product row or an option row, and
    // the right alignment must take effect after both.
    for (const Sale& sale : {cashSale(), lastLineWithOptions()}) {
        const PrinterReading r = readAsAPrinter(receipt(sale));
        EXPECT_EQ(alignmentOf(r, "Total de articulos: "), 'R') << describe(r);
        // and the lines around it keep theirs
        EXPECT_EQ(alignmentOf(r, "Subtotal: "), 'L') << describe(r);
        EXPECT_EQ(alignmentOf(r, "Hamburguesa Doble"), 'L') << describe(r);
    }
}

TEST(PrinterReading, EveryRowOfTheThreeTicketsHasItsAlignment) {
    struct Case {
        const char* ticket;
        QByteArray bytes;
        std::vector<std::pair<std::string, char>> rows;  // a text of the row and its justification
    };
    // The same wording may be justified differently per ticket: the article count is right-aligned
    // on the receipt but left-aligned on the invoice, and the date is left on the receipt but
    // centred on the invoice. In a reading, a jump to another position within the row shows as a
    // bar between two spaces, as in the Hamburguesa Doble row, and the logo shows as [image].
    const std::vector<Case> cases{
        {"receipt",
         receipt(cashSale()),
         {{"Sucursal Centro", 'C'},
          {"Calle 5 de Mayo 12", 'L'},
          {"Tel: 55 1234 5678", 'L'},
          {"================================", 'C'},
          {"Fecha: ", 'L'},
          {"Venta: ", 'L'},
          {"Servicio: ", 'L'},
          {"ORDEN #17", 'C'},
          {"Mesa 4", 'C'},
          {"PRODUCTOS", 'L'},
          {"Hamburguesa Doble | $145.00", 'L'},
          {"  + Queso extra", 'L'},
          {"    - Cheddar", 'L'},
          {"3x Refresco", 'L'},
          {"Total de articulos: 7", 'R'},
          {"Subtotal: ", 'L'},
          {"IVA (8%): ", 'L'},
          {"TOTAL: ", 'L'},
          {"Equivalente USD", 'L'},
          {"Metodo de pago: ", 'L'},
          {"Pagado: ", 'L'},
          {"PROPINA SUGERIDA", 'C'},
          {"10%: ", 'C'},
          {"FACTURACION Y CONTACTO", 'C'},
          {"Razon social: ", 'C'},
          {"Email: ", 'C'},
          {"Telefono: ", 'C'},
          {"Gracias por su preferencia", 'C'},
          {"@Corvane - ", 'C'}}},
        {"kitchen",
         buildKitchenTicket(kitchenOrder(), false, true),
         {{"Orden Cocina # 42", 'C'},
          {"Fecha: ", 'L'},
          {"Origen: ", 'L'},
          {"Servicio: ", 'L'},
          {"Total de Articulos: ", 'L'},
          {"Auto rojo", 'C'},
          {"Comentarios: ", 'L'}}},
        {"invoice",
         invoice(true),
         {{"[image]", 'C'},
          {"VENTA #42", 'C'},
          {"Sucursal Centro", 'C'},
          {"Fecha: ", 'C'},
          {"Cajero: ", 'C'},
          {"Servicio: ", 'L'},
          {"PRODUCTOS", 'L'},
          {"Total de articulos: ", 'L'},
          {"SUBTOTAL:", 'L'},
          {"CAMBIO:", 'L'},
          {"SELLO:", 'C'},
          {"Gracias por su compra", 'C'}}},
    };
    for (const auto& c : cases) {
        const PrinterReading r = readAsAPrinter(c.bytes);
        for (const auto& [text, align] : c.rows)
            EXPECT_EQ(alignmentOf(r, text), align) << c.ticket << ": \"" << text << "\"\n" << describe(r);
        // A rule line is the default style: left.
        for (const auto& l : r.lines)
            if (l.text == std::string(48, '-')) {
                // Only lines of exactly 48 dashes get here. The kitchen ticket's 34-dash rule and
                // the receipt's centred row of equals signs do not match the comparison.
                EXPECT_EQ(l.align, 'L') << c.ticket;
            }
    }
}
