// The raw job's step order, its clean-up on every failure and its messages, over the recording spooler;
// the printer choice and the printer detection.
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/ticket_printing.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"
#include "support/event_loop.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using corvane::printing::RecordingRawPrinter;
using corvane::printing::ScopedRawPrinter;
using Step = RecordingRawPrinter::Step;

namespace {

// The length is given explicitly: ESC, @, the four letters and the line feed make 7 bytes. The
// expected WritePrinter 7, the success line and the short-write message all repeat this number, so
// they change together with the text.
const QByteArray kTicket("\x1B@Hola\n", 7);

// Shared by the three suites below. The spooler is declared before the scoped replacement that
// refers to it, and members are destroyed in reverse order, so the replacement ends while the
// spooler still exists.
struct SpoolerFixture : ::testing::Test {
    RecordingRawPrinter spooler{{"Caja", "Cocina"}};
    ScopedRawPrinter use{spooler};
    corvane::log::LogCapture log;
    // PrinterConfigService keeps its choices and printer list in static state. Resetting before
    // each test removes what earlier code left, and resetting afterwards keeps this test's choices
    // from reaching other suites.
    void SetUp() override { PrinterConfigService::resetForTests(); }
    void TearDown() override { PrinterConfigService::resetForTests(); }

    // Returns the message so a test can compare it in one expression. Only PrintError is caught;
    // an exception of another type escapes and fails the test.
    std::string failureOf(const std::string& printer) {
        try {
            sendRawTicket(kTicket, printer);
        } catch (const PrintError& e) {
            return e.what();
        }
        return "(no failure)";
    }
};

// Builds the expected call list in the type that the spooler records, so a whole sequence compares
// at once, order and repeats included.
std::vector<QString> steps(std::initializer_list<const char*> names) {
    std::vector<QString> out;
    for (const char* n : names) out.push_back(QString::fromUtf8(n));
    return out;
}

}  // namespace

using RawJob = SpoolerFixture;

TEST_F(RawJob, SendsOneRawDocumentAndClosesThePrinter) {
    testsupport::await(printUsbTicketWindows(kTicket, "Caja"));
    // The calls nest: the page lies inside the document and the document inside the open printer,
    // and they are closed in the opposite order. The number after WritePrinter is the count of
    // bytes handed over.
    EXPECT_EQ(spooler.calls(), steps({"OpenPrinterW Caja", "StartDocPrinterW Ticket POS RAW", "StartPagePrinter",
                                      "WritePrinter 7", "EndPagePrinter", "EndDocPrinter", "ClosePrinter"}));
    ASSERT_EQ(spooler.documents().size(), 1u);
    EXPECT_EQ(spooler.documents()[0].data, kTicket);
    EXPECT_TRUE(spooler.documents()[0].finished);
    EXPECT_EQ(spooler.openHandles(), 0);
    EXPECT_TRUE(log.containsLine("✅ Ticket enviado a \"Caja\" (7 bytes)"));
}

TEST_F(RawJob, BlankPrinterNameFailsBeforeTouchingTheSpooler) {
    for (const char* name : {"", "   "}) {
        try {
            sendRawTicket(kTicket, name);
            ADD_FAILURE() << "no failure";
        } catch (const PrintError& e) {
            // A missing name is an argument error, while a failing spooler step is reported as a
            // state error, so a caller can tell configuration from printing trouble.
            EXPECT_EQ(e.kind(), PrintError::Kind::argument);
            EXPECT_STREQ(e.what(), "No está configurada");
            EXPECT_EQ(e.argumentName(), "printerName");
            // The error carries the name as it was passed, so three blanks come back as three
            // blanks even though they were judged empty.
            EXPECT_EQ(e.invalidValue(), name);
        }
    }
    EXPECT_TRUE(spooler.calls().empty());
}

TEST_F(RawJob, EachFailingStepCleansUpWhatWasStarted) {
    // The code is given to the recording spooler as the step's error and must turn up again in the
    // message.
    struct Case {
        Step step;
        std::uint32_t code;
        std::string message;
        std::vector<QString> calls;
    };
    // The clean-up undoes only the steps that succeeded. A failed open leaves nothing to close; a
    // failed document start closes just the printer; a failed page start also ends the document
    // but not the page; a failed write ends all three. A failed EndDocPrinter, like
    // EndPagePrinter, appears twice because its step still counts as open when the clean-up runs.
    const std::vector<Case> cases = {
        {Step::Open, 5, "No se pudo abrir \"Caja\" (Win32 5).", steps({"OpenPrinterW Caja"})},
        {Step::StartDoc, 1804, "StartDocPrinter falló (Win32 1804).",
         steps({"OpenPrinterW Caja", "StartDocPrinterW Ticket POS RAW", "ClosePrinter"})},
        {Step::StartPage, 31, "StartPagePrinter falló (Win32 31).",
         steps({"OpenPrinterW Caja", "StartDocPrinterW Ticket POS RAW", "StartPagePrinter", "EndDocPrinter",
                "ClosePrinter"})},
        {Step::Write, 1722, "WritePrinter falló (Win32 1722).",
         steps({"OpenPrinterW Caja", "StartDocPrinterW Ticket POS RAW", "StartPagePrinter", "WritePrinter 7",
                "EndPagePrinter", "EndDocPrinter", "ClosePrinter"})},
        // a failing EndPagePrinter is tried once more in the clean-up
        {Step::EndPage, 6, "EndPagePrinter falló (Win32 6).",
         steps({"OpenPrinterW Caja", "StartDocPrinterW Ticket POS RAW", "StartPagePrinter", "WritePrinter 7",
                "EndPagePrinter", "EndPagePrinter", "EndDocPrinter", "ClosePrinter"})},
        {Step::EndDoc, 87, "EndDocPrinter falló (Win32 87).",
         steps({"OpenPrinterW Caja", "StartDocPrinterW Ticket POS RAW", "StartPagePrinter", "WritePrinter 7",
                "EndPagePrinter", "EndDocPrinter", "EndDocPrinter", "ClosePrinter"})},
    };
    for (const Case& c : cases) {
        // Each case gets its own spooler, so the recorded calls start empty and an earlier case's
        // failing step does not carry over. It replaces the fixture's spooler until the end of the
        // iteration.
        RecordingRawPrinter local({"Caja"});
        ScopedRawPrinter useLocal(local);
        local.failStep(c.step, c.code);
        try {
            sendRawTicket(kTicket, "Caja");
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const PrintError& e) {
            EXPECT_EQ(e.kind(), PrintError::Kind::state);
            EXPECT_EQ(std::string(e.what()), c.message);
        }
        EXPECT_EQ(local.calls(), c.calls) << c.message;
        EXPECT_EQ(local.openHandles(), 0) << c.message;
    }
    // The log spans all the cases above, so one check shows that none of them reported success.
    EXPECT_FALSE(log.containsLine("✅ Ticket enviado"));
}

TEST_F(RawJob, ShortWriteIsNotContinuedAndStillCleansUp) {
    // The write call itself succeeds here but takes only 3 of the 7 bytes. The job treats that as
    // a failure and does not send the remaining 4, so WritePrinter appears once, followed by the
    // full closing sequence.
    spooler.acceptAtMost(3);
    EXPECT_EQ(failureOf("Caja"), "Impresión incompleta: se escribieron 3 de 7 bytes.");
    EXPECT_EQ(spooler.calls(), steps({"OpenPrinterW Caja", "StartDocPrinterW Ticket POS RAW", "StartPagePrinter",
                                      "WritePrinter 7", "EndPagePrinter", "EndDocPrinter", "ClosePrinter"}));
}

TEST_F(RawJob, OnlyPrintersOfThisComputerAreOpened) {
    // A stored name that no installed printer has, such as another server's share, is refused like a
    // missing printer; the name goes to the spooler exactly as given, trailing blank included.
    EXPECT_EQ(failureOf("\\\\servidor\\Cocina"), "No se pudo abrir \"\\\\servidor\\Cocina\" (Win32 1801).");
    EXPECT_EQ(failureOf("Caja "), "No se pudo abrir \"Caja \" (Win32 1801).");
    // Two opens and no ClosePrinter, because neither attempt produced a handle.
    EXPECT_EQ(spooler.calls(), steps({"OpenPrinterW \\\\servidor\\Cocina", "OpenPrinterW Caja "}));
}

using PrinterChoice = SpoolerFixture;

TEST_F(PrinterChoice, ChosenPrinterIsTrustedUntilADetectionRuns) {
    // The get functions return the printer to use, which can differ from the stored choice; the
    // selected functions used further down return the stored choice itself. With no choice and no
    // detected list the result is empty.
    EXPECT_EQ(PrinterConfigService::getSalesPrinter(), "");
    PrinterConfigService::setKitchenPrinter("K");
    EXPECT_TRUE(log.containsLine("🍳 Impresora de cocina configurada: K"));
    EXPECT_EQ(PrinterConfigService::getKitchenPrinter(), "K");
    EXPECT_FALSE(log.containsLine("no disponible"));

    // Once a list exists, a choice that is not in it is replaced by the first entry: K is missing
    // from A and B, so A is returned and a warning is logged.
    PrinterConfigService::setAvailablePrinters({"A", "B"});
    EXPECT_EQ(PrinterConfigService::getKitchenPrinter(), "A");
    EXPECT_TRUE(log.containsLine("⚠️ Impresora de cocina \"K\" no disponible"));
    EXPECT_EQ(PrinterConfigService::getSalesPrinter(), "A") << "nothing chosen: the first detected printer";

    PrinterConfigService::setSalesPrinter("B");
    EXPECT_TRUE(log.containsLine("🖨️ Impresora de ventas configurada: B"));
    EXPECT_EQ(PrinterConfigService::getSalesPrinter(), "B");
    PrinterConfigService::setSalesPrinter("b");
    EXPECT_EQ(PrinterConfigService::getSalesPrinter(), "A") << "names match exactly";
    EXPECT_TRUE(log.containsLine("⚠️ Impresora de ventas \"b\" no disponible"));
}

TEST_F(PrinterChoice, AvailablePrintersDropPlaceholderAndErrorEntries) {
    // An entry that reports a result instead of naming a printer must not become the fallback
    // choice. Errores Cocina is dropped as well, so the filter is wider than the exact detection
    // message. The logged count is taken after filtering.
    PrinterConfigService::setAvailablePrinters(
        {"", "No se encontraron impresoras", "Error detecting printers: x", "Errores Cocina", "EPSON TM-T20"});
    EXPECT_EQ(PrinterConfigService::availablePrinters(), std::vector<std::string>{"EPSON TM-T20"});
    EXPECT_TRUE(log.containsLine("📋 Impresoras disponibles actualizadas: 1"));
}

TEST_F(PrinterChoice, SaveAndLoadThroughThePreferences) {
    PrinterConfigService::setSalesPrinter("Caja");
    PrinterConfigService::setKitchenPrinter("");
    testsupport::await(PrinterConfigService::saveConfigurations());
    EXPECT_TRUE(log.containsLine("💾 Configuraciones de impresora guardadas:"));
    EXPECT_TRUE(log.containsLine("   - Ventas: Caja"));
    // Clears the choices held in memory, so the values checked after loading can only have come
    // from the preferences.
    PrinterConfigService::resetForTests();
    testsupport::await(PrinterConfigService::loadConfigurations());
    EXPECT_EQ(PrinterConfigService::selectedSalesPrinter(), "Caja");
    EXPECT_EQ(PrinterConfigService::selectedKitchenPrinter(), "");
    EXPECT_TRUE(log.containsLine("📥 Configuraciones de impresora cargadas:"));
    EXPECT_TRUE(log.containsLine("   - Cocina: (sin configurar)"));
    EXPECT_EQ(corvane::Preferences::getString("selectedSalesPrinter"), QStringLiteral("Caja"));
}

TEST_F(PrinterChoice, UnreadablePreferencesLeaveNoChoice) {
    corvane::Preferences::setString("selectedKitchenPrinter", "Cocina");
    corvane::Preferences::setBool("selectedSalesPrinter", true);  // not a text
    // A choice already in memory must not survive a failed load, so X is set first and expected to
    // be gone.
    PrinterConfigService::setSalesPrinter("X");
    testsupport::await(PrinterConfigService::loadConfigurations());
    EXPECT_TRUE(log.containsLine("❌ Error cargando configuraciones de impresora: "));
    EXPECT_EQ(PrinterConfigService::selectedSalesPrinter(), "");
    // The kitchen entry was readable, yet one bad value discards both choices instead of leaving
    // half of the configuration loaded.
    EXPECT_EQ(PrinterConfigService::selectedKitchenPrinter(), "");
    // The fixture's reset does not touch stored preferences, so the test removes its own keys;
    // otherwise the wrongly typed value would break later loads.
    corvane::Preferences::remove("selectedSalesPrinter");
    corvane::Preferences::remove("selectedKitchenPrinter");
}

TEST_F(PrinterChoice, UnwritablePreferencesOnlyWriteAConsoleLine) {
    QTemporaryDir dir;
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The folder is taken from the environment when the preferences are used, so changing the
    // variable here is enough to redirect the save. The old value is put back straight after it,
    // because later tests store their preferences there.
    const QByteArray previous = qgetenv("CORVANE_DATA_DIR");
    qputenv("CORVANE_DATA_DIR", dir.filePath("file/sub").toUtf8());  // below a plain file: cannot be created
    PrinterConfigService::setSalesPrinter("Caja");
    testsupport::await(PrinterConfigService::saveConfigurations());
    qputenv("CORVANE_DATA_DIR", previous);
    EXPECT_TRUE(log.containsLine("❌ Error guardando configuraciones de impresora: "));
    EXPECT_FALSE(log.containsLine("💾"));
    EXPECT_EQ(PrinterConfigService::selectedSalesPrinter(), "Caja") << "the choice stays in memory";
}

using Detection = SpoolerFixture;

TEST_F(Detection, NamesWithoutRepeatsGoToTheService) {
    spooler.setPrinters({"Caja", "", "Cocina", "Caja"});
    const PrinterDetection d = detectPrinters();
    EXPECT_FALSE(d.failed);
    EXPECT_EQ(d.entries, (std::vector<std::string>{"Caja", "Cocina"}));
    EXPECT_EQ(PrinterConfigService::availablePrinters(), d.entries);
    // The log line still shows the repeated Caja but not the blank name, whereas the returned
    // entries keep only the first occurrence of each name, in the spooler's order.
    EXPECT_TRUE(log.containsLine("🖨️ Impresoras detectadas: Caja, Cocina, Caja"));
    EXPECT_EQ(listInstalledPrinters(), d.entries);
}

TEST_F(Detection, NoPrintersAndFailures) {
    spooler.setPrinters({});
    // With nothing installed, the entries hold a message in place of a name. It is one of the
    // texts that setAvailablePrinters filters out.
    EXPECT_EQ(detectPrinters().entries, std::vector<std::string>{"No se encontraron impresoras"});
    EXPECT_TRUE(log.containsLine("⚠️ No se encontraron impresoras en el sistema"));

    // Gives the service a known list, so the last check can tell a kept list from one that was
    // emptied or overwritten by the error entry.
    PrinterConfigService::setAvailablePrinters({"Caja"});
    spooler.failEnumeration(QStringLiteral("spooler caído"));
    const PrinterDetection d = detectPrinters();
    EXPECT_TRUE(d.failed);
    EXPECT_EQ(d.entries, std::vector<std::string>{"Error detecting printers: spooler caído"});
    EXPECT_TRUE(log.containsLine("❌ Error detectando impresoras: spooler caído"));
    EXPECT_EQ(PrinterConfigService::availablePrinters(), std::vector<std::string>{"Caja"}) << "the previous list stays";
}

TEST(Preferences, TypedValuesInTheDataFolder) {
    EXPECT_TRUE(corvane::Preferences::filePath().startsWith(QString::fromUtf8(qgetenv("CORVANE_DATA_DIR"))));
    EXPECT_EQ(corvane::Preferences::getBool("enableBarcodeScanner"), std::nullopt);
    corvane::Preferences::setBool("enableBarcodeScanner", true);
    EXPECT_EQ(corvane::Preferences::getBool("enableBarcodeScanner"), true);
    // A missing key gives nullopt, but a key holding another type throws. Nothing is converted, so
    // even the text true is refused as a bool.
    EXPECT_THROW(corvane::Preferences::getString("enableBarcodeScanner"), corvane::PreferencesError);
    corvane::Preferences::setString("x", "true");
    EXPECT_THROW(corvane::Preferences::getBool("x"), corvane::PreferencesError);
    EXPECT_EQ(corvane::Preferences::getString("x"), QStringLiteral("true"));
    // Stored values outlive the test, so both keys are removed, and the last check confirms that a
    // removed key reads as absent again.
    corvane::Preferences::remove("x");
    corvane::Preferences::remove("enableBarcodeScanner");
    EXPECT_EQ(corvane::Preferences::getString("x"), std::nullopt);
}
