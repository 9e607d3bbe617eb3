/*
 * Lays out the kitchen ticket in one pass over the order, mostly in double-size print, where a
 * line holds 24 characters instead of 48. The helpers cut names to fit that width, so each product
 * or option keeps to its own line. The generator is local: bytes leave it once, at the end, after
 * the replaced characters are reported.
 */
#include "features/pos/printing/kitchen_ticket.h"

#include "features/pos/printing/ticket_common.h"

namespace printing {
namespace {

constexpr PosStyles kBigBold = styles(PosAlign::left, true, 2, 2);
constexpr PosStyles kBig = styles(PosAlign::left, false, 2, 2);
constexpr PosStyles kTallBold = styles(PosAlign::left, true, 2, 1);

void orderLine(EscPosGenerator& g, const SaleProduct& line) {
    const std::string prefix = line.quantity >= 2 ? std::to_string(line.quantity) + " X " : std::string();
    // The prefix uses up part of the 24 characters: "3 X " takes 4 and leaves 20 for the name. A
    // single unit has no prefix and leaves all 24.
    g.text(prefix + truncateKitchenLine(line.name, 24 - int(prefix.size())), kBigBold);
    if (!line.product) return;
    for (const Product& option : line.product->toppings) {
        // Indent and limit together fill the line: 2 + 22 here, 4 + 20 one level down.
        g.text("  " + cutName(option.name, 22, 19), kBig);
        for (const Product& sub : option.toppings) g.text("    " + cutName(sub.name, 20, 17), kBig);
    }
}

}  // namespace

std::string truncateKitchenLine(std::string_view text, int max) {
    if (max < 1) return {};
    if (charCount(text) <= std::size_t(max)) return std::string(text);
    // With max 20, a name of 25 characters keeps its first 17 and gets the dots.
    if (max > 3) return leftChars(text, std::size_t(max - 3)) + "...";
    return leftChars(text, std::size_t(max));
}

QByteArray buildKitchenTicket(const SaleOrder& order, bool isDriveThru, bool isTakeaway) {
    EscPosGenerator g;
    g.lf(2);
    // Orders printed for the kitchen carry a number; the id stands in for one that has none.
    const std::string number = order.orderNumber ? std::to_string(*order.orderNumber) : order.id;
    g.text("Orden Cocina # " + number, styles(PosAlign::center, true, 2, 2));
    const QDateTime when = order.timestamp.toQDateTime();
    g.text("Fecha: " + formatDate(when) + " - Hora: " + formatHourMinute(when), kTallBold);
    g.text("Origen: " + order.source, kTallBold);
    const char* service = isDriveThru ? "Ventanilla" : isTakeaway ? "Para Llevar" : "En Sucursal";
    // White on black only when the label reads "Para Llevar"; drive-thru overrides takeaway in
    // both the text and the style.
    g.text(std::string("Servicio: ") + service, styles(PosAlign::left, true, 2, 1, isTakeaway && !isDriveThru));
    g.text("Total de Articulos: " + std::to_string(totalArticleCount(order.products)), kBig);
    g.text(std::string(34, '-'), PosStyles{});
    for (std::size_t i = 0; i < order.products.size(); ++i) {
        if (i > 0) g.lf();
        orderLine(g, order.products[i]);
    }
    g.text(std::string(34, '-'), PosStyles{});
    if (hasText(order.tableOrCustomerName)) {
        g.text(trimmed(*order.tableOrCustomerName), styles(PosAlign::center, true, 2, 2, true));
    }
    if (hasText(order.notes)) g.text("Comentarios: " + trimmed(*order.notes), kBigBold);
    // The last text may have left large or reversed print on, so the printer is put back to the
    // default style before the feeds.
    g.setStyles(PosStyles{});
    g.lf(2);
    g.feedAndCut();
    reportReplacedCharacters("Ticket de cocina", g.replacedCharacters());
    return g.takeBytes();
}

QCoro::Task<QByteArray> generateKitchenOrderTicket(SaleOrder order, bool isDriveThru, bool isTakeaway) {
    co_return buildKitchenTicket(order, isDriveThru, isTakeaway);
}

}  // namespace printing
