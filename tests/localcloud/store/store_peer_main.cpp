// A second process on a shared store file, driven by the store tests:
//   corvane_store_peer <file> increment <docPath> <count>   count transactions, each adding 1 to "n"
//   corvane_store_peer <file> claim <docPath>               sets "printed" when unset; prints "won" or "lost"
//   corvane_store_peer <file> set <docPath> <key> <int>     one plain write
// Every command first waits until the document "sync/go" exists, so that peers start together.
#include "cloud/firestore.h"
#include "localcloud/store/document_store.h"

#include <QCoreApplication>
#include <QThread>

#include <cstdio>
#include <string>

namespace {

void waitForGo(cloud::Firestore& db) {
    for (int i = 0; i < 2000; ++i) {
        if (QCoro::waitFor(db.doc("sync/go").get()).exists()) return;
        QThread::msleep(5);
    }
    std::fprintf(stderr, "no go signal\n");
    std::exit(3);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <file> <command> <docPath> ...\n", argv[0]);
        return 2;
    }
    try {
        cloud::Firestore db(localcloud::openDocumentStore(QString::fromUtf8(argv[1])));
        const std::string command = argv[2];
        const auto ref = db.doc(argv[3]);
        waitForGo(db);
        cloud::TransactionOptions options;
        options.maxAttempts = 50;
        options.attemptWait = std::chrono::milliseconds(20);
        if (command == "increment" && argc == 5) {
            const int count = std::stoi(argv[4]);
            for (int i = 0; i < count; ++i) {
                QCoro::waitFor(db.runTransaction(
                    [&](cloud::Transaction& tx) {
                        const auto snap = tx.get(ref);
                        tx.set(ref, cloud::Map{{"n", snap.get("n").intOr(0) + 1}}, {true});
                        return cloud::Value();
                    },
                    options));
            }
            return 0;
        }
        if (command == "claim") {
            const auto won = QCoro::waitFor(db.runTransaction(
                [&](cloud::Transaction& tx) {
                    const auto snap = tx.get(ref);
                    if (!snap.exists() || snap.get("printed") == cloud::Value(true)) return cloud::Value(false);
                    tx.update(ref, cloud::Map{{"printed", true}});
                    return cloud::Value(true);
                },
                options));
            std::printf("%s\n", won.asBool() ? "won" : "lost");
            return 0;
        }
        if (command == "set" && argc == 6) {
            QCoro::waitFor(db.doc(argv[3]).set(cloud::Map{{argv[4], std::stoll(argv[5])}}, {true}));
            return 0;
        }
        std::fprintf(stderr, "unknown command\n");
        return 2;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
