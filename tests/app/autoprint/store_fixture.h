#pragma once
// The shared store fixture as the default database, with a data folder of its own (preferences), a
// recording spooler, and a short change poll so that other processes' orders arrive quickly.

#include "features/pos/services/printer_config_service.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"
#include "support/store_fixture.h"

#include <memory>

namespace autoprint {

class StoreTest : public ::StoreTest {
protected:
    corvane::printing::RecordingRawPrinter spooler{{"Caja", "Cocina", "Barra", "Postres"}};
    std::unique_ptr<corvane::printing::ScopedRawPrinter> useSpooler;
    QByteArray oldDataDir;

    void SetUp() override {
        oldDataDir = qgetenv("CORVANE_DATA_DIR");
        qputenv("CORVANE_DATA_DIR", dir.path().toUtf8());
        ::StoreTest::SetUp();
        cloud::Firestore::setInstance(db.get());
        useSpooler = std::make_unique<corvane::printing::ScopedRawPrinter>(spooler);
        PrinterConfigService::resetForTests();
    }
    void TearDown() override {
        useSpooler.reset();
        cloud::Firestore::setInstance(nullptr);
        db.reset();
        store.reset();
        PrinterConfigService::resetForTests();
        if (oldDataDir.isEmpty())
            qunsetenv("CORVANE_DATA_DIR");
        else
            qputenv("CORVANE_DATA_DIR", oldDataDir);
    }
    localcloud::StoreOptions options() const override {
        localcloud::StoreOptions o;
        o.pollInterval = std::chrono::milliseconds(10);
        return o;
    }

    static void choosePrinters(const QString& sales, const QString& kitchen) {
        corvane::Preferences::setString("selectedSalesPrinter", sales);
        corvane::Preferences::setString("selectedKitchenPrinter", kitchen);
    }
};

}  // namespace autoprint
