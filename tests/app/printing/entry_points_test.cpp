// The print entry points: each generates its ticket, then sends it to the printer the choice gives.
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/kitchen_ticket.h"
#include "features/pos/printing/logo_cache.h"
#include "features/pos/printing/receipt_ticket.h"
#include "features/pos/printing/ticket_common.h"
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/ticket_printing.h"
#include "platform/printing/recording_raw_printer.h"
#include "support/event_loop.h"
#include "ticket_fixtures.h"

#include <gtest/gtest.h>

using corvane::printing::RecordingRawPrinter;
using corvane::printing::ScopedRawPrinter;
using namespace testprinting;

namespace {

// The text of the failure a task ends with. (Awaiting a task that throws with QCoro::waitFor never
// returns: its helper coroutine does not quit the loop on an exception, so failures are caught inside.)
template <typename T>
QCoro::Task<std::string> failureOf(QCoro::Task<T> task) {
    try {
        // The task is awaited inside the try block because a coroutine's exception is rethrown at
        // the co_await, so this is where a failed print surfaces. The value of a successful task
        // is dropped.
        co_await std::move(task);
    } catch (const PrintError& p) {
        // The prefix separates a PrintError from another exception carrying the same text.
        // Handlers are tried in order, so this one has to stay ahead of the general one.
        co_return std::string("PrintError: ") + p.what();
    } catch (const std::exception& x) {
        co_return std::string(x.what());
    }
    co_return std::string("(no failure)");
}

// Wires the entry points to a recorder instead of a real spooler. Member order matters: `use`
// refers to `spooler`, so the recorder is built before it and destroyed after it.
struct EntryPoints : ::testing::Test {
    RecordingRawPrinter spooler{{"Caja", "Cocina"}};
    ScopedRawPrinter use{spooler};
    // Pins the version, which the expected receipts and invoices below carry as "v1.0.9 (build
    // 9)". The bytes then don't depend on the installed build.
    printing::ScopedVersionReader version{[] { return std::make_pair(std::string("1.0.9"), std::string("9")); }};
    void SetUp() override {
        // The printer choice and the logo cache are static state that outlives a fixture, so both
        // are cleared before the two printers are chosen.
        PrinterConfigService::resetForTests();
        printing::LogoCache::resetForTests();
        PrinterConfigService::setSalesPrinter("Caja");
        PrinterConfigService::setKitchenPrinter("Cocina");
    }
    void TearDown() override { PrinterConfigService::resetForTests(); }
};

}  // namespace

TEST_F(EntryPoints, ReceiptGoesToTheSalesPrinterWithItsArgumentsInPlace) {
    // The text arguments all differ from one another, so two of them swapped on the way to the
    // builder would change what is printed. The three flags are not all equal either.
    testsupport::await(printTicket(cashSale(), std::string("a@b.mx"), std::string("Calle 5"), std::string("Centro"),
                                   std::string("555"), std::string("b.mx"), 18.5, "Ana", std::string("Dom"),
                                   std::string("Razon"), std::string("RFC1"), true, false, std::string("Org"), true));
    // The expected ticket sets its options by field name, while the call above passes them by
    // position. Equal bytes therefore show that the positions map to the right fields.
    printing::ReceiptOptions o;
    o.branchEmail = "a@b.mx";
    o.branchWebsite = "b.mx";
    o.dollarPrice = 18.5;
    o.fiscalAddress = "Dom";
    o.fiscalCompanyName = "Razon";
    o.fiscalTaxId = "RFC1";
    o.isAccountStatement = true;
    o.isDriveThru = true;
    o.organizationName = "Org";
    const QByteArray expected = printing::buildReceiptTicket(cashSale(), std::string("Calle 5"), std::string("Centro"),
                                                             std::string("555"), "Ana", o, "v1.0.9 (build 9)");
    // An assertion rather than an expectation: the lines below index the first document, which
    // must exist.
    ASSERT_EQ(spooler.documents().size(), 1u);
    EXPECT_EQ(spooler.documents()[0].printer, "Caja");
    EXPECT_EQ(spooler.documents()[0].name, "Ticket POS");
    EXPECT_EQ(spooler.documents()[0].dataType, "RAW");
    EXPECT_EQ(spooler.documents()[0].data, expected);
}

TEST_F(EntryPoints, KitchenAndInvoiceTickets) {
    // Both kinds of ticket go out in one run, so a kitchen ticket sent to the sales printer, or
    // the reverse, shows up in the printer names.
    testsupport::await(printKitchenTicket(kitchenOrder(), false, true));
    testsupport::await(printInvoiceTicket(kitchenOrder(), cloud::Map{{"complementString", "||x||"}},
                                          std::string("Calle 5"), std::string("Centro"), std::string("Ana"), false,
                                          false, std::nullopt));
    // Documents are kept in the order they were sent: index 0 is the kitchen ticket and index 1
    // the invoice.
    const auto docs = spooler.documents();
    ASSERT_EQ(docs.size(), 2u);
    EXPECT_EQ(docs[0].printer, "Cocina");
    EXPECT_EQ(docs[0].data, printing::buildKitchenTicket(kitchenOrder(), false, true));
    EXPECT_EQ(docs[1].printer, "Caja");
    EXPECT_EQ(docs[1].data,
              printing::buildInvoiceTicket(kitchenOrder(), cloud::Map{{"complementString", "||x||"}},
                                           std::string("Calle 5"), std::string("Centro"), std::string("Ana"), false,
                                           false, std::nullopt, "v1.0.9 (build 9)"));
}

TEST_F(EntryPoints, NoPrinterChosenOrDetectedFailsAfterGeneration) {
    // Undoes the choices made in SetUp, leaving neither a chosen nor a detected printer.
    PrinterConfigService::resetForTests();
    int versionReads = 0;
    // Replaces the fixture's reader within this scope. The lambda captures the counter by
    // reference, so the counter is declared first and outlives it.
    printing::ScopedVersionReader counting([&] {
        ++versionReads;
        return std::make_pair(std::string("1"), std::string());
    });
    EXPECT_EQ(testsupport::await(
                  failureOf(printTicket(cashSale(), {}, {}, {}, {}, {}, 20, "Ana", {}, {}, {}, false, false, {}))),
              "PrintError: No está configurada");
    EXPECT_EQ(versionReads, 1) << "the ticket was generated first";
    EXPECT_EQ(testsupport::await(failureOf(printKitchenTicket(kitchenOrder()))), "PrintError: No está configurada");
    // The recorder saw no call at all, so the failure comes before the printer is touched.
    EXPECT_TRUE(spooler.calls().empty());
}

TEST_F(EntryPoints, ChosenPrinterMissingFromTheDetectionFallsBackToTheFirstDetected) {
    // SetUp chose "Caja" for sales, but the detected list holds only "Cocina". The receipt is
    // expected on that one instead of failing.
    PrinterConfigService::setAvailablePrinters({"Cocina"});
    testsupport::await(printTicket(cashSale(), {}, {}, {}, {}, {}, 20, "Ana", {}, {}, {}, false, false, {}));
    ASSERT_EQ(spooler.documents().size(), 1u);
    EXPECT_EQ(spooler.documents()[0].printer, "Cocina");
}
