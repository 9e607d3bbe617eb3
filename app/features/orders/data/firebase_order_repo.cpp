#include "features/orders/data/firebase_order_repo.h"

#include "platform/clock.h"
#include "platform/log.h"

#include <QDateTime>

#include <stdexcept>

FirebaseOrderRepo::FirebaseOrderRepo() : FirebaseOrderRepo(cloud::Firestore::instance()) {}

FirebaseOrderRepo::FirebaseOrderRepo(cloud::Firestore& db) : db_(&db), orders_(db.collection("orders")) {}

cloud::ListenerRegistration FirebaseOrderRepo::watchOrdersByBranchId(const std::string& branchId, ListListener onList,
                                                                     ErrorListener onError) {
    // The day is fixed now: a list started today keeps showing today's orders after midnight.
    const QDate today = corvane::Clock::now().date();
    const QDateTime start(today, QTime(0, 0, 0, 0), Qt::LocalTime);
    const QDateTime end(today, QTime(23, 59, 59, 999), Qt::LocalTime);
    const cloud::Query query = orders_.where("branchId", cloud::Op::Eq, branchId)
                                   .where("timestamp", cloud::Op::Ge, cloud::Timestamp::fromDateTime(start))
                                   .where("timestamp", cloud::Op::Le, cloud::Timestamp::fromDateTime(end));
    // Each snapshot names what changed: only those orders are read again, the rest are kept as read.
    auto known = std::make_shared<KnownOrders>();
    return query.onSnapshot(
        [onList, onError, known](const cloud::QuerySnapshot& snapshot) {
            known->apply(snapshot);
            if (!known->unreadable.empty()) {
                // One unreadable order makes the whole snapshot an error.
                if (onError) onError(known->unreadable.begin()->second);
                return;
            }
            if (onList) onList(SharedOrders(known->inOrder));
        },
        [onError](const cloud::Exception& e) {
            if (onError) onError(e.what());
        });
}

void FirebaseOrderRepo::KnownOrders::apply(const cloud::QuerySnapshot& snapshot) {
    auto read = [this](const cloud::DocumentSnapshot& doc) -> SharedOrders::Shared {
        try {
            return std::make_shared<const SaleOrder>(SaleOrder::fromJson(doc.data()));
        } catch (const std::exception& e) {
            unreadable.emplace(doc.path(), e.what());
            return nullptr;
        }
    };
    for (const auto& change : snapshot.docChanges()) unreadable.erase(change.doc.path());
    if (cloud::followChanges(inOrder, snapshot, [&](const cloud::DocumentChange& c) { return read(c.doc); })) return;
    // The changes did not fit the orders kept: every order is read again.
    corvane::log::record("FirebaseOrderRepo", "an order list is read again whole", corvane::log::kWarning);
    inOrder.clear();
    unreadable.clear();
    for (const auto& doc : snapshot.docs()) inOrder.push_back(read(doc));
}

QCoro::Task<bool> FirebaseOrderRepo::claimOrderForPrinting(std::string orderId) {
    // Everything the transaction needs is built before the co_await: GCC 12 mishandles temporaries of a
    // co_await expression when an exception leaves it.
    std::function<cloud::Value(cloud::Transaction&)> claim;
    const cloud::TransactionOptions options = claimOptions;
    bool won = false;
    try {
        const cloud::DocumentReference ref = orders_.doc(orderId);
        claim = [ref](cloud::Transaction& tx) -> cloud::Value {
            const cloud::DocumentSnapshot snap = tx.get(ref);
            if (!snap.exists()) return false;
            const cloud::Value& printed = snap.get("printed");
            if (printed.isBool() && printed.asBool()) return false;
            tx.update(ref, cloud::Map{{"printed", true}});
            return true;
        };
        const cloud::Value result = co_await db_->runTransaction(claim, options);
        won = result.isBool() && result.asBool();
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Error claiming order for printing: ") + e.what());
    }
    co_return won;
}

QCoro::Task<void> FirebaseOrderRepo::updateOrder(SaleOrder order, std::vector<std::string> keys) {
    try {
        const cloud::DocumentReference ref = orders_.doc(order.id);
        const cloud::Map all = order.toJson();
        cloud::Map fields;
        for (const auto& key : keys)
            if (const cloud::Value* v = all.find(key)) fields.set(key, *v);
        if (fields.empty()) throw std::invalid_argument("no known key to write");
        co_await ref.update(std::move(fields));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Error updating order: ") + e.what());
    }
}

QCoro::Task<void> FirebaseOrderRepo::updateOrderStatus(std::string orderId, std::string status) {
    corvane::log::console("🔥 [FirebaseOrderRepo] updateOrderStatus orderId=" + orderId + " status=" + status);
    try {
        cloud::Map fields;  // built outside the co_await: GCC 12 mis-compiles braced literals there
        fields.set("status", status);
        const cloud::DocumentReference ref = orders_.doc(orderId);
        co_await ref.update(std::move(fields));
    } catch (const std::exception& e) {
        corvane::log::console("🚨 [FirebaseOrderRepo] Error updateOrderStatus orderId=" + orderId + ": " + e.what());
        throw std::runtime_error(std::string("Error updating order status: ") + e.what());
    }
    corvane::log::console("✅ [FirebaseOrderRepo] updateOrderStatus OK orderId=" + orderId);
}

QCoro::Task<cloud::Value> FirebaseOrderRepo::fetchOrderNumber(std::string orderId) {
    const cloud::DocumentReference ref = orders_.doc(orderId);
    const cloud::DocumentSnapshot doc = co_await ref.get();
    co_return doc.get("orderNumber");
}
