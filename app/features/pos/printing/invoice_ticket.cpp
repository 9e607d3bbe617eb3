/*
 * Builds the invoice ticket in two stages: the logo comes first, from the cache or by download,
 * then one synchronous pass writes the whole ticket into a local generator. generateInvoiceTicket
 * joins the two, so all waiting is over before the first byte is written. The pass runs in paper
 * order: logo, heading, lines, totals, fiscal proof, footer and cut. A missing logo or a failed QR
 * code is only logged and the ticket goes on, while fiscal text of the wrong type throws and the
 * bytes built so far are lost with the generator.
 */
#include "features/pos/printing/invoice_ticket.h"

#include "cloud/value_text.h"
#include "features/pos/printing/cash_lines.h"
#include "features/pos/printing/logo_cache.h"
#include "features/pos/printing/raster.h"
#include "features/pos/printing/ticket_common.h"
#include "platform/log.h"

namespace printing {
namespace {

constexpr PosStyles kLeft = styles(PosAlign::left);
constexpr PosStyles kLeftBold = styles(PosAlign::left, true);
constexpr PosStyles kCenter = styles(PosAlign::center);
constexpr PosStyles kCenterBold = styles(PosAlign::center, true);
constexpr PosStyles kCenterBoldBig = styles(PosAlign::center, true, 2, 2);

// In dots, so it must stay within the 558 the paper has. The generator sends it as a low and a
// high byte: 380 goes out as 124 and 1.
constexpr int kLogoWidth = 380;

// The amount is for the whole line, not per unit: 3 at 45.50 prints 136.50. Options go two levels
// deep and carry no price of their own.
void orderLine(EscPosGenerator& g, const SaleProduct& line) {
    g.text(truncate(line.name, 25) + " x" + std::to_string(line.quantity) + "  $" +
               money(line.price * double(line.quantity)),
           kLeftBold);
    if (!line.product) return;
    for (const Product& option : line.product->toppings) {
        g.text("  + " + cutName(option.name, 22, 19), kLeft);
        for (const Product& sub : option.toppings) g.text("    - " + cutName(sub.name, 20, 17), kLeft);
    }
}

// A text the ticket prints; anything but text loses the ticket.
const std::string& requireText(const cloud::Value& v, const char* key) {
    if (!v.isString()) throw TicketError(std::string("\"") + key + "\" no es texto: " + v.toDisplayString());
    return v.asString();
}

bool presentNotEmpty(const cloud::Value& v) { return !cloud::asTextOr(v, {}).empty(); }

// Failures end here as a console message, because a ticket without its code is still worth
// printing. Contrast requireText, whose exception reaches the caller.
void qrCode(EscPosGenerator& g, const cloud::Value& url) {
    try {
        if (!url.isString()) throw std::runtime_error("el valor no es texto: " + url.toDisplayString());
        // Text too long for any QR version gives no code and no message.
        if (auto image = qrCodeImage(url.asString())) g.image(*image);
    } catch (const std::exception& e) {
        corvane::log::console(std::string("❌ Error generando código QR: ") + e.what());
    }
}

}  // namespace

QByteArray buildInvoiceTicket(const SaleOrder& order, const cloud::Map& data,
                              const std::optional<std::string>& branchLocation,
                              const std::optional<std::string>& branchName,
                              const std::optional<std::string>& cashierName, bool isDriveThru, bool isTakeaway,
                              const std::optional<QImage>& logo, const std::string& versionLabel) {
    EscPosGenerator g;
    // A null image has to be skipped here: even a raster of height 0 would make image() send one
    // band.
    if (logo && !logo->isNull()) g.image(toDots(scaleToWidth(*logo, kLogoWidth)));

    // Invoiced orders carry a number; the id stands in for one that has none.
    const std::string number = order.orderNumber ? std::to_string(*order.orderNumber) : order.id;
    g.text("VENTA #" + number, kCenterBoldBig);
    if (branchName && !branchName->empty()) g.text(*branchName, kCenterBold);
    if (branchLocation && !branchLocation->empty()) g.text(*branchLocation, kCenter);
    g.text(std::string(32, '='), kCenter);
    g.text("Fecha: " + formatDateTimeSeconds(order.timestamp.toQDateTime()), kCenter);
    // Unlike the heading above, this line and the next print even when the name is missing, with
    // nothing after the colon.
    g.text("Sucursal: " + branchName.value_or(""), kCenter);
    g.text("Cajero: " + cashierName.value_or(""), kCenter);
    g.text("Caja: " + order.id, kCenter);
    g.text("Venta: " + order.id, kCenter);
    g.text("Tipo de pago: Efectivo", kCenter);
    // Drive-thru wins when both flags are set.
    const char* service = isDriveThru ? "Ventanilla" : isTakeaway ? "Para Llevar" : "En Sucursal";
    g.text(std::string("Servicio: ") + service, kLeftBold);

    g.hr();
    g.text("PRODUCTOS", kLeftBold);
    for (const SaleProduct& line : order.products) orderLine(g, line);
    // Double width halves the line to 24 characters. The label takes 20 of them, which leaves room
    // for a count of four digits.
    g.text("Total de articulos: " + std::to_string(totalArticleCount(order.products)),
           styles(PosAlign::left, true, 2, 2));

    g.hr();
    // Both parts are derived from the order's total, not summed from the lines. The 8% in the
    // label is fixed text and has to agree with the rate vatSplit applies.
    const VatSplit vat = vatSplit(order.total);
    g.text("SUBTOTAL:       $" + money(vat.subtotal), kLeftBold);
    g.text("IVA (8%):       $" + money(vat.vat), kLeftBold);
    g.text("TOTAL:           $" + money(order.total), kLeftBold);
    g.hr();
    g.text("PAGADO:          $" + money(order.totalPaid), kLeftBold);
    const double change = order.totalPaid - order.total;
    // A payment below the total shows 0, not a negative amount: 100 paid on 87.50 gives 12.50, 80
    // paid gives 0.
    g.text("CAMBIO:          $" + money(change > 0 ? change : 0), kLeftBold);
    if (order.changeBreakdown) cashBreakdownLines(g, *order.changeBreakdown);
    g.hr();

    const cloud::Value& url = data.get("verificationUrl");
    // The signature is nested under the address, so without an address it is not printed even if
    // the stamp has one. The complement string further down depends on neither.
    if (presentNotEmpty(url)) {
        qrCode(g, url);
        const cloud::Value& stamp = data.get("stamp");
        if (stamp.isMap()) {
            const cloud::Value& signature = stamp.asMap().get("signature");
            // Null means no signature and is passed over; another value that is not text throws
            // and loses the ticket.
            if (!signature.isNull()) g.text(requireText(signature, "signature"), kCenter);
        }
    }
    const cloud::Value& complement = data.get("complementString");
    if (presentNotEmpty(complement)) {
        const std::string& text = requireText(complement, "complementString");
        g.emptyLine(kCenter);
        g.text("SELLO:", kCenterBoldBig);
        g.text(text, kCenter);
    }

    g.emptyLine(kCenter);
    g.text(std::string(40, '-'), kCenter);
    g.text(centerText("¡Gracias por su compra!"), kCenterBold);
    g.text(centerText("@Corvane - " + versionLabel), kCenter);
    g.text(std::string(40, '-'), kCenter);
    // With the five feeds of feedAndCut this makes eight after the closing rule, which moves the
    // footer away from the cut.
    for (int i = 0; i < 3; ++i) g.emptyLine(kCenter);
    g.feedAndCut();
    // The count runs over the whole ticket, so it is read after the last text.
    reportReplacedCharacters("Ticket de factura", g.replacedCharacters());
    return g.takeBytes();
}

// The address is taken by value because the coroutine can suspend during the download, when a
// caller's string might already be gone.
QCoro::Task<std::optional<QImage>> loadInvoiceLogo(std::optional<std::string> logoUrl) {
    std::optional<QImage> logo;
    if (logoUrl && !logoUrl->empty()) {
        if (LogoCache::hasValidCache(*logoUrl)) {
            logo = LogoCache::getCachedImage();
            corvane::log::console("✅ Logo cargado desde caché para ticket de factura");
        } else {
            corvane::log::console("🌐 Descargando logo desde: " + *logoUrl);
            const LogoFetch fetched = co_await fetchLogo(*logoUrl);
            if (fetched.error) {
                corvane::log::console("❌ Error cargando logo desde URL: " + *fetched.error);
            } else if (fetched.status == 200) {
                // Only a 200 whose body decodes is cached. Other outcomes leave the cache as it
                // was, so the next ticket tries the download again.
                if (auto image = decodeImage(fetched.body)) {
                    // Must come before the move below, which empties image.
                    LogoCache::setCache(*logoUrl, *image);
                    logo = std::move(image);
                    corvane::log::console("✅ Logo descargado y guardado en caché para ticket de factura");
                }
            }
        }
    }
    // Also reached when no address was given, or when the reply had another status or a body that
    // is not an image.
    if (!logo) corvane::log::console("⚠️ No se pudo cargar el logo de la organización para factura");
    co_return logo;
}

QCoro::Task<QByteArray> generateInvoiceTicket(SaleOrder order, cloud::Map data,
                                              std::optional<std::string> branchLocation,
                                              std::optional<std::string> branchName,
                                              std::optional<std::string> cashierName, bool isDriveThru, bool isTakeaway,
                                              std::optional<std::string> logoUrl) {
    const std::optional<QImage> logo = co_await loadInvoiceLogo(std::move(logoUrl));
    const std::string label = clientVersionLabel();
    co_return buildInvoiceTicket(order, data, branchLocation, branchName, cashierName, isDriveThru, isTakeaway, logo,
                                 label);
}

}  // namespace printing
