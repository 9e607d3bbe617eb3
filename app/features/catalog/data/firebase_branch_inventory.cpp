/*
 * Reads and writes the rows of the collection "branchInventory". Reads look rows up by the stored
 * fields "branchId" and "productId", while writes address a document by its id, so the two meet
 * only where id and fields agree. findBranchInventory checks that the row's stored id is the
 * document's own, and updatePrice relies on such an id. Most methods keep a failure's text in a
 * local string and throw their own exception after the try block; updateAvailability lets the
 * store's exception through as it is.
 */
#include "features/catalog/data/firebase_branch_inventory.h"

#include "common/app_exception.h"

FirebaseBranchInventoryRepo::FirebaseBranchInventoryRepo() : db_(&cloud::Firestore::instance()) {}
FirebaseBranchInventoryRepo::FirebaseBranchInventoryRepo(cloud::Firestore& db) : db_(&db) {}

// Built outside the coroutines: GCC 12 cannot lower brace-initialised maps inside a coroutine body.
static cloud::Map activeOnly(bool active) {
    // One field only, so an update with this map leaves the row's price and stock as stored.
    cloud::Map m;
    m.set("active", active);
    return m;
}

cloud::CollectionReference FirebaseBranchInventoryRepo::collection() const {
    return db_->collection("branchInventory");
}

// The id is taken by value because the coroutine may outlive the caller's string while it waits.
// One row that fromJson rejects fails the whole fetch; no partial list is returned.
QCoro::Task<std::vector<BranchInventory>> FirebaseBranchInventoryRepo::fetchBranchInventory(std::string branchId) {
    std::string cause;
    try {
        const cloud::QuerySnapshot snap = co_await collection().where("branchId", cloud::Op::Eq, branchId).get();
        std::vector<BranchInventory> rows;
        rows.reserve(snap.size());
        for (const auto& doc : snap.docs()) rows.push_back(BranchInventory::fromJson(doc.data()));
        co_return rows;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error fetching branch inventory: " + cause);
}

QCoro::Task<BranchInventory> FirebaseBranchInventoryRepo::fetchBranchInventoryById(std::string branchId,
                                                                                   std::string productId) {
    std::string cause;
    // Tells an empty result apart from a query or a row that failed; all of them end below the try
    // block with a text in cause.
    bool none = false;
    try {
        const cloud::QuerySnapshot snap = co_await collection()
                                              .where("branchId", cloud::Op::Eq, branchId)
                                              .where("productId", cloud::Op::Eq, productId)
                                              .get();
        if (!snap.empty()) co_return BranchInventory::fromJson(snap.docs().front().data());
        none = true;
        cause = AppException("Branch inventory not found").what();
    } catch (const std::exception& e) {
        cause = e.what();
    }
    const std::string message = "Error fetching branch inventory by ID: " + cause;
    // The message has the same prefix in both cases, so callers must tell an absent row from a
    // failure by the exception's type.
    if (none) throw BranchInventoryNotFound(message);
    throw AppException(message);
}

QCoro::Task<void> FirebaseBranchInventoryRepo::addBranchInventory(BranchInventory row) {
    std::string cause;
    try {
        const cloud::SetOptions merge{.merge = true};
        // A merging set creates the document if it is absent and otherwise overwrites only the
        // keys in the map. toJson leaves out absent optional fields, so a stored price survives a
        // row without one.
        co_await collection().doc(row.id).set(row.toJson(), merge);
        co_return;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error adding branch inventory: " + cause);
}

QCoro::Task<void> FirebaseBranchInventoryRepo::updateBranchInventory(BranchInventory row) {
    std::string cause;
    try {
        // Unlike the merging set in addBranchInventory, update fails when the document does not
        // exist.
        co_await collection().doc(row.id).update(row.toJson());
        co_return;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error updating branch inventory: " + cause);
}

QCoro::Task<void> FirebaseBranchInventoryRepo::updateAvailability(std::string branchId, std::string productId,
                                                                  bool active) {
    // Reaches only a row whose document id is built this way: branch "b1" and product "p9" update
    // "b1_p9".
    co_await collection().doc(branchId + "_" + productId).update(activeOnly(active));
}

// The time comes from the caller, so the stored "updatedAt" can match the one the caller keeps in
// its own copy.
static cloud::Map priceFields(double price, corvane::DateTime at) {
    cloud::Map m;
    m.set("price", price);
    m.set("updatedAt", at.toTimestamp());
    return m;
}

QCoro::Task<std::optional<BranchInventory>> FirebaseBranchInventoryRepo::findBranchInventory(std::string branchId,
                                                                                             std::string productId) {
    // Stays unset only when the query throws, which keeps a failed query apart from one that found
    // nothing.
    std::optional<cloud::QuerySnapshot> snap;
    std::string cause;
    try {
        snap = co_await collection()
                   .where("branchId", cloud::Op::Eq, branchId)
                   .where("productId", cloud::Op::Eq, productId)
                   .get();
    } catch (const std::exception& e) {
        cause = e.what();
    }
    if (!snap) throw AppException("Error fetching branch inventory by ID: " + cause);
    // An absent row is a normal answer here, whereas fetchBranchInventoryById throws for it.
    if (snap->empty()) co_return std::nullopt;
    const cloud::DocumentSnapshot& doc = snap->docs().front();
    std::optional<BranchInventory> row;
    // Parsing has its own try block so that a malformed row is reported as unusable and not as a
    // failure of the store.
    try {
        row = BranchInventory::fromJson(doc.data());
    } catch (const std::exception& e) {
        cause = e.what();
    }
    if (!row) throw UnusableBranchInventoryRow("Unreadable branch inventory row " + doc.id() + ": " + cause);
    // Writing by a stored id that is not the document's own would miss the row or change another one.
    if (row->id != doc.id())
        throw UnusableBranchInventoryRow("Branch inventory row " + doc.id() + " has the id \"" + row->id + "\"");
    co_return row;
}

// rowId must be the document's own id, as findBranchInventory has checked for the rows it returns.
QCoro::Task<void> FirebaseBranchInventoryRepo::updatePrice(std::string rowId, double price,
                                                           corvane::DateTime updatedAt) {
    std::string cause;
    try {
        const cloud::Map fields = priceFields(price, updatedAt);
        co_await collection().doc(rowId).update(fields);
        co_return;
    } catch (const cloud::Exception& e) {
        // No such document (removed meanwhile) or no valid path: the row is not usable; anything else
        // is a failure of the store.
        if (e.code() == "not-found" || e.code() == "invalid-argument")
            throw UnusableBranchInventoryRow("Error updating branch inventory: " + std::string(e.what()));
        // Other codes only leave their text here and end in the AppException below. The throw
        // above is not caught by the next handler, since handlers of one try block do not cover
        // each other.
        cause = e.what();
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error updating branch inventory: " + cause);
}
