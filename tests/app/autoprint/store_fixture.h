#pragma once
// A document store file of its own for a test, with the default database pointing at it, a data folder
// of its own (preferences) and a recording spooler.

#include "cloud/firestore.h"
#include "features/pos/services/printer_config_service.h"
#include "localcloud/store/document_store.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace autoprint {

class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    std::shared_ptr<localcloud::SqliteDocumentStore> store;
    std::unique_ptr<cloud::Firestore> db;
    corvane::printing::RecordingRawPrinter spooler{{"Caja", "Cocina", "Barra", "Postres"}};
    std::unique_ptr<corvane::printing::ScopedRawPrinter> useSpooler;
    QByteArray oldDataDir;

    void SetUp() override {
        oldDataDir = qgetenv("CORVANE_DATA_DIR");
        qputenv("CORVANE_DATA_DIR", dir.path().toUtf8());
        // A fresh store file each time (a test may tear down and set up again for the cases of a table).
        for (const char* suffix : {"", "-wal", "-shm"}) QFile::remove(dir.filePath(QStringLiteral("store.sqlite") + suffix));
        localcloud::StoreOptions options;
        options.pollInterval = std::chrono::milliseconds(10);
        store = localcloud::openDocumentStore(dir.filePath("store.sqlite"), options);
        db = std::make_unique<cloud::Firestore>(store);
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
        if (oldDataDir.isEmpty()) qunsetenv("CORVANE_DATA_DIR");
        else qputenv("CORVANE_DATA_DIR", oldDataDir);
    }

    static void choosePrinters(const QString& sales, const QString& kitchen) {
        corvane::Preferences::setString("selectedSalesPrinter", sales);
        corvane::Preferences::setString("selectedKitchenPrinter", kitchen);
    }
};

}  // namespace autoprint
