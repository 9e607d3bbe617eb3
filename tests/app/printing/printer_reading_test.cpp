// The tickets read back the way an ESC/POS printer reads them: a justification (ESC a) takes effect only
// at the start of a line and is ignored elsewhere, and bytes above 0x7F print from the code table last
// selected (ESC t; the factory default, PC437, after ESC @ and at power-on).
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/kitchen_ticket.h"
#include "features/pos/printing/receipt_ticket.h"

#include <QPainter>

#include <gtest/gtest.h>

#include "ticket_fixtures.h"

using namespace printing;
using namespace testprinting;

namespace {

struct PrintedLine {
    char align = 'L';  // the justification the printer applied: L, C or R
    std::string text;  // what printed, columns placed by position separated by " | "
};

// What a printer makes of a byte stream.
struct PrinterReading {
    std::vector<PrintedLine> lines;
    int ignoredAlignments = 0;        // ESC a that came in the middle of a line
    int codeTableAtFirstText = -1;    // the table in effect when the first character printed
    int bytesFromAnotherTable = 0;    // bytes above 0x7F printed while WPC1252 (16) was not selected
    int bytesFromWpc1252 = 0;         // bytes above 0x7F printed from WPC1252
    std::string unknown;              // a byte sequence this reader does not know, if any
};

PrinterReading readAsAPrinter(const QByteArray& bytes) {
    PrinterReading r;
    char align = 'L';
    int table = 0;
    bool lineStart = true;
    PrintedLine line;
    const auto n = qsizetype(bytes.size());
    auto at = [&](qsizetype i) { return i < n ? static_cast<unsigned char>(bytes[i]) : 0; };
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = at(i);
        const unsigned char c1 = at(i + 1), c2 = at(i + 2);
        if (b == 0x1B && c1 == 0x40) {  // ESC @: back to the defaults
            align = 'L';
            table = 0;
            lineStart = true;
            i += 2;
        } else if (b == 0x1B && c1 == 0x74) {  // ESC t n
            table = c2;
            i += 3;
        } else if (b == 0x1B && c1 == 0x61) {  // ESC a n
            const int v = c2 >= '0' ? c2 - '0' : c2;
            if (lineStart) align = "LCR"[v];
            else ++r.ignoredAlignments;
            i += 3;
        } else if (b == 0x1B && c1 == 0x24) {  // ESC $ nL nH
            const int position = c2 + 256 * at(i + 3);
            if (position != 0) {
                lineStart = false;
                if (!line.text.empty()) line.text += " | ";
            }
            i += 4;
        } else if ((b == 0x1B && (c1 == 0x45 || c1 == 0x33)) || (b == 0x1D && (c1 == 0x42 || c1 == 0x21 || c1 == 0x56))) {
            i += 3;  // bold, line spacing, reverse, size, cut
        } else if ((b == 0x1C && c1 == 0x2E) || (b == 0x1B && c1 == 0x32)) {
            i += 2;  // leave double-byte mode, default line spacing
        } else if (b == 0x1B && c1 == 0x2A && c2 == 0x21) {  // ESC * 33 nL nH: one band of a bit image
            const int width = at(i + 3) + 256 * at(i + 4);
            i += 5 + 3 * width;
            lineStart = false;
            line.text += "[image]";
        } else if (b == 0x0A) {
            line.align = align;
            r.lines.push_back(line);
            line = PrintedLine{};
            lineStart = true;
            ++i;
        } else if (b >= 0x20 && b != 0x7F) {
            if (r.codeTableAtFirstText < 0) r.codeTableAtFirstText = table;
            if (b >= 0x80) ++(table == 16 ? r.bytesFromWpc1252 : r.bytesFromAnotherTable);
            line.text += char(b);
            lineStart = false;
            ++i;
        } else {
            r.unknown = "byte " + std::to_string(b) + " at " + std::to_string(i);
            break;
        }
    }
    return r;
}

// The justification of the first line containing `text`; '?' when none does.
char alignmentOf(const PrinterReading& r, const std::string& text) {
    for (const auto& l : r.lines)
        if (l.text.find(text) != std::string::npos) return l.align;
    return '?';
}

std::string describe(const PrinterReading& r) {
    std::string out;
    for (const auto& l : r.lines) out += std::string(1, l.align) + " " + l.text + "\n";
    return out;
}

QByteArray receipt(const Sale& sale) {
    ReceiptOptions o;
    o.branchEmail = "centro@corvane.mx";
    o.dollarPrice = 17.5;
    o.fiscalCompanyName = "Tacos del Centro SA de CV";
    o.organizationName = "Tacos del Centro";
    return counterReceipt(sale, o, "v1.0.9");
}

Sale lastLineWithOptions() {
    Sale s = cashSale();
    s.products = {sodaLine(), burgerLine()};
    return s;
}

QImage logo() {
    QImage img(200, 60, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    p.fillRect(0, 0, 100, 30, Qt::black);
    return img;
}

QByteArray invoice(bool withLogo) {
    const cloud::Map data{{"verificationUrl", "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=1"},
                          {"complementString", "||1.1|ABC||"}};
    return counterInvoice(kitchenOrder(), data, withLogo ? std::optional<QImage>(logo()) : std::nullopt, "v1.0.9");
}

struct Ticket {
    const char* name;
    QByteArray bytes;
};

std::vector<Ticket> everyTicket() {
    Sale statement = cashSale();
    statement.isDriveThru = true;
    ReceiptOptions statementOptions;
    statementOptions.isAccountStatement = true;
    return {
        {"receipt, last line plain", receipt(cashSale())},
        {"receipt, last line with options", receipt(lastLineWithOptions())},
        {"account statement", buildReceiptTicket(statement, std::nullopt, std::nullopt, std::nullopt, "Ana", statementOptions, "v1")},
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
        EXPECT_EQ(r.ignoredAlignments, 0) << t.name << "\n" << describe(r);
        EXPECT_GT(r.lines.size(), 10u) << t.name;
    }
    // The accents of the fixed texts and the data print from WPC1252, where they are what Latin-1 says.
    const PrinterReading r = readAsAPrinter(receipt(cashSale()));
    EXPECT_GT(r.bytesFromWpc1252, 0);
    EXPECT_EQ(alignmentOf(r, "Cajero: Ana L\xF3pez"), 'L');
}

TEST(PrinterReading, TheArticleCountIsRightAlignedWhetherOrNotTheLastLineHasOptions) {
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
    const std::vector<Case> cases{
        {"receipt", receipt(cashSale()),
         {{"Sucursal Centro", 'C'}, {"Calle 5 de Mayo 12", 'L'}, {"Tel: 55 1234 5678", 'L'},
          {"================================", 'C'}, {"Fecha: ", 'L'}, {"Venta: ", 'L'}, {"Servicio: ", 'L'},
          {"ORDEN #17", 'C'}, {"Mesa 4", 'C'}, {"PRODUCTOS", 'L'}, {"Hamburguesa Doble | $145.00", 'L'},
          {"  + Queso extra", 'L'}, {"    - Cheddar", 'L'}, {"3x Refresco", 'L'}, {"Total de articulos: 7", 'R'},
          {"Subtotal: ", 'L'}, {"IVA (8%): ", 'L'}, {"TOTAL: ", 'L'}, {"Equivalente USD", 'L'},
          {"Metodo de pago: ", 'L'}, {"Pagado: ", 'L'}, {"PROPINA SUGERIDA", 'C'}, {"10%: ", 'C'},
          {"FACTURACION Y CONTACTO", 'C'}, {"Razon social: ", 'C'}, {"Email: ", 'C'}, {"Telefono: ", 'C'},
          {"Gracias por su preferencia", 'C'}, {"@Corvane - ", 'C'}}},
        {"kitchen", buildKitchenTicket(kitchenOrder(), false, true),
         {{"Orden Cocina # 42", 'C'}, {"Fecha: ", 'L'}, {"Origen: ", 'L'}, {"Servicio: ", 'L'},
          {"Total de Articulos: ", 'L'}, {"Auto rojo", 'C'}, {"Comentarios: ", 'L'}}},
        {"invoice", invoice(true),
         {{"[image]", 'C'}, {"VENTA #42", 'C'}, {"Sucursal Centro", 'C'}, {"Fecha: ", 'C'}, {"Cajero: ", 'C'},
          {"Servicio: ", 'L'}, {"PRODUCTOS", 'L'}, {"Total de articulos: ", 'L'}, {"SUBTOTAL:", 'L'},
          {"CAMBIO:", 'L'}, {"SELLO:", 'C'}, {"Gracias por su compra", 'C'}}},
    };
    for (const auto& c : cases) {
        const PrinterReading r = readAsAPrinter(c.bytes);
        for (const auto& [text, align] : c.rows)
            EXPECT_EQ(alignmentOf(r, text), align) << c.ticket << ": \"" << text << "\"\n" << describe(r);
        // A rule line is the default style: left.
        for (const auto& l : r.lines)
            if (l.text == std::string(48, '-')) EXPECT_EQ(l.align, 'L') << c.ticket;
    }
}
