/*
 * Reads products from the collection "products", either an organisation's active catalogue or one
 * product by id. The list trusts the stored "id" field, while the single lookup accepts a document
 * id or a stored id and fills in a missing one. Failures of the store and of parsing both become
 * an AppException.
 */
#include "features/catalog/data/firebase_catalog_repo.h"

#include "common/app_exception.h"

// Built outside the coroutines: GCC 12 cannot lower brace-initialised lists inside a coroutine body.
static cloud::List catalogueTypes() {
    return cloud::List{cloud::Value("Producto"), cloud::Value("Paquete"), cloud::Value("Servicio")};
}

FirebaseCatalogRepo::FirebaseCatalogRepo() : db_(&cloud::Firestore::instance()) {}
FirebaseCatalogRepo::FirebaseCatalogRepo(cloud::Firestore& db) : db_(&db) {}

QCoro::Task<std::vector<Product>> FirebaseCatalogRepo::fetchProductsByOrgId(std::string orgId) {
    std::string cause;
    try {
        const cloud::QuerySnapshot snap = co_await db_->collection("products")
                                              .where("orgId", cloud::Op::Eq, orgId)
                                              .whereIn("type", catalogueTypes())
                                              .get();
        std::vector<Product> products;
        products.reserve(snap.size());
        for (const auto& doc : snap.docs()) {
            // The stored "id" field is the product's id; the document's own id is not used here.
            Product p = Product::fromJson(doc.data());
            // Filtered after parsing because a product without the "active" field counts as
            // active; a query on that field would leave such documents out.
            if (p.active) products.push_back(std::move(p));
        }
        co_return products;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error fetching products: " + cause);
}

static Product readWithDocumentId(const cloud::DocumentSnapshot& doc) {
    cloud::Map data = doc.data();
    // A stored id wins; only a missing or null one is replaced, so document "x7" without an "id"
    // reads as product "x7".
    if (data.get("id").isNull()) data.set("id", doc.id());
    return Product::fromJson(data);
}

QCoro::Task<std::optional<Product>> FirebaseCatalogRepo::fetchProductById(std::string productId) {
    std::string cause;
    try {
        auto products = db_->collection("products");
        const cloud::DocumentSnapshot doc = co_await products.doc(productId).get();
        // The direct read comes first; the query on the field "id" runs only for products stored
        // under another document id. Neither path checks active, so an inactive product is
        // returned too.
        if (doc.exists()) co_return readWithDocumentId(doc);
        const cloud::QuerySnapshot snap = co_await products.where("id", cloud::Op::Eq, productId).limit(1).get();
        if (snap.empty()) co_return std::nullopt;
        co_return readWithDocumentId(snap.docs().front());
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error fetching product " + productId + ": " + cause);
}
