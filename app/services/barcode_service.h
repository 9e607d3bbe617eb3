#pragma once
// The barcode scanner's two questions: is the scanner switched on at this terminal (the local preference
// "enableBarcodeScanner", off when missing), and which product of the organisation carries a scanned code
// as its SKU.
//
//   if (BarcodeService::scannerEnabledOrOff()) ...
//   std::optional<Product> p = co_await BarcodeService::findProductBySku(code, orgId);

#include "features/catalog/domain/entities/product.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <optional>
#include <string>

namespace cloud {
class Firestore;
}

class BarcodeService {
public:
    // Read on every call. Throws corvane::PreferencesError when the stored value is not a flag.
    static bool isScannerEnabled();
    // The same question for views: a stored value of the wrong kind is logged and counts as off.
    static bool scannerEnabledOrOff();
    // The first product of "products" whose "orgId" is orgId and whose "sku" is exactly code (untrimmed,
    // letter case significant). Empty code or organisation: none, nothing read. Never fails: a failure is
    // logged ("Error buscando producto por SKU: ") and gives none. Without a database, the default one.
    static QCoro::Task<std::optional<Product>> findProductBySku(std::string code, std::string orgId,
                                                                cloud::Firestore* db = nullptr);
};
