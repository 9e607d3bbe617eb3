// The invoice ticket: layout, logo download and cache, the dots of the logo, and the QR code read back
// from the printed image.
#include "escpos_dump.h"
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/logo_cache.h"
#include "features/pos/printing/raster.h"
#include "features/pos/printing/ticket_common.h"
#include "features/pos/services/ticket_printing.h"
#include "platform/log.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "support/scripted_http_server.h"
#include "ticket_fixtures.h"

#include <QBuffer>
#include <QDir>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace printing;
using namespace testprinting;

namespace {

const std::string kUrl =
    "https://verificacfdi.facturaelectronica.sat.gob.mx/default.aspx?id=5FB2822E-396D-4725-8521-CDC4BDD20CCF"
    "&re=TCE010101AB1&rr=XAXX010101000&tt=1070.00&fe=k1Jk8Q==";

// Each entry feeds one block of the fiscal proof: the address becomes the QR code, the signature
// the line under it, and the complement the text below "SELLO:".
cloud::Map fullData() {
    return cloud::Map{{"verificationUrl", kUrl},
                      {"stamp", cloud::Map{{"signature", "k1Jk8QzZ9s+f/Ab=="}}},
                      {"complementString", "||1.1|5FB2822E-396D-4725-8521-CDC4BDD20CCF|2025-03-01T14:05:09||"}};
}

// One 20 bill and one 10 coin make 30, which agrees with the change on the printed ticket: 1100
// paid less 1070.
SaleOrder invoiceOrder() {
    SaleOrder o = kitchenOrder();
    CashBreakdown change;
    change.bill20 = 1;
    change.coin10 = 1;
    o.changeBreakdown = change;
    return o;
}

// A 760 x 200 logo: a black block on the left half, white elsewhere, a transparent strip at the bottom.
QImage testLogo() {
    QImage img(760, 200, QImage::Format_ARGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    // Tickets print the logo at half this size, so the block ends up covering columns 0 to 189 and
    // rows 0 to 49.
    p.fillRect(0, 0, 380, 100, Qt::black);
    // Source mode overwrites the pixels, alpha included. With the default blending, filling with a
    // fully transparent colour would leave the white untouched.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.fillRect(0, 180, 760, 20, QColor(0, 0, 0, 0));
    return img;
}

QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The bit images of a ticket, read back from their 24-dot bands.
std::vector<MonoImage> imagesOf(const QByteArray& bytes) {
    // Works as the inverse of the generator's image output: it finds the line spacing command that
    // opens an image, reads bands for as long as band headers follow, and stacks their rows.
    // Heights therefore come back as multiples of 24, padding included.
    std::vector<MonoImage> out;
    qsizetype i = 0;
    const QByteArray start("\x1B\x33\x10", 3);
    // The search resumes after the image just read, so dot data that happens to look like the
    // opening command is not taken for another image.
    while ((i = bytes.indexOf(start, i)) >= 0) {
        i += 3;
        MonoImage img;
        std::vector<std::vector<std::uint8_t>> rows;
        while (i + 5 <= bytes.size() && bytes.mid(i, 3) == QByteArray("\x1B\x2A\x21", 3)) {
            const int width = static_cast<unsigned char>(bytes[i + 3]) + 256 * static_cast<unsigned char>(bytes[i + 4]);
            img.width = width;
            i += 5;
            // Dots arrive column by column but are wanted row by row, so each band is first spread
            // over 24 rows of its own.
            std::vector<std::vector<std::uint8_t>> band(24, std::vector<std::uint8_t>(std::size_t(width), 0));
            for (int x = 0; x < width; ++x) {
                for (int k = 0; k < 3; ++k) {
                    // Three bytes describe one column from top to bottom, with the highest bit
                    // uppermost. Bit 7 of the second byte, for example, is row 8 of the band.
                    const auto b = static_cast<unsigned char>(bytes[i++]);
                    for (int bit = 0; bit < 8; ++bit)
                        band[std::size_t(k * 8 + bit)][std::size_t(x)] = (b >> (7 - bit)) & 1;
                }
            }
            EXPECT_EQ(bytes[i], '\n');
            ++i;
            rows.insert(rows.end(), band.begin(), band.end());
        }
        // The default line spacing must return right after the last band, or the text that follows
        // would keep the tight spacing.
        EXPECT_EQ(bytes.mid(i, 2), QByteArray("\x1B\x32", 2));
        img.height = int(rows.size());
        // Rows are joined one after another, the layout in which dot y * width + x belongs to
        // column x of row y.
        for (const auto& r : rows) img.dots.insert(img.dots.end(), r.begin(), r.end());
        out.push_back(std::move(img));
    }
    return out;
}

// Builds without a logo, so a bit image in this dump can only be the QR code.
std::string invoiceDump(const SaleOrder& o, const cloud::Map& data) {
    return dumpEscPos(buildInvoiceTicket(o, data, std::string("Calle 5"), std::string("Centro"), std::string("Ana"),
                                         false, false, std::nullopt, "v1.0.9 (build 9)"));
}

// Serves a good logo, a page that is not an image and a 404 for everything else, counting the
// requests. The handler keeps a pointer to this object, so the object must not be moved or copied
// while it serves.
struct LogoServer {
    ScriptedHttpServer server;
    quint16 port = server.port();
    int hits = 0;
    LogoServer() {
        const QByteArray logo = png(testLogo());
        server.handler = [this, logo](const ScriptedHttpServer::Request& r) {
            // Counted before the path is looked at, so failed requests show up in the number too.
            ++hits;
            if (r.target == "/logo.png") return ScriptedHttpServer::reply(200, "image/png", logo);
            // A successful status with a body that can't be decoded as an image, which is a
            // different failure from the 404 below.
            if (r.target == "/page")
                return ScriptedHttpServer::reply(200, "text/html", "<html><body>logo</body></html>");
            return ScriptedHttpServer::reply(404, {}, {});
        };
    }
    std::string url(const char* path) const { return server.url(QString::fromLatin1(path)).toString().toStdString(); }
};

}  // namespace

TEST(InvoiceGolden, LogoOrderChangeAndFiscalProof) {
    const QByteArray bytes = counterInvoice(invoiceOrder(), fullData(), testLogo(), "v1.0.9 (build 9)");
    EXPECT_TRUE(matchesGolden(bytes, "invoice_logo_qr"));

    const std::string d = dumpEscPos(bytes);
    // Searching backwards from position 0 can only match at the very start, so this checks a
    // prefix.
    EXPECT_EQ(d.rfind("<CODETABLE 16><ALIGN C><FS.><LINESPACING 16><BAND24 380>", 0), 0u) << "the logo comes first";
    // The title carries no alignment tag because the logo has already centred the printer, and
    // only changed styles are sent.
    EXPECT_TRUE(contains(d,
                         "<LINESPACING default><POS 0><BOLD><SIZE 2x2><FS.>VENTA #42{0A}\n"
                         "<POS 0><SIZE 1x1><FS.>Sucursal Centro{0A}\n<POS 0></BOLD><FS.>Calle 5 de Mayo 12{0A}\n"));
    EXPECT_TRUE(contains(d,
                         "<POS 0><FS.>Fecha: 2025-03-01 14:05:09{0A}\n<POS 0><FS.>Sucursal: Sucursal Centro{0A}\n"
                         "<POS 0><FS.>Cajero: Ana L{F3}pez{0A}\n<POS 0><FS.>Caja: ord-123{0A}\n"
                         "<POS 0><FS.>Venta: ord-123{0A}\n<POS 0><FS.>Tipo de pago: Efectivo{0A}\n"
                         "<POS 0><ALIGN L><BOLD><FS.>Servicio: Para Llevar{0A}"));
    // Names are cut harder the deeper they are nested: 22 characters are kept for a product, 19
    // for an option and 17 for an option's own choice, followed by three dots in each case.
    EXPECT_TRUE(contains(d,
                         "PRODUCTOS{0A}\n<POS 0><FS.>Hamburguesa Doble Espe... x1  $120.00{0A}\n"
                         "<POS 0></BOLD><FS.>  + Queso extra{0A}\n"
                         "<POS 0><FS.>    - Cheddar a{F1}ejo mad...{0A}\n"
                         "<POS 0><FS.>  + Cebolla caramelizad...{0A}\n"))
        << "option prices are neither added nor printed";
    EXPECT_TRUE(contains(d, "Papas a la francesa gr... x3  $135.00{0A}"));
    EXPECT_TRUE(contains(d, "<SIZE 2x2><FS.>Total de articulos: 19{0A}"));
    // The tax is taken out of the total rather than added to it: 1070 / 1.08 = 990.74, and 1070 -
    // 990.74 = 79.26.
    EXPECT_TRUE(contains(d,
                         "SUBTOTAL:       $990.74{0A}\n<POS 0><FS.>IVA (8%):       $79.26{0A}\n"
                         "<POS 0><FS.>TOTAL:           $1070.00{0A}"));
    EXPECT_TRUE(contains(d, "PAGADO:          $1100.00{0A}\n<POS 0><FS.>CAMBIO:          $30.00{0A}"));
    // The lines use the field names of the breakdown as labels, and denominations that were not
    // set get no line between them.
    EXPECT_TRUE(
        contains(d, "EFECTIVO RECIBIDO{0A}\n<POS 0></BOLD><FS.>  bill20 x 1{0A}\n<POS 0><FS.>  coin10 x 1{0A}"));
    // The signature follows directly on the QR image, whose end is the return to default line
    // spacing. An empty line separates it from the seal.
    EXPECT_TRUE(contains(d,
                         "<LINESPACING default><POS 0><FS.>k1Jk8QzZ9s+f/Ab=={0A}\n<POS 0><FS.>{0A}\n"
                         "<POS 0><BOLD><SIZE 2x2><FS.>SELLO:{0A}\n<POS 0></BOLD><SIZE 1x1><FS.>||1.1|"));
    EXPECT_TRUE(contains(d, "<BOLD><FS.>        {A1}Gracias por su compra!        {0A}"));
    EXPECT_FALSE(contains(d, "<RESET>"));

    // The golden file only shows dots as hex, so the images are decoded again to check single dots
    // by position.
    const std::vector<MonoImage> images = imagesOf(bytes);
    ASSERT_EQ(images.size(), 2u);
    // 760 x 200 is printed 380 x 100, in five bands (the last one padded)
    EXPECT_EQ(images[0].width, 380);
    // 100 rows need five bands of 24, which makes 120 rows with the last 20 blank.
    EXPECT_EQ(images[0].height, 120);
    EXPECT_TRUE(images[0].dot(10, 10));
    // The last dot of the black block, at its lower right corner after halving.
    EXPECT_TRUE(images[0].dot(189, 49));
    EXPECT_FALSE(images[0].dot(191, 10)) << "white prints nothing";
    // The transparent strip started at row 180 of the source, so it covers rows 90 to 99 here. Its
    // colour is black, so only the alpha keeps it off the paper.
    EXPECT_FALSE(images[0].dot(10, 95)) << "transparent prints nothing";
    EXPECT_FALSE(images[0].dot(10, 110)) << "padding";
    EXPECT_EQ(images[1].width, 200);
    EXPECT_EQ(images[1].height, 216) << "200 dots in nine bands";
}

TEST(InvoiceQr, PrintedCodeReadsBackAsTheVerificationAddress) {
    // An external reader decodes the code, so the check doesn't rest on the library that drew it.
    // Where the tool is not on the path the test is skipped, not failed.
    const QString zbarimg = QStandardPaths::findExecutable("zbarimg");
    if (zbarimg.isEmpty()) GTEST_SKIP() << "zbarimg is not installed (Debian package \"zbar-tools\")";
    // No logo is passed, which makes the QR code the only image on the ticket.
    const QByteArray bytes = buildInvoiceTicket(invoiceOrder(), fullData(), std::nullopt, std::nullopt, std::nullopt,
                                                false, false, std::nullopt, "v");
    const std::vector<MonoImage> images = imagesOf(bytes);
    ASSERT_EQ(images.size(), 1u);
    const MonoImage& qr = images[0];

    // The paper around the code is white: draw the dots with a margin, three pixels a dot.
    const int scale = 3, margin = 40;
    // 200 x 216 dots become 680 x 728 pixels: three per dot plus 40 on either side.
    QImage page(qr.width * scale + 2 * margin, qr.height * scale + 2 * margin, QImage::Format_Grayscale8);
    // A new QImage holds uninitialised pixels, so the page has to be painted white before the dots
    // are drawn.
    page.fill(Qt::white);
    for (int y = 0; y < qr.height; ++y) {
        for (int x = 0; x < qr.width; ++x) {
            if (!qr.dot(x, y)) continue;
            for (int dy = 0; dy < scale; ++dy)
                for (int dx = 0; dx < scale; ++dx) page.setPixel(margin + x * scale + dx, margin + y * scale + dy, 0);
        }
    }
    QTemporaryDir dir;
    const QString file = dir.filePath("qr.png");
    ASSERT_TRUE(page.save(file, "PNG"));
    // A copy for looking at by eye. Its result is not checked, so failing to save it doesn't fail
    // the test.
    page.save(QDir(testsupport::screensDir()).filePath("invoice_ticket_qr.png"), "PNG");

    QProcess zbar;
    // --raw leaves out the symbology name before the content, so the output can be compared with
    // the address directly.
    zbar.start(zbarimg, {"--raw", "-q", file});
    ASSERT_TRUE(zbar.waitForFinished(30000));
    EXPECT_EQ(zbar.exitCode(), 0) << zbar.readAllStandardError().toStdString();
    // Trimmed because the tool ends its output with a newline.
    EXPECT_EQ(zbar.readAllStandardOutput().trimmed().toStdString(), kUrl);
}

TEST(InvoiceQr, CodeIsLevelLSmallestVersionNoQuietZone) {
    // 32 bytes fill version 2 (25 x 25 modules) at level L exactly; at level M they would need version 3.
    const auto v2 = qrCodeImage(std::string(32, 'a'));
    ASSERT_TRUE(v2);
    EXPECT_EQ(v2->width, 200);
    EXPECT_EQ(v2->height, 200);
    // The finder pattern starts at the very corner: no quiet zone.
    EXPECT_TRUE(v2->dot(0, 0));
    // Finder patterns sit in three corners of a QR code, so the top right and bottom left are dark
    // as well.
    EXPECT_TRUE(v2->dot(199, 0));
    EXPECT_TRUE(v2->dot(0, 199));
    // A module of 200 / 25 = 8 dots: the finder's outer ring is 7 modules = 56 dots wide, then light.
    EXPECT_TRUE(v2->dot(50, 0));
    // The ring covers dots 0 to 55, which makes this its last one. Dot 57 already belongs to the
    // light module beside it.
    EXPECT_TRUE(v2->dot(55, 0));
    EXPECT_FALSE(v2->dot(57, 0));
    EXPECT_FALSE(v2->dot(60, 60)) << "separator";
    // 33 bytes need version 3 (29 modules of 6.9 dots): the ring ends at 48 dots.
    const auto v3 = qrCodeImage(std::string(33, 'a'));
    ASSERT_TRUE(v3);
    // Seven modules of 200 / 29 dots reach 48.3, so dot 47 is still inside the ring and dot 50 is
    // past it. With version 2 both would be dark.
    EXPECT_TRUE(v3->dot(47, 0));
    EXPECT_FALSE(v3->dot(50, 0));
    // The largest QR version holds 2953 bytes at level L, so 3000 can't fit. The result is empty
    // rather than a shortened code.
    EXPECT_FALSE(qrCodeImage(std::string(3000, 'x'))) << "too long for any version: no code";
}

TEST(InvoiceDots, ColourOpacityAndThreshold) {
    // A single row, so the resulting dots line up with the pixels in order. The two greys are
    // neighbours on either side of the threshold.
    QImage img(6, 1, QImage::Format_ARGB32);
    img.setPixel(0, 0, qRgba(0, 0, 0, 255));        // black: prints
    img.setPixel(1, 0, qRgba(255, 255, 255, 255));  // white
    img.setPixel(2, 0, qRgba(0, 0, 0, 0));          // transparent black
    img.setPixel(3, 0, qRgba(128, 128, 128, 255));  // luminance of the inverse 127: not above 127
    img.setPixel(4, 0, qRgba(127, 127, 127, 255));  // 128: prints
    img.setPixel(5, 0, qRgba(0, 0, 0, 128));        // half-transparent black: 128, prints
    const MonoImage dots = toDots(img);
    EXPECT_EQ(dots.dots, (std::vector<std::uint8_t>{1, 0, 0, 0, 1, 1}));

    QImage square(100, 100, QImage::Format_RGB32);
    square.fill(Qt::black);
    // A source narrower than the target is enlarged, and the height follows the width in
    // proportion.
    const QImage scaled = scaleToWidth(square, 380);
    EXPECT_EQ(scaled.size(), QSize(380, 380));
    // The pixels of these two images are never set, since only the resulting sizes are compared.
    EXPECT_EQ(scaleToWidth(QImage(760, 200, QImage::Format_RGB32), 380).size(), QSize(380, 100));
    EXPECT_EQ(scaleToWidth(QImage(3, 2, QImage::Format_RGB32), 380).size(), QSize(380, 253)) << "253.33 -> 253";
}

TEST(Invoice, FiscalProofBlocks) {
    struct Case {
        const char* name;
        cloud::Map data;
        bool qr, signature, seal;
    };
    // Each case leaves out or empties a part of the proof. Together they show that the signature
    // depends on a non-empty address, and that an empty complement prints no "SELLO:" heading.
    const Case cases[] = {
        {"nothing", cloud::Map{}, false, false, false},
        {"stamp without address", cloud::Map{{"stamp", cloud::Map{{"signature", "SIG"}}}}, false, false, false},
        {"address without signature", cloud::Map{{"verificationUrl", kUrl}, {"stamp", cloud::Map{}}}, true, false,
         false},
        {"empty address", cloud::Map{{"verificationUrl", ""}, {"stamp", cloud::Map{{"signature", "SIG"}}}}, false,
         false, false},
        {"empty complement", cloud::Map{{"verificationUrl", kUrl}, {"complementString", ""}}, true, false, false},
        {"all", fullData(), true, true, true},
    };
    for (const Case& c : cases) {
        const QByteArray bytes = buildInvoiceTicket(invoiceOrder(), c.data, std::nullopt, std::nullopt, std::nullopt,
                                                    false, false, std::nullopt, "v");
        const std::string d = dumpEscPos(bytes);
        // With no logo passed, the number of images tells whether the QR code was printed.
        EXPECT_EQ(imagesOf(bytes).size(), c.qr ? 1u : 0u) << c.name;
        EXPECT_EQ(contains(d, "SIG") || contains(d, "k1Jk8QzZ9s"), c.signature) << c.name;
        EXPECT_EQ(contains(d, "SELLO:"), c.seal) << c.name;
    }
}

TEST(Invoice, ValuesThatAreNotText) {
    // Must exist before the ticket is built, because it captures what is logged during its
    // lifetime.
    corvane::log::LogCapture log;
    // An address that is not text gives no code but a console line; the signature still prints.
    const std::string d =
        invoiceDump(invoiceOrder(), cloud::Map{{"verificationUrl", 5}, {"stamp", cloud::Map{{"signature", "SIG"}}}});
    EXPECT_TRUE(log.containsLine("❌ Error generando código QR: "));
    EXPECT_TRUE(contains(d, "<FS.>SIG{0A}"));
    // A signature or complement that is not text loses the ticket.
    EXPECT_THROW(
        invoiceDump(invoiceOrder(), cloud::Map{{"verificationUrl", kUrl}, {"stamp", cloud::Map{{"signature", 12}}}}),
        TicketError);
    // This map has no address, so the complement is read whether or not there is a QR code.
    EXPECT_THROW(invoiceDump(invoiceOrder(), cloud::Map{{"complementString", true}}), TicketError);
}

TEST(Invoice, LinesChangeAndMissingNames) {
    SaleOrder o = invoiceOrder();
    // Three at 40 make the 120.00 expected below. The option's price of 99 would show up in that
    // amount if options were added.
    o.products = {line("Taco", 40, 3, product("t", "Taco", 40, {product("q", "Queso", 99)}))};
    // Paid less than the total on purpose: the difference is -20, and the change line is expected
    // to stop at 0.00.
    o.totalPaid = 100;
    o.total = 120;
    o.changeBreakdown = std::nullopt;
    // Without an order number the title falls back to the order's id, "ord-123".
    o.orderNumber = std::nullopt;
    const std::string d =
        dumpEscPos(buildInvoiceTicket(o, {}, std::nullopt, std::nullopt, std::nullopt, true, true, std::nullopt, "v"));
    EXPECT_TRUE(contains(d, "Taco x3  $120.00{0A}"));
    EXPECT_TRUE(contains(d, "CAMBIO:          $0.00{0A}"));
    EXPECT_FALSE(contains(d, "EFECTIVO RECIBIDO"));
    EXPECT_TRUE(contains(d, "VENTA #ord-123{0A}"));
    // The labels stay on the ticket when the names are missing, followed by nothing.
    EXPECT_TRUE(contains(d, "<FS.>Sucursal: {0A}\n<POS 0><FS.>Cajero: {0A}"));
    EXPECT_TRUE(contains(d, "Servicio: Ventanilla{0A}"));
    // Without a logo the title itself has to switch to centred, hence the alignment tag that the
    // ticket with a logo lacks here.
    EXPECT_EQ(d.rfind("<CODETABLE 16><POS 0><ALIGN C><BOLD><SIZE 2x2><FS.>VENTA #", 0), 0u);
}

// The logo cache is static, so it is emptied on both sides of each test. Otherwise a logo left by
// one test would spare the next its download and upset the request counts.
struct InvoiceLogo : ::testing::Test {
    void SetUp() override { LogoCache::resetForTests(); }
    void TearDown() override { LogoCache::resetForTests(); }
    corvane::log::LogCapture log;
    LogoServer server;
};

TEST_F(InvoiceLogo, DownloadedOnceThenTakenFromTheCache) {
    // Port 0 would mean the server is not listening, and every check below would then fail for the
    // wrong reason.
    ASSERT_NE(server.port, 0);
    const std::string url = server.url("/logo.png");
    const QByteArray first = testsupport::await(
        generateInvoiceTicket(invoiceOrder(), fullData(), std::nullopt, std::nullopt, std::nullopt, false, false, url));
    EXPECT_TRUE(log.containsLine("🌐 Descargando logo desde: " + url));
    EXPECT_TRUE(log.containsLine("✅ Logo descargado y guardado en caché para ticket de factura"));
    EXPECT_EQ(server.hits, 1);
    // The cache is asked by address, so a logo counts as valid only for the URL it came from.
    EXPECT_TRUE(LogoCache::hasValidCache(url));
    // The logo and the QR code. A failed logo would leave one image.
    EXPECT_EQ(imagesOf(first).size(), 2u);

    // Cleared so that the message looked for next can only come from the second ticket.
    log.clear();
    const QByteArray second = testsupport::await(
        generateInvoiceTicket(invoiceOrder(), fullData(), std::nullopt, std::nullopt, std::nullopt, false, false, url));
    EXPECT_TRUE(log.containsLine("✅ Logo cargado desde caché para ticket de factura"));
    // Still one request, so the second ticket made no connection.
    EXPECT_EQ(server.hits, 1);
    // Scaling and dithering the cached picture must give the same dots as the fresh download, so
    // the whole tickets are compared.
    EXPECT_EQ(second, first);
}

TEST_F(InvoiceLogo, FailedDownloadsPrintNoLogoAndKeepTheCache) {
    // Stored under another address, so it can't stand in for either download. Its pixels are left
    // unset because only its presence in the cache is checked.
    const QImage cached(10, 10, QImage::Format_RGB32);
    LogoCache::setCache("http://old/logo.png", cached);
    for (const char* path : {"/missing.png", "/page"}) {
        log.clear();
        const QByteArray bytes = testsupport::await(generateInvoiceTicket(
            invoiceOrder(), {}, std::nullopt, std::nullopt, std::nullopt, false, false, server.url(path)));
        // The invoice data is empty and prints no QR code, so any image here would be a logo.
        EXPECT_TRUE(imagesOf(bytes).empty()) << path;
        EXPECT_TRUE(log.containsLine("⚠️ No se pudo cargar el logo de la organización para factura")) << path;
        // A failed download must not push out the logo already stored.
        EXPECT_TRUE(LogoCache::hasValidCache("http://old/logo.png")) << path;
    }
    // One request for each path: a failure is not retried.
    EXPECT_EQ(server.hits, 2);
}

TEST_F(InvoiceLogo, NoAddressOrOneThatIsNotAWebAddress) {
    // A missing address and an empty one take the same way: the warning is logged, no download is
    // announced and the ticket starts with its title.
    for (std::optional<std::string> url : {std::optional<std::string>(), std::optional<std::string>("")}) {
        log.clear();
        const QByteArray bytes = testsupport::await(
            generateInvoiceTicket(invoiceOrder(), {}, std::nullopt, std::nullopt, std::nullopt, false, false, url));
        EXPECT_EQ(dumpEscPos(bytes).rfind("<CODETABLE 16><POS 0><ALIGN C><BOLD><SIZE 2x2><FS.>VENTA #42", 0), 0u);
        EXPECT_TRUE(log.containsLine("⚠️ No se pudo cargar el logo de la organización para factura"));
        EXPECT_FALSE(log.containsLine("🌐"));
    }
    log.clear();
    // A local file address is refused for its scheme. The ticket is still produced, and both the
    // specific error and the general warning are logged.
    testsupport::await(generateInvoiceTicket(invoiceOrder(), {}, std::nullopt, std::nullopt, std::nullopt, false, false,
                                             std::string("file:///etc/hostname")));
    EXPECT_TRUE(log.containsLine("❌ Error cargando logo desde URL: esquema no admitido: file"));
    EXPECT_TRUE(log.containsLine("⚠️ No se pudo cargar el logo de la organización para factura"));
}

TEST_F(InvoiceLogo, PreloadFillsTheCacheOnce) {
    testsupport::await(preloadOrganizationLogo(""));
    EXPECT_TRUE(log.containsLine("⚠️ No hay URL de logo para precargar"));
    EXPECT_EQ(server.hits, 0);

    // This failed request is the first of the two counted below, and it leaves the cache empty.
    testsupport::await(preloadOrganizationLogo(server.url("/missing.png")));
    EXPECT_FALSE(LogoCache::getCachedImage());

    const std::string url = server.url("/logo.png");
    testsupport::await(preloadOrganizationLogo(url));
    EXPECT_TRUE(log.containsLine("🔄 Precargando logo de la organización..."));
    EXPECT_TRUE(log.containsLine("✅ Logo precargado exitosamente"));
    ASSERT_TRUE(LogoCache::getCachedImage());
    EXPECT_EQ(LogoCache::getCachedImage()->size(), QSize(760, 200)) << "kept as decoded; tickets scale copies";
    // The same address again finds its logo in the cache, so the count stays at two: the 404 and
    // the one good download.
    testsupport::await(preloadOrganizationLogo(url));
    EXPECT_TRUE(log.containsLine("✅ Logo ya está en caché, no es necesario precargar"));
    EXPECT_EQ(server.hits, 2);

    // The server answers with success but the body is no image. Preloading logs the error instead
    // of throwing, and the earlier logo remains valid.
    testsupport::await(preloadOrganizationLogo(server.url("/page")));
    EXPECT_TRUE(log.containsLine("❌ Error precargando logo: "));
    EXPECT_TRUE(LogoCache::hasValidCache(url));
}
