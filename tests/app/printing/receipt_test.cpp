// The customer receipt, byte for byte.
#include "escpos_dump.h"
#include "features/pos/printing/receipt_ticket.h"
#include "features/pos/printing/ticket_common.h"
#include "platform/log.h"
#include "support/event_loop.h"
#include "ticket_fixtures.h"

#include <gtest/gtest.h>

using namespace printing;
using namespace testprinting;

namespace {

const std::string kVersion = "v1.0.9 (build 9)";

ReceiptOptions fullOptions() {
    ReceiptOptions o;
    o.branchEmail = "centro@corvane.mx";
    // Blanks only, so the receipt must leave out the Web row just as if no address were set.
    o.branchWebsite = "  ";
    o.dollarPrice = 17.5;
    o.fiscalAddress = "Av. Juárez 10, 06000 CDMX, CDMX, México";
    o.fiscalCompanyName = "Tacos del Centro SA de CV";
    o.fiscalTaxId = "TCE010101AB1";
    o.organizationName = "Tacos del Centro";
    return o;
}

// The defaults give a receipt without optional texts but with a branch name, so most tests only
// have to change the sale.
std::string receiptDump(const Sale& sale, const ReceiptOptions& o = {},
                        std::optional<std::string> branchName = "Sucursal Centro") {
    return dumpEscPos(counterReceipt(sale, o, kVersion, std::move(branchName)));
}

}  // namespace

TEST(ReceiptGolden, CashSaleWithOptionsPackageLongNameAndDollars) {
    const QByteArray bytes = counterReceipt(cashSale(), fullOptions(), kVersion);
    EXPECT_TRUE(matchesGolden(bytes, "receipt_cash_options"));

    // The parts the layout fixes exactly, checked here without the golden file.
    const std::string d = dumpEscPos(bytes);
    EXPECT_EQ(d.rfind("<RESET><CODETABLE 16><ALIGN C><BOLD><SIZE 2x2><FS.><POS 0><FS.>Sucursal Centro{0A}\n", 0), 0u);
    EXPECT_TRUE(contains(d, "<POS 0><ALIGN L><FS.>Fecha: 2025-03-01  Hora: 14:05{0A}\n"));
    EXPECT_TRUE(contains(d, "Venta: 1740859509000  Cajero: Ana L{F3}pez{0A}"));
    EXPECT_TRUE(contains(d, "<BOLD><FS.>Servicio: Para Llevar{0A}"));
    EXPECT_TRUE(contains(d, "<POS 0><FS.>ORDEN #17{0A}\n<POS 0><FS.>Mesa 4{0A}\n"));
    // 2x + 18-character cut + unit price is 34 characters: 31 on the row, the rest on the next
    EXPECT_TRUE(contains(d,
                         "<BOLD><FS.><POS 0><FS.>2x Papas a la fran... ($45.00 c<POS 482><FS.>$90.00{0A}\n"
                         "<POS 0><FS.>/u)<POS 552><FS.>{0A}\n"));
    EXPECT_TRUE(contains(d, "Hamburguesa Doble<POS 471><FS.>$145.00{0A}"));
    EXPECT_TRUE(contains(d, "<FS.><POS 0><FS.>  + Queso extra ($15.00){0A}\n"));
    EXPECT_TRUE(contains(d, "<FS.><POS 0><FS.>    - Cheddar a{F1}ejo ($5.00){0A}\n"));
    EXPECT_FALSE(contains(d, "Salsa secreta")) << "third-level options only count in the price";
    // Names are cut so that indent, marker and text fill 32 characters: 28 for an option after a
    // lead of 4, and 26 for an option below it after a lead of 6. The price follows outside that
    // limit.
    EXPECT_TRUE(contains(d, "  + Aderezo chipotle de la ca... ($3.00){0A}"));
    EXPECT_TRUE(contains(d, "    - Picante nivel extra muy...{0A}"));
    EXPECT_TRUE(contains(d, "3x Refresco ($25.00 c/u)<POS 482><FS.>$75.00{0A}"));
    EXPECT_TRUE(contains(d, "$75.00{0A}\n<POS 0><ALIGN R><SIZE 2x1><FS.>Total de articulos: 7{0A}"));
    // Tax is already inside the total and is worked back out: 560.00 / 1.08 = 518.52, and the
    // remaining 41.48 is the 8%. The dollar row below divides the same total by the rate, 560 /
    // 17.5 = 32.
    EXPECT_TRUE(contains(d, "Subtotal: $518.52 MXN{0A}"));
    EXPECT_TRUE(contains(d, "IVA (8%): $41.48 MXN{0A}"));
    EXPECT_TRUE(contains(d, "<SIZE 2x1><FS.>TOTAL: $560.00 MXN{0A}"));
    EXPECT_TRUE(contains(d, "Equivalente USD (TC $17.50): $32.00{0A}"));
    EXPECT_TRUE(contains(d,
                         "Metodo de pago: Efectivo{0A}\n<POS 0><FS.>Pagado: $620.00 MXN{0A}\n"
                         "<POS 0><FS.>Cambio: $60.00 MXN{0A}\n"));
    EXPECT_TRUE(contains(d,
                         "EFECTIVO RECIBIDO{0A}\n<POS 0></BOLD><FS.>  bill500 x 1{0A}\n"
                         "<POS 0><FS.>  bill100 x 1{0A}\n<POS 0><ALIGN C><FS.>{0A}\n"
                         "<POS 0><ALIGN L><BOLD><FS.>DOLARES RECIBIDOS{0A}\n<POS 0></BOLD><FS.>  dollar1 x 1{0A}"));
    EXPECT_TRUE(contains(d, "10%: $56.00{0A}\n<POS 0><FS.>15%: $84.00{0A}\n<POS 0><FS.>20%: $112.00{0A}"));
    EXPECT_FALSE(contains(d, "Solicita tu factura")) << "an e-mail is set";
    EXPECT_FALSE(contains(d, "Web:")) << "a blank web address prints nothing";
    // The closing rows are centred with blanks inside 40 characters, and the padding is the same
    // on both sides. The version row has 27 characters, so the 13 left over give 6 blanks before
    // and 6 after.
    EXPECT_TRUE(contains(d, "<POS 0><BOLD><FS.>      {A1}Gracias por su preferencia!      {0A}"));
    EXPECT_TRUE(contains(d, "<POS 0><FS.>            Tacos del Centro            {0A}"));
    EXPECT_TRUE(contains(d, "<POS 0></BOLD><FS.>      @Corvane - v1.0.9 (build 9)      {0A}"));
    // Five line feeds of five dump characters each plus the five of the cut tag make 30, so this
    // checks the very end of the ticket.
    EXPECT_EQ(d.substr(d.size() - 30), "{0A}\n{0A}\n{0A}\n{0A}\n{0A}\n<CUT>");
}

TEST(ReceiptGolden, AccountStatementAtDriveThruWithoutBranchOrOrganisation) {
    Sale s = cashSale();
    s.orderNumber = std::nullopt;
    // Without a payment method the label comes from the sale's type, here Pendiente.
    s.paymentMethod = std::nullopt;
    s.type = "Pendiente";
    s.isTakeaway = false;
    s.totalPaid = 200;
    // Without a stored balance the statement works it out as total minus paid: 560 - 200 = 360.
    s.balance = std::nullopt;
    s.tableOrCustomerName = "   ";
    ReceiptOptions o;
    o.isAccountStatement = true;
    o.isDriveThru = true;
    o.isTakeaway = true;
    // A rate of 0 means there is no usable exchange rate, so the dollar row is left out and
    // nothing is divided by it.
    o.dollarPrice = 0;
    // A blank branch name counts as missing, and the heading falls back to the plain word
    // Sucursal.
    const QByteArray bytes = buildReceiptTicket(s, std::nullopt, "  ", std::nullopt, "Cajero", o, kVersion);
    EXPECT_TRUE(matchesGolden(bytes, "receipt_statement_drive_thru"));

    const std::string d = dumpEscPos(bytes);
    EXPECT_TRUE(contains(d, "<FS.>Sucursal{0A}"));
    EXPECT_FALSE(contains(d, "Tel:"));
    EXPECT_TRUE(contains(d, "Servicio: Ventanilla{0A}"));
    EXPECT_TRUE(contains(d, "ORDEN #1740859509000{0A}\n<ALIGN L></BOLD><SIZE 1x1><FS.><POS 0><FS.>----"))
        << "no table line for a blank table text";
    EXPECT_FALSE(contains(d, "Equivalente USD"));
    EXPECT_TRUE(contains(d,
                         "Metodo de pago: Pendiente{0A}\n<POS 0><FS.>Pagado: $200.00 MXN{0A}\n"
                         "<POS 0><FS.>Saldo pendiente: $360.00 MXN{0A}\n"));
    EXPECT_FALSE(contains(d, "EFECTIVO RECIBIDO")) << "no cash count on an account statement";
    EXPECT_TRUE(contains(d, "Solicita tu factura en la sucursal.{0A}"));
    EXPECT_FALSE(contains(d, "Razon social"));
    EXPECT_TRUE(contains(d, "      {A1}Gracias por su preferencia!      {0A}\n<POS 0></BOLD><FS.>      @Corvane"))
        << "no organisation or branch name line";
}

TEST(Receipt, OrderNumberFallsBackToTheSaleId) {
    // Only a positive number is printed as the order number. Absent, 0 and -3 all give way to the
    // sale id, and 1 is the smallest value accepted.
    for (std::optional<std::int64_t> n :
         {std::optional<std::int64_t>(), std::optional<std::int64_t>(0), std::optional<std::int64_t>(-3)}) {
        Sale s = cashSale();
        s.orderNumber = n;
        EXPECT_TRUE(contains(receiptDump(s), "ORDEN #1740859509000{0A}"));
    }
    Sale one = cashSale();
    one.orderNumber = 1;
    EXPECT_TRUE(contains(receiptDump(one), "ORDEN #1{0A}"));
}

TEST(Receipt, LineLabelsAndAmounts) {
    struct Case {
        SaleProduct line;
        std::string expected;
    };
    const std::string thirty(30, 'n');
    // A single item has room for 30 characters of name and shows neither count nor unit price; 31
    // characters become 27 plus dots. Any other quantity, 0 included, prints both. For Taco the
    // product's price of 20 replaces the line's 99, and the amount is (20 + 0 + 7) x 4 = 108. The
    // free Salsa prints without a price.
    const Case cases[] = {
        {line(thirty, 10, 1, product("a", thirty, 10)), thirty + "<POS 482><FS.>$10.00"},
        {line(thirty + "X", 10, 1, product("a", "", 10)), std::string(27, 'n') + "...<POS 482>"},
        // a line without a product prints its own price and no options
        {line("Agua", 12.5, 2, std::nullopt),
         "2x Agua ($12.50 c/u)<POS 482><FS.>$25.00{0A}\n<POS 0><ALIGN R><SIZE 2x1><FS.>Total"},
        // the product's price is the unit, options add to it
        {line("Taco", 99, 4, product("a", "Taco", 20, {product("o", "Salsa", 0), product("q", "Queso", 7)})),
         "4x Taco ($20.00 c/u)<POS 471><FS.>$108.00{0A}\n</BOLD><FS.><POS 0><FS.>  + Salsa{0A}"},
        {line("Zero", 5, 0, std::nullopt), "0x Zero ($5.00 c/u)<POS 494><FS.>$0.00"},
    };
    for (const Case& c : cases) {
        Sale s = cashSale();
        s.products = {c.line};
        EXPECT_TRUE(contains(receiptDump(s), c.expected)) << c.expected << "\n" << receiptDump(s);
    }
}

TEST(Receipt, PaymentLinesAndLabels) {
    struct Case {
        std::optional<std::string> method;
        std::string type;
        std::string label;
    };
    // Known methods map to fixed Spanish labels after surrounding blanks are removed. The type
    // counts only when no method is set, and an unknown method such as vales prints trimmed but
    // otherwise as entered.
    const Case labels[] = {
        {"CASH", "x", "Efectivo"},
        {" tarjeta ", "x", "Tarjeta"},
        {"Transfer", "x", "Transferencia"},
        {"cuenta por cobrar", "x", "Cuenta por cobrar"},
        {std::nullopt, " Efectivo ", "Efectivo"},
        {" vales ", "x", "vales"},
    };
    for (const Case& c : labels) {
        Sale s = cashSale();
        s.paymentMethod = c.method;
        s.type = c.type;
        EXPECT_EQ(paymentMethodLabel(s), c.label);
    }

    Sale noChange = cashSale();
    noChange.cashChange = std::nullopt;
    noChange.cashReceived = std::nullopt;
    // With no stored change the receipt computes it, but only when more than the total was paid:
    // 500 against 560 prints no Cambio row, while 600 gives 40.
    noChange.totalPaid = 500;  // below the total
    const std::string d = receiptDump(noChange);
    EXPECT_TRUE(contains(d, "Pagado: $500.00 MXN{0A}"));
    EXPECT_FALSE(contains(d, "Cambio:"));

    Sale derived = noChange;
    derived.totalPaid = 600;
    EXPECT_TRUE(contains(receiptDump(derived), "Cambio: $40.00 MXN{0A}"));

    ReceiptOptions statement;
    statement.isAccountStatement = true;
    Sale over = cashSale();
    // A statement shows at most the total as paid, so 900 prints as 560.00. The counter receipt
    // does not limit it and prints 620.00 for the same total.
    over.totalPaid = 900;
    EXPECT_TRUE(
        contains(receiptDump(over, statement), "Pagado: $560.00 MXN{0A}\n<POS 0><FS.>Saldo pendiente: $0.00 MXN"));
    Sale negative = cashSale();
    negative.totalPaid = 0;
    // A stored balance takes precedence over total minus paid, which would be 560 here, and a
    // negative one prints as 0.00.
    negative.balance = -4;
    EXPECT_TRUE(
        contains(receiptDump(negative, statement), "Pagado: $0.00 MXN{0A}\n<POS 0><FS.>Saldo pendiente: $0.00 MXN"));
}

TEST(Receipt, CashCountWithOnlyDollarsAndTips) {
    Sale s = cashSale();
    CashBreakdown dollars;
    dollars.dollar1 = 5;
    s.cashBreakdown = dollars;
    // Tips are rounded to whole amounts with halves going up: 10.50 becomes 11, 15.75 becomes 16,
    // and 21 stays.
    s.total = 105;
    const std::string d = receiptDump(s);
    EXPECT_TRUE(contains(d,
                         "<BOLD><FS.>EFECTIVO RECIBIDO{0A}\n<POS 0><ALIGN C></BOLD><FS.>{0A}\n"
                         "<POS 0><ALIGN L><BOLD><FS.>DOLARES RECIBIDOS{0A}\n<POS 0></BOLD><FS.>  dollar1 x 5{0A}"));
    EXPECT_TRUE(contains(d, "10%: $11.00{0A}\n<POS 0><FS.>15%: $16.00{0A}\n<POS 0><FS.>20%: $21.00{0A}"));

    s.cashBreakdown = CashBreakdown{};
    EXPECT_TRUE(
        contains(receiptDump(s), "EFECTIVO RECIBIDO{0A}\n<POS 0><ALIGN C></BOLD><FS.>{0A}\n<POS 0><BOLD><FS.>PROPINA"))
        << "the heading prints for an all-zero count";
}

TEST(Receipt, TextsLatin1CannotCarryPrintAsQuestionMarksAndAreReported) {
    // The capture must exist before the ticket is built, because the warning is logged during the
    // build. The cup takes three bytes in UTF-8 but counts as one character and prints as one
    // question mark.
    corvane::log::LogCapture capture;
    Sale s = cashSale();
    s.products = {line("Café ☕ grande", 30, 1, std::nullopt)};
    const std::string d = receiptDump(s);
    EXPECT_TRUE(contains(d, "Caf{E9} ? grande<POS")) << d;
    EXPECT_TRUE(capture.containsLine("1 caracter(es) sin equivalente en Latin-1"));
}

TEST(Receipt, GenerateUsesTheProgramsVersionLabel) {
    // This entry point takes no version argument and reads the program's own, so the test replaces
    // the reader. The pair of version and build number becomes v2.3.4 (build 41).
    ScopedVersionReader version([] { return std::make_pair(std::string("2.3.4"), std::string("41")); });
    const QByteArray bytes = testsupport::await(generatePrettyOrderTicketForSale(
        cashSale(), std::nullopt, std::string("Centro"), std::nullopt, "Ana", ReceiptOptions{}));
    EXPECT_TRUE(contains(dumpEscPos(bytes), "@Corvane - v2.3.4 (build 41)"));
}
