/*
 * Looks up the stock of one product in one warehouse by a document id built from both. Each step
 * is logged to the console. No failure of the read or the parsing is thrown on: it is logged and
 * gives the same empty result as a missing document, so only the log tells them apart.
 */
#include "features/catalog/data/firebase_warehouse_stock_repo.h"

#include "platform/log.h"

FirebaseWarehouseStockRepo::FirebaseWarehouseStockRepo() : db_(&cloud::Firestore::instance()) {}
FirebaseWarehouseStockRepo::FirebaseWarehouseStockRepo(cloud::Firestore& db) : db_(&db) {}

cloud::CollectionReference FirebaseWarehouseStockRepo::warehouseStockCollection() const {
    return db_->collection("warehouse-stock");
}

QCoro::Task<std::optional<WarehouseStock>> FirebaseWarehouseStockRepo::fetchStockByWarehouseAndProduct(
    std::string productId, std::string warehouseId) {
    // The warehouse comes first in the id although the product is the first parameter: product
    // "p2" in warehouse "w1" is "w1_p2".
    const std::string docId = warehouseId + "_" + productId;
    corvane::log::console("📦 [WarehouseStock] Consultando stock docId=" + docId + " (warehouse=" + warehouseId +
                          ", product=" + productId + ")");
    std::string failure;
    try {
        const cloud::DocumentSnapshot doc = co_await warehouseStockCollection().doc(docId).get();
        if (!doc.exists()) {
            corvane::log::console("⚠️ [WarehouseStock] No encontrado docId=" + docId);
            co_return std::nullopt;
        }
        WarehouseStock stock = WarehouseStock::fromJson(doc.data());
        // Used for the log line only. Absent parts count as 0: unrestricted 10, blocked 2 and no
        // quality inspection give 12.
        const double total = stock.unrestricted + stock.blocked.value_or(0) + stock.qualityInspection.value_or(0);
        corvane::log::console("✅ [WarehouseStock] Stock encontrado docId=" + docId + " unrestricted=" +
                              cloud::formatDouble(stock.unrestricted) + " total=" + cloud::formatDouble(total));
        co_return stock;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    corvane::log::console("🚨 [WarehouseStock] Error consultando stock: " + failure);
    co_return std::nullopt;
}
