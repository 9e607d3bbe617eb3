// Another terminal that holds the shared store's write lock for a while, as one in the middle of a long
// transaction would:
//
//   store_lock_peer <store file> <hold ms>
//
// Prints "locked" once it holds the lock, keeps it for <hold ms>, then commits "sync/peer" {held: true}.
#include "localcloud/store/document_store.h"

#include <QCoreApplication>

#include <chrono>
#include <cstdio>
#include <thread>

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 3) return 2;
    try {
        auto store = localcloud::openDocumentStore(QString::fromLocal8Bit(argv[1]));
        const auto hold = std::chrono::milliseconds(std::atoi(argv[2]));
        store->runTransaction(
            [&](cloud::TransactionReader&) {
                std::printf("locked\n");
                std::fflush(stdout);
                std::this_thread::sleep_for(hold);
                return std::vector<cloud::DocumentWrite>{
                    {cloud::DocumentWrite::Kind::Set, "sync/peer", cloud::Map{{"held", true}}}};
            },
            cloud::TransactionOptions{});
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
}
