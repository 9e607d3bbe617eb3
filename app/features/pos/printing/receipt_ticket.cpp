/*
 * Turns one sale into the printer bytes of a customer receipt, from the header through products,
 * totals, payment, suggested tips and invoicing data to the footer. buildReceiptTicket creates one
 * generator, lends it to the helpers that add product and cash lines, and takes the bytes out
 * after the cut. The payment helpers below work on the sale alone and are also used by the layout.
 * The version label comes in as an argument; the coroutine at the end looks up the running one and
 * delegates.
 */
#include "features/pos/printing/receipt_ticket.h"

#include "common/text.h"
#include "features/pos/printing/cash_lines.h"
#include "features/pos/printing/ticket_common.h"

#include <cmath>

namespace printing {
namespace {

constexpr PosStyles kDefault{};
constexpr PosStyles kLeft = styles(PosAlign::left);
constexpr PosStyles kLeftBold = styles(PosAlign::left, true);
constexpr PosStyles kLeftBoldTall = styles(PosAlign::left, true, 2, 1);
constexpr PosStyles kRightBold = styles(PosAlign::right, true);
constexpr PosStyles kRightBoldTall = styles(PosAlign::right, true, 2, 1);
constexpr PosStyles kCenter = styles(PosAlign::center);
constexpr PosStyles kCenterBold = styles(PosAlign::center, true);
constexpr PosStyles kCenterBoldBig = styles(PosAlign::center, true, 2, 2);

std::string lower(std::string_view s) { return corvane::text::foldCase(s); }

// longer and keep go on to cutName: with 28 and 25, a 29-character name is cut to 25 plus "...",
// 28 in all. An option priced at zero or less prints by name alone.
std::string optionLine(const char* prefix, const Product& option, std::size_t longer, std::size_t keep) {
    std::string line = prefix + cutName(option.name, longer, keep);
    if (option.price > 0) line += " ($" + money(option.price) + ")";
    return line;
}

// Prints the product row, then its options and their sub-options, two levels deep. When the line
// carries a product, the unit price and the options come from it; otherwise line.price is used and
// no options are printed.
void saleLine(EscPosGenerator& g, const SaleProduct& line) {
    const Product* product = line.product ? &*line.product : nullptr;
    const double unit = product ? product->price : line.price;
    const std::vector<Product>* options = product ? &product->toppings : nullptr;

    std::string label;
    if (line.quantity == 1) {
        // A single unit needs neither count nor unit price, so the name may use 30 characters; in
        // the other branch it shares the cell with both and gets 18.
        label = truncate(line.name, 30);
    } else {
        // Two units at 45.5 read "2x Name ($45.50 c/u)". The unit price leaves out the options, so
        // the amount on the right can be more than quantity times this price.
        label = std::to_string(line.quantity) + "x " + truncate(line.name, 18) + " ($" + money(unit) + " c/u)";
    }
    // Options are charged once per unit: 50 with 10 of options and quantity 3 gives (50 + 10) * 3
    // = 180. optionsTotal receives null when the line has no product.
    const double amount = (unit + Product::optionsTotal(options)) * double(line.quantity);

    g.setStyles(kLeftBold);
    g.row({{std::move(label), 8, kLeftBold}, {"$" + money(amount), 4, kRightBold}});

    if (!options) return;
    for (const Product& option : *options) {
        g.setStyles(kDefault);
        g.text(optionLine("  + ", option, 28, 25), kLeft);
        for (const Product& sub : option.toppings) {
            g.setStyles(kDefault);
            g.text(optionLine("    - ", sub, 26, 23), kLeft);
        }
    }
}

// A blank value counts as missing and gives the fallback.
std::string orDefault(const std::optional<std::string>& v, const char* fallback) {
    return hasText(v) ? trimmed(*v) : std::string(fallback);
}

}  // namespace

// Matching ignores case and accepts English or Spanish, so "CASH" and "efectivo" both give
// "Efectivo". sale.type stands in only when paymentMethod is absent. An unknown value is returned
// trimmed but in its own case, because only the key is folded.
std::string paymentMethodLabel(const Sale& sale) {
    const std::string value = trimmed(sale.paymentMethod ? *sale.paymentMethod : sale.type);
    const std::string key = lower(value);
    if (key == "cash" || key == "efectivo") return "Efectivo";
    if (key == "card" || key == "tarjeta") return "Tarjeta";
    if (key == "transfer" || key == "transferencia") return "Transferencia";
    if (key == "account" || key == "cuenta por cobrar") return "Cuenta por cobrar";
    return value;
}

// A recorded cash amount wins even when it is zero; totalPaid is used only when none was recorded.
double amountReceived(const Sale& sale) { return sale.cashReceived ? *sale.cashReceived : sale.totalPaid; }

// Recorded change is returned as it is. Otherwise it is the excess paid: 200 on a total of 150
// gives 50, while 100 on 150 gives 0 rather than a negative amount.
double changeGiven(const Sale& sale) {
    if (sale.cashChange) return *sale.cashChange;
    const double change = sale.totalPaid - sale.total;
    return change > 0 ? change : 0;
}

// The order of the calls is the order on paper. Optional texts go through hasText, so a blank
// value drops its line just as a missing one does; only the branch name has a fallback.
QByteArray buildReceiptTicket(const Sale& sale, const std::optional<std::string>& branchLocation,
                              const std::optional<std::string>& branchName,
                              const std::optional<std::string>& branchPhone, const std::string& cashierName,
                              const ReceiptOptions& o, const std::string& versionLabel) {
    EscPosGenerator g;
    g.reset();

    // Header: branch, contact, date, sale, service.
    g.setStyles(kCenterBoldBig);
    g.text(orDefault(branchName, "Sucursal"), kCenterBoldBig);
    g.setStyles(kDefault);
    if (hasText(branchLocation)) g.text(trimmed(*branchLocation), kLeft);
    if (hasText(branchPhone)) g.text("Tel: " + trimmed(*branchPhone), kLeft);
    g.text(std::string(32, '='), kCenter);
    const QDateTime when = sale.timestamp.toQDateTime();
    g.text("Fecha: " + formatDate(when) + "  Hora: " + formatHourMinute(when), kLeft);
    g.text("Venta: " + sale.id + "  Cajero: " + trimmed(cashierName), kLeft);
    // Drive-through wins over takeaway when both are set, and for each the option or the sale's
    // own flag is enough.
    const char* service = (o.isDriveThru || sale.isDriveThru) ? "Ventanilla"
                          : (o.isTakeaway || sale.isTakeaway) ? "Para Llevar"
                                                              : "En Sucursal";
    g.text(std::string("Servicio: ") + service, kLeftBold);

    g.setStyles(kCenterBoldBig);
    // A missing number, or one below 1, falls back to the sale id, so the heading never reads
    // "ORDEN #0" because of an unset number.
    const std::string number =
        (sale.orderNumber && *sale.orderNumber >= 1) ? std::to_string(*sale.orderNumber) : sale.id;
    g.text("ORDEN #" + number, kCenterBoldBig);
    if (hasText(sale.tableOrCustomerName)) g.text(trimmed(*sale.tableOrCustomerName), kCenterBoldBig);
    g.setStyles(kDefault);

    // Lines.
    g.hr();
    g.text("PRODUCTOS", kLeftBold);
    for (const SaleProduct& line : sale.products) saleLine(g, line);
    // Sums quantities, not rows: 2 of one product and 1 of another print 3. Options are not
    // counted.
    g.text("Total de articulos: " + std::to_string(totalArticleCount(sale.products)), kRightBoldTall);

    // Totals.
    g.hr();
    // The total already includes the tax, so it is split and not increased: 108 prints as 100.00
    // plus 8.00.
    const VatSplit vat = vatSplit(sale.total);
    g.text("Subtotal: $" + money(vat.subtotal) + " MXN", kLeftBold);
    g.text("IVA (8%): $" + money(vat.vat) + " MXN", kLeftBold);
    g.text("TOTAL: $" + money(sale.total) + " MXN", kLeftBoldTall);
    // A rate of zero or less drops the line, which also keeps the division away from zero. A total
    // of 185 at 18.5 prints 10.00.
    if (o.dollarPrice > 0) {
        g.text("Equivalente USD (TC $" + money(o.dollarPrice) + "): $" + money(sale.total / o.dollarPrice), kLeftBold);
    }

    // Payment.
    g.hr();
    g.text("Metodo de pago: " + paymentMethodLabel(sale), kLeftBold);
    if (o.isAccountStatement) {
        // A statement limits the paid amount to between 0 and the total: 130 paid on 100 prints as
        // 100.
        double paid = sale.totalPaid > sale.total ? sale.total : sale.totalPaid;
        if (paid < 0) paid = 0;
        // A recorded balance takes precedence over the computed one, which for 40 paid on 100 is
        // 60. A negative balance prints as 0.00.
        double pending = sale.balance ? *sale.balance : sale.total - paid;
        if (pending < 0) pending = 0;
        g.text("Pagado: $" + money(paid) + " MXN", kLeftBold);
        g.text("Saldo pendiente: $" + money(pending) + " MXN", kLeftBold);
    } else {
        g.text("Pagado: $" + money(amountReceived(sale)) + " MXN", kLeftBold);
        const double change = changeGiven(sale);
        if (change > 0) g.text("Cambio: $" + money(change) + " MXN", kLeftBold);
    }
    if (!o.isAccountStatement && sale.cashBreakdown) cashBreakdownLines(g, *sale.cashBreakdown);

    // Tips.
    g.emptyLine(kCenter);
    g.text("PROPINA SUGERIDA", kCenterBold);
    for (int p : {10, 15, 20}) {
        // Tips are based on the total with tax and rounded to whole pesos: 15 % of 130 is 19.5 and
        // prints as 20.00.
        const double tip = std::round(p * sale.total / 100.0);
        g.text(std::to_string(p) + "%: $" + money(tip), kCenter);
    }

    // Invoicing and contact.
    g.hr();
    g.text("FACTURACION Y CONTACTO", kCenterBold);
    if (hasText(o.fiscalCompanyName)) g.text("Razon social: " + trimmed(*o.fiscalCompanyName), kCenter);
    if (hasText(o.fiscalTaxId)) g.text("RFC: " + trimmed(*o.fiscalTaxId), kCenter);
    if (hasText(o.fiscalAddress)) g.text("Domicilio fiscal: " + trimmed(*o.fiscalAddress), kCenter);
    if (hasText(o.branchEmail)) g.text("Email: " + trimmed(*o.branchEmail), kCenter);
    if (hasText(o.branchWebsite)) g.text("Web: " + trimmed(*o.branchWebsite), kCenter);
    if (hasText(branchPhone)) g.text("Telefono: " + trimmed(*branchPhone), kCenter);
    // A phone number alone does not suppress this line; only an email or a website does.
    if (!hasText(o.branchEmail) && !hasText(o.branchWebsite)) g.text("Solicita tu factura en la sucursal.", kCenter);

    // Footer.
    g.emptyLine(kCenter);
    g.text(std::string(40, '-'), kCenter);
    // The text is 28 characters long, so centerText puts 6 spaces on each side.
    g.text(centerText("¡Gracias por su preferencia!"), kCenterBold);
    if (hasText(o.organizationName))
        g.text(centerText(trimmed(*o.organizationName)), kCenterBold);
    else if (hasText(branchName))
        g.text(centerText(trimmed(*branchName)), kCenterBold);
    g.text(centerText("@Corvane - " + versionLabel), kCenter);
    g.text(std::string(40, '-'), kCenter);
    for (int i = 0; i < 3; ++i) g.emptyLine(kCenter);
    g.feedAndCut();

    // Replaced characters do not fail the ticket: the count goes to the console and the bytes are
    // returned anyway.
    reportReplacedCharacters("Ticket de venta", g.replacedCharacters());
    return g.takeBytes();
}

// Parameters are taken by value so that the coroutine owns them, whatever becomes of the caller's
// copies. An exception from the layout reaches whoever awaits the task.
QCoro::Task<QByteArray> generatePrettyOrderTicketForSale(Sale sale, std::optional<std::string> branchLocation,
                                                         std::optional<std::string> branchName,
                                                         std::optional<std::string> branchPhone,
                                                         std::string cashierName, ReceiptOptions options) {
    const std::string label = clientVersionLabel();
    co_return buildReceiptTicket(sale, branchLocation, branchName, branchPhone, cashierName, options, label);
}

}  // namespace printing
