// A terminal that only prints automatically, for the exactly-once test: the automatic printing of the
// terminal shell over a shared store file, with a recording spooler ("Caja" for receipts, "Cocina" for
// kitchen tickets). Prints "ready", then one line per finished document, "doc <printer> <table>", where
// <table> is the order's "Mesa <n>" text; exits when a line "quit" arrives on its input.
//
//   autoprint_peer <store file> <branch id> <data folder>
#include "cloud/firestore.h"
#include "features/orders/data/firebase_order_repo.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/pos/data/firebase_printer_config_repo.h"
#include "features/pos/presentation/cubits/printer_config_cubit.h"
#include "features/pos/services/auto_printing.h"
#include "localcloud/store/document_store.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) return 2;
    qputenv("CORVANE_DATA_DIR", argv[3]);
    corvane::Preferences::setString("selectedSalesPrinter", "Caja");
    corvane::Preferences::setString("selectedKitchenPrinter", "Cocina");

    localcloud::StoreOptions options;
    options.pollInterval = std::chrono::milliseconds(10);
    auto store = localcloud::openDocumentStore(QString::fromLocal8Bit(argv[1]), options);
    cloud::Firestore db(store);
    cloud::Firestore::setInstance(&db);

    corvane::printing::RecordingRawPrinter spooler({"Caja", "Cocina"});
    corvane::printing::ScopedRawPrinter useSpooler(spooler);

    FirebaseOrderRepo orderRepo(db);
    FirebasePrinterConfigRepo configRepo(db);
    OrderCubit orders(orderRepo);
    PrinterConfigCubit config(configRepo);
    QObject page;
    PosAutoPrinting::Sources sources;
    sources.orders = &orders;
    sources.printerConfig = &config;
    sources.context = [branch = std::string(argv[2])] {
        TerminalContext c;
        AppUser user;
        user.name = "Peer";
        user.branchId = branch;
        c.user = user;
        return c;
    };
    auto* printing = new PosAutoPrinting(std::move(sources), &page);
    printing->start(argv[2]);

    // Reports each finished document once.
    std::size_t reported = 0;
    const QRegularExpression table("Mesa \\d+");
    QTimer report;
    QObject::connect(&report, &QTimer::timeout, [&] {
        const auto docs = spooler.documents();
        for (; reported < docs.size(); ++reported) {
            if (!docs[reported].finished) break;
            const auto m = table.match(QString::fromLatin1(docs[reported].data));
            std::printf("doc %s %s\n", qPrintable(docs[reported].printer),
                        m.hasMatch() ? qPrintable(m.captured()) : "?");
        }
        std::fflush(stdout);
    });
    report.start(20);

    QSocketNotifier input(0, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        std::string line;
        if (!std::getline(std::cin, line) || line == "quit") {
            report.stop();
            emit report.timeout({});  // the last documents
            QCoreApplication::exit(0);
        }
    });
    std::printf("ready\n");
    std::fflush(stdout);
    return app.exec();
}
