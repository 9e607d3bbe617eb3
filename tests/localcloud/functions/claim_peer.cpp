// A second terminal for the print-claim test: watches the day's orders of a branch in a shared store file
// and tries to claim every order it sees, once. Prints "claimed <id>" or "lost <id>" per order and exits
// once it has tried `expected` orders (or after the time limit).
//
//   orders_claim_peer <store file> <branch id> <expected orders> <time limit ms>
#include "cloud/firestore.h"
#include "features/orders/data/firebase_order_repo.h"
#include "localcloud/store/document_store.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <set>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 5) return 2;
    const QString file = QString::fromLocal8Bit(argv[1]);
    const std::string branch = argv[2];
    const int expected = std::atoi(argv[3]);
    const int limitMs = std::atoi(argv[4]);

    localcloud::StoreOptions options;
    options.pollInterval = std::chrono::milliseconds(10);
    auto store = localcloud::openDocumentStore(file, options);
    cloud::Firestore db(store);
    FirebaseOrderRepo repo(db);

    std::set<std::string> tried;
    int finished = 0;
    auto claim = [&](std::string id) -> QCoro::Task<void> {
        bool won = false;
        try {
            won = co_await repo.claimOrderForPrinting(id);
            std::printf("%s %s\n", won ? "claimed" : "lost", id.c_str());
        } catch (const std::exception& e) {
            std::printf("error %s %s\n", id.c_str(), e.what());
        }
        std::fflush(stdout);
        if (++finished >= expected) QCoreApplication::exit(0);
    };
    auto registration = repo.watchOrdersByBranchId(
        branch,
        [&](const SharedOrders& orders) {
            for (const auto& o : orders)
                if (tried.insert(o.id).second) claim(o.id);
        },
        [](const std::string& error) { std::printf("listerror %s\n", error.c_str()); });
    std::printf("ready\n");
    std::fflush(stdout);
    QTimer::singleShot(limitMs, [] { QCoreApplication::exit(3); });
    return app.exec();
}
