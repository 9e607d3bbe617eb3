/*
 * Delivers live lists of a branch's orders for the current day and makes small writes to single
 * orders. Each watch owns a KnownOrders, which turns a snapshot's changes into edits of the list
 * it already holds, so untouched orders stay the same shared objects from one list to the next.
 * Printing is claimed in a transaction so that one caller wins, and the updates write chosen
 * fields and leave the rest of the document alone.
 */
#include "features/orders/data/firebase_order_repo.h"

#include "platform/clock.h"
#include "platform/log.h"

#include <QDateTime>

#include <algorithm>
#include <functional>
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
            // A null entry is in the list only while unreadable names its order, so this test also
            // keeps nulls from onList, where SharedOrders would dereference them. The edits are
            // already applied, so a list is delivered again at the next snapshot after the last
            // bad order is corrected or leaves.
            if (!known->unreadable.empty()) {
                // One unreadable order makes the whole snapshot an error.
                if (onError) onError(known->unreadable.begin()->second);
                return;
            }
            if (onList) onList(known->list());
        },
        [onError](const cloud::Exception& e) {
            if (onError) onError(e.what());
        });
}

// With A changed and moved last in [A, B, C] (old 0, new 2), the first loop leaves [B, C] and
// inserting at 2 gives [B, C, A]. On false the list may be half edited, so the caller must discard
// it.
bool FirebaseOrderRepo::KnownOrders::Edits::applyTo(Items& items) const {
    for (int i : leaving) {
        if (static_cast<std::size_t>(i) >= items.size()) return false;
        items.erase(items.begin() + i);
    }
    for (const auto& [i, order] : coming) {
        if (static_cast<std::size_t>(i) > items.size()) return false;
        items.insert(items.begin() + i, order);
    }
    return true;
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
    // The snapshot's changes as edits of the list in the previous snapshot's order (see cloud::followChanges).
    Edits edits;
    for (const auto& change : snapshot.docChanges()) {
        // The old reason goes first: a corrected or removed order must stop blocking the list, and
        // emplace would not overwrite a reason already there.
        unreadable.erase(change.doc.path());
        if (change.oldIndex >= 0) edits.leaving.push_back(change.oldIndex);
        if (change.newIndex >= 0) edits.coming.emplace_back(change.newIndex, read(change.doc));
    }
    // Each erase shifts what follows it: taking out 0 and then 2 of three orders would find only
    // two left and fail. Insertions run the other way, so each index is already the final place.
    std::sort(edits.leaving.begin(), edits.leaving.end(), std::greater<>());
    std::stable_sort(edits.coming.begin(), edits.coming.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });

    // The list handed out before the current one, when nobody holds it any more, else a copy of the current.
    std::shared_ptr<Items> next;
    // The spare is one snapshot older than current, and replaying behind_ makes it equal to
    // current before the new edits go in. A use count of 1 means that no SharedOrders still reads
    // it, which is what permits changing it in place.
    if (spare && spare.use_count() == 1 && (!spareBehind_ || behind_.applyTo(*spare)))
        next = std::move(spare);
    else
        next = std::make_shared<Items>(*current);
    spare.reset();
    // The size check catches edits whose indexes all fit but which still leave the list out of
    // step with the snapshot.
    if (edits.applyTo(*next) && next->size() == snapshot.size()) {
        spare = std::move(current);
        current = std::move(next);
        behind_ = std::move(edits);
        spareBehind_ = true;
        return;
    }
    // The changes did not fit the orders kept: every order is read again.
    corvane::log::record("FirebaseOrderRepo", "an order list is read again whole", corvane::log::kWarning);
    unreadable.clear();
    current = std::make_shared<Items>();
    for (const auto& doc : snapshot.docs()) current->push_back(read(doc));
    spare.reset();
    spareBehind_ = false;
}

QCoro::Task<bool> FirebaseOrderRepo::claimOrderForPrinting(std::string orderId) {
    // Everything the transaction needs is built before the co_await: GCC 12 mishandles temporaries of a
    // co_await expression when an exception leaves it.
    std::function<cloud::Value(cloud::Transaction&)> claim;
    const cloud::TransactionOptions options = claimOptions;
    bool won = false;
    try {
        const cloud::DocumentReference ref = orders_.doc(orderId);
        // The transaction may run this again when another client changes the order meanwhile, so
        // it touches nothing outside tx. Two terminals can both read false, but the loser's rerun
        // sees true and returns false. A missing order is not claimed; a printed value that is not
        // a boolean counts as not printed.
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

// Asked for status and orderNumber, this writes only status, since toJson has no orderNumber. If
// no key is left, the call fails before anything is sent.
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

// The stored value is returned undecoded, and a failed read reaches the caller with its own
// exception, not wrapped as in the methods above.
QCoro::Task<cloud::Value> FirebaseOrderRepo::fetchOrderNumber(std::string orderId) {
    const cloud::DocumentReference ref = orders_.doc(orderId);
    const cloud::DocumentSnapshot doc = co_await ref.get();
    co_return doc.get("orderNumber");
}
