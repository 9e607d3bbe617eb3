// The application's raw printer over the Windows spooler's calls, driven with a scripted spooler.
#include "platform/printing/spooler_raw_printer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

using corvane::printing::PrinterEnumerationError;
using corvane::printing::SpoolerRawPrinter;

// Stands in for the spooler and logs the calls that act on a printer, so a test can compare the
// whole sequence at once. Opening and starting a document succeed every time; the later steps go
// through step(), where failAt can make one of them fail.
class ScriptedSpooler : public corvane::win::Spooler {
public:
    std::vector<std::string> printers;
    std::string enumerationError;  // not empty: enumeration fails with it
    std::vector<std::string> calls;
    std::string written;
    std::uint32_t error = 0;
    // Only the address of this member matters: openPrinter hands it out as the handle, and a test
    // can compare it with what the wrapper returned.
    int handle = 7;

    // Listing is left out of calls, so the expected sequences begin at "open" however often the
    // wrapper asks for the names.
    bool enumeratePrinters(std::vector<std::string>* names, std::string* e) override {
        if (!enumerationError.empty()) {
            *e = enumerationError;
            return false;
        }
        *names = printers;
        return true;
    }
    bool openPrinter(const std::string& name, Handle* h) override {
        calls.push_back("open " + name);
        *h = &handle;
        return true;
    }
    bool startDocPrinter(Handle, const std::string& doc, const std::string& type) override {
        calls.push_back("doc " + doc + " " + type);
        return true;
    }
    bool startPagePrinter(Handle) override { return step("page"); }
    // The bytes and the count are recorded before step() decides the result, so a write told to
    // fail would still leave its data in written.
    bool writePrinter(Handle, const char* data, std::uint32_t length, std::uint32_t* n) override {
        written.append(data, length);
        *n = length;
        return step("write");
    }
    bool endPagePrinter(Handle) override { return step("endPage"); }
    bool endDocPrinter(Handle) override { return step("endDoc"); }
    bool closePrinter(Handle) override { return step("close"); }
    std::uint32_t lastError() override { return error; }

    // Name of the step that fails, spelled as it is logged. Empty matches no step, so everything
    // succeeds by default.
    std::string failAt;

private:
    // Logs first and then decides, so a failed step still appears in calls. The error code stays
    // set afterwards, because a later success does not reset it.
    bool step(const std::string& name) {
        calls.push_back(name);
        if (name != failAt) return true;
        error = 6;  // ERROR_INVALID_HANDLE
        return false;
    }
};

TEST(SpoolerRawPrinter, EnumeratesInTheSpoolersOrderWithUtf8Names) {
    ScriptedSpooler spooler;
    spooler.printers = {"EPSON TM-T20", "Cocina \xC3\xB1", "POS-80"};
    SpoolerRawPrinter printer(spooler);
    EXPECT_EQ(printer.enumeratePrinters(), (QStringList{"EPSON TM-T20", "Cocina ñ", "POS-80"}));
    EXPECT_EQ(printer.errorSource(), "Win32");

    // The same printer object listed its names successfully just before, so this also shows that
    // an earlier result does not hide a later failure.
    spooler.enumerationError = "registro de impresora sin nombre";
    try {
        printer.enumeratePrinters();
        // Reached only if nothing was thrown, which would otherwise let the test pass without
        // checking the message.
        FAIL();
    } catch (const PrinterEnumerationError& e) {
        EXPECT_STREQ(e.what(), "registro de impresora sin nombre");
    }
}

TEST(SpoolerRawPrinter, OpensOnlyPrintersOfThisComputer) {
    struct Case {
        QString name;
        bool opens;
    };
    // The installed name is given to the spooler as UTF-8 bytes, C3 B1 for ñ, and must match the
    // requested name exactly, capitals included.
    const Case cases[] = {
        {"Cocina ñ", true},
        {"\\\\servidor\\Cocina ñ", false},  // another print server
        {"cocina ñ", false},                // not the installed name
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name.toStdString());
        ScriptedSpooler spooler;
        spooler.printers = {"Cocina \xC3\xB1"};
        SpoolerRawPrinter printer(spooler);
        corvane::printing::RawPrinterBackend::Handle h = nullptr;
        EXPECT_EQ(printer.openPrinter(c.name, &h), c.opens);
        if (c.opens) {
            EXPECT_EQ(spooler.calls, (std::vector<std::string>{"open Cocina \xC3\xB1"}));
            EXPECT_EQ(h, &spooler.handle);
        } else {
            // A refused name never reaches the spooler's open call, and the caller's handle stays
            // null. The error code therefore comes from the wrapper, as the scripted spooler's own
            // is still 0.
            EXPECT_TRUE(spooler.calls.empty());
            EXPECT_EQ(h, nullptr);
            EXPECT_EQ(printer.lastError(), corvane::win::kErrorInvalidPrinterName);
        }
    }
    // When the spooler cannot list its printers, nothing opens.
    ScriptedSpooler broken;
    broken.enumerationError = "winspool.drv no disponible";
    SpoolerRawPrinter printer(broken);
    corvane::printing::RawPrinterBackend::Handle h = nullptr;
    // A failed listing shows up here as false, whereas enumeratePrinters throws for the same
    // condition.
    EXPECT_FALSE(printer.openPrinter("Cocina", &h));
}

TEST(SpoolerRawPrinter, PassesTheJobsStepsAndTheSpoolersErrors) {
    ScriptedSpooler spooler;
    spooler.printers = {"POS-80"};
    spooler.failAt = "endDoc";
    SpoolerRawPrinter printer(spooler);
    corvane::printing::RawPrinterBackend::Handle h = nullptr;
    ASSERT_TRUE(printer.openPrinter("POS-80", &h));
    EXPECT_TRUE(printer.startDocPrinter(h, "Ticket POS", "RAW"));
    EXPECT_TRUE(printer.startPagePrinter(h));
    std::uint32_t n = 0;
    // The length is given because the data contains a zero byte: ESC, @, the four letters of hola,
    // NUL and FF make 8. Measured as a C string it would stop at 6.
    const std::string bytes("\x1b@hola\0\xff", 8);
    EXPECT_TRUE(printer.writePrinter(h, bytes.data(), static_cast<std::uint32_t>(bytes.size()), &n));
    EXPECT_EQ(n, 8u);
    EXPECT_TRUE(printer.endPagePrinter(h));
    EXPECT_FALSE(printer.endDocPrinter(h));
    EXPECT_EQ(printer.lastError(), 6u);  // the spooler's own code
    // The job is still closed after endDoc failed, and the sequence below ends with both calls, so
    // a failure in one step does not block the next.
    EXPECT_TRUE(printer.closePrinter(h));
    EXPECT_EQ(spooler.written, bytes);
    EXPECT_EQ(spooler.calls, (std::vector<std::string>{"open POS-80", "doc Ticket POS RAW", "page", "write", "endPage",
                                                       "endDoc", "close"}));
}

}  // namespace
