/*
 * Answers from the local preferences whether scanning is on, and looks up a scanned code with a
 * single query on the products collection. Both the view's question and the lookup turn standard
 * exceptions into a log line and a harmless answer, so callers need no handler of their own.
 */
#include "services/barcode_service.h"

#include "cloud/firestore.h"
#include "platform/log.h"
#include "platform/preferences.h"

bool BarcodeService::isScannerEnabled() {
    return corvane::Preferences::getBool(QStringLiteral("enableBarcodeScanner")).value_or(false);
}

bool BarcodeService::scannerEnabledOrOff() {
    try {
        return isScannerEnabled();
    } catch (const std::exception& e) {
        corvane::log::console(std::string("Preferencia enableBarcodeScanner inválida, escáner apagado: ") + e.what());
        return false;
    }
}

// The texts are taken by value so they outlive the suspension at the query; a database passed in
// must stay alive until the task completes.
QCoro::Task<std::optional<Product>> BarcodeService::findProductBySku(std::string code, std::string orgId,
                                                                     cloud::Firestore* db) {
    if (code.empty() || orgId.empty()) co_return std::nullopt;
    std::string failure;
    try {
        cloud::Firestore& store = db ? *db : cloud::Firestore::instance();
        const cloud::Query query = store.collection("products")
                                       .where("orgId", cloud::Op::Eq, orgId)
                                       .where("sku", cloud::Op::Eq, code)
                                       .limit(1);
        const cloud::QuerySnapshot snap = co_await query.get();
        if (snap.docs().empty()) co_return std::nullopt;
        // Converting inside the try makes an exception from a malformed product end as none, like
        // a failed query.
        co_return Product::fromJson(snap.docs().front().data());
    } catch (const std::exception& e) {
        failure = e.what();
    }
    corvane::log::console("Error buscando producto por SKU: " + failure);
    co_return std::nullopt;
}
