// The program's version as the tickets read it after the real start-up: the footer of a receipt printed
// through the real print entry point names this build's version, not "versión desconocida".
#include "fake_engine.h"
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/ticket_printing.h"
#include "main/main.h"
#include "platform/printing/recording_raw_printer.h"
#include "support/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

TEST(StartupVersion, TheReceiptFooterNamesTheBuildsVersion) {
    QTemporaryDir data;
    // Set before the start-up, so whatever it stores goes to the temporary folder.
    qputenv("CORVANE_DATA_DIR", data.path().toUtf8());
    FakeEngine engine;
    // The real steps run before anything is printed, because the version in the footer has to come
    // from them.
    testsupport::await(appMain(StartupSteps::defaults()));
    ASSERT_TRUE(engine.root);

    corvane::printing::RecordingRawPrinter spooler({"Caja"});
    // Declared after the recorder, so it is destroyed first and never refers to a printer that is
    // gone.
    corvane::printing::ScopedRawPrinter use(spooler);
    // Must be a name the recorder was given, here "Caja".
    PrinterConfigService::setSalesPrinter("Caja");
    Sale sale;
    sale.id = "1740859509000";
    sale.orgId = "org-demo";
    sale.branchId = "suc-centro";
    sale.type = "Efectivo";
    SaleProduct soda;
    soda.id = "p1";
    soda.name = "Refresco";
    soda.price = 25;
    sale.products = {soda};
    sale.total = 25;
    sale.totalPaid = 25;
    testsupport::await(printTicket(sale, std::nullopt, std::nullopt, std::string("Sucursal Centro"), std::nullopt,
                                   std::nullopt, 17.5, "Ana Demo", std::nullopt, std::nullopt, std::nullopt, false,
                                   false, std::string("Corvane Demo")));
    ASSERT_EQ(spooler.documents().size(), 1u);
    // The raw printer bytes are searched directly, which works because both texts looked for are
    // plain ASCII.
    const QByteArray bytes = spooler.documents()[0].data;
    EXPECT_TRUE(bytes.contains("@Corvane - v1.0.9 (build 9)")) << bytes.toStdString();
    EXPECT_FALSE(bytes.contains("desconocida"));
    // Printer choice and data folder are shared by the process, so both are undone.
    PrinterConfigService::resetForTests();
    qunsetenv("CORVANE_DATA_DIR");
}

}  // namespace
