/*
 * Lists, creates and updates product requests. Creation runs in a transaction so that an id
 * already in use is refused, while an update changes the named fields of an existing document.
 * Each method turns a failure into an AppException with its own prefix.
 */
#include "features/catalog/data/firebase_product_request_repo.h"

#include "common/app_exception.h"

namespace {
constexpr const char* kCollection = "productRequests";
}

FirebaseProductRequestRepo::FirebaseProductRequestRepo() : db_(&cloud::Firestore::instance()) {}
FirebaseProductRequestRepo::FirebaseProductRequestRepo(cloud::Firestore& db) : db_(&db) {}

QCoro::Task<std::vector<ProductRequest>> FirebaseProductRequestRepo::fetchProductRequestsByBranchId(
    std::string branchId) {
    std::string cause;
    try {
        const auto query =
            db_->collection(kCollection).where("branchId", cloud::Op::Eq, branchId).orderBy("timestamp", true);
        const cloud::QuerySnapshot snap = co_await query.get();
        std::vector<ProductRequest> out;
        out.reserve(snap.size());
        // A request that fromJson rejects fails the whole list.
        for (const auto& doc : snap.docs()) out.push_back(ProductRequest::fromJson(doc.data()));
        co_return out;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error fetching product requests: " + cause);
}

QCoro::Task<ProductRequest> FirebaseProductRequestRepo::createProductRequest(ProductRequest request) {
    std::string cause;
    try {
        // Create-only: a second terminal that picked the same id cannot overwrite the first request.
        const cloud::DocumentReference ref = db_->collection(kCollection).doc(request.id);
        const cloud::Map data = request.toJson();
        // The database may run this function again when the document changes meanwhile, so it
        // holds copies of the reference and the data and has no effect outside the transaction.
        // The read must come before the write, as Firestore transactions require.
        std::function<cloud::Value(cloud::Transaction&)> create = [ref, data](cloud::Transaction& tx) -> cloud::Value {
            if (tx.get(ref).exists())
                throw cloud::Exception("already-exists", "Document already exists: " + ref.path());
            tx.set(ref, data);
            return {};
        };
        co_await db_->runTransaction(std::move(create));
        // Returns the request as it was passed in; it is not read back from the store.
        co_return request;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error creating product request: " + cause);
}

QCoro::Task<void> FirebaseProductRequestRepo::updateProductRequest(std::string requestId, cloud::Map fields) {
    std::string cause;
    try {
        // Keys not in the map stay as stored, and a missing document makes the update fail.
        co_await db_->collection(kCollection).doc(requestId).update(std::move(fields));
        co_return;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error updating product request: " + cause);
}
