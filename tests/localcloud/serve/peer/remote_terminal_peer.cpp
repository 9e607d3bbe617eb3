// A terminal for the served-cloud tests, in a process of its own: signs in to the served cloud, watches the
// day's orders of a branch and tries to claim every order it sees for printing, once. Prints "ready" after
// its first list, then "claimed <id>" or "lost <id>" per order, and exits once it has tried `expected`
// orders (3 after the time limit).
//
//   remote_terminal_peer <servers> <e-mail> <password> <branch> <expected orders> <time limit ms> <session file>
#include "cloud/firestore.h"
#include "features/orders/data/firebase_order_repo.h"
#include "localcloud/client/remote_cloud.h"

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QTimer>

#include <cstdio>
#include <memory>
#include <set>

namespace {

QCoro::Task<void> run(QStringList servers, QString email, QString password, std::string branch, int expected,
                      QString session) {
    localcloud::RemoteCloudOptions o;
    o.servers = servers;
    o.sessionFile = session;
    o.installInstances = false;
    std::unique_ptr<localcloud::RemoteCloud> cloud;
    try {
        cloud = co_await localcloud::RemoteCloud::connect(o);
        co_await cloud->auth().signInWithEmailAndPassword(email, password);
    } catch (const std::exception& e) {
        std::printf("error connect %s\n", e.what());
        std::fflush(stdout);
        QCoreApplication::exit(4);
        co_return;
    }
    auto* repo = new FirebaseOrderRepo(cloud->firestore());
    auto* tried = new std::set<std::string>();
    auto* finished = new int(0);
    auto* ready = new bool(false);
    auto claim = [repo, finished, expected](std::string id) -> QCoro::Task<void> {
        try {
            const bool won = co_await repo->claimOrderForPrinting(id);
            std::printf("%s %s\n", won ? "claimed" : "lost", id.c_str());
        } catch (const std::exception& e) {
            std::printf("error %s %s\n", id.c_str(), e.what());
        }
        std::fflush(stdout);
        if (++*finished >= expected) QCoreApplication::exit(0);
    };
    auto* registration = new cloud::ListenerRegistration(repo->watchOrdersByBranchId(
        branch,
        [=](const SharedOrders& orders) {
            if (!*ready) {
                *ready = true;
                std::printf("ready\n");
                std::fflush(stdout);
            }
            for (const auto& order : orders)
                if (tried->insert(order.id).second) claim(order.id);
        },
        [](const std::string& error) {
            std::printf("listerror %s\n", error.c_str());
            std::fflush(stdout);
        }));
    (void)registration;
    cloud.release();  // lives until the process ends
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    if (argc < 8) return 2;
    const QStringList servers = localcloud::ServerList::split(QString::fromLocal8Bit(argv[1]));
    QTimer::singleShot(std::atoi(argv[6]), [] { QCoreApplication::exit(3); });
    run(servers, QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]), argv[4], std::atoi(argv[5]),
        QString::fromLocal8Bit(argv[7]));
    return app.exec();
}
