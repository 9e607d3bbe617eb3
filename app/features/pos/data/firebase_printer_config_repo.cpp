/*
 * Reads and writes a branch's printers and category assignments, live for reading and as
 * coroutines for writing. The two path helpers fix where the documents live, so watchers and
 * writers work on the same collections. Writers return no data: the changed state reaches the
 * screen through the snapshots. Failures take two routes, since watchers hand them to the error
 * listener while writers log them and rethrow to whoever awaits.
 */
#include "features/pos/data/firebase_printer_config_repo.h"

#include "platform/log.h"

using corvane::log::console;

FirebasePrinterConfigRepo::FirebasePrinterConfigRepo() : FirebasePrinterConfigRepo(cloud::Firestore::instance()) {}

FirebasePrinterConfigRepo::FirebasePrinterConfigRepo(cloud::Firestore& db) : db_(&db) {}

cloud::CollectionReference FirebasePrinterConfigRepo::printers(const std::string& branchId) const {
    return db_->collection("branches").doc(branchId).collection("printers");
}

cloud::CollectionReference FirebasePrinterConfigRepo::categoryPrinters(const std::string& branchId) const {
    return db_->collection("branches").doc(branchId).collection("categoryPrinters");
}

cloud::ListenerRegistration FirebasePrinterConfigRepo::watchPrintersByBranch(const std::string& branchId,
                                                                             PrintersListener onList,
                                                                             ErrorListener onError) {
    // The filter matches stored values only: a document without isActive is left out here,
    // although Printer::fromJson would read it as active. Firestore's ordering likewise leaves out
    // documents that have no displayName.
    const cloud::Query query = printers(branchId).where("isActive", cloud::Op::Eq, true).orderBy("displayName");
    // Both listeners are copied into the callbacks, which use neither this object nor the
    // arguments, so snapshots can still arrive after this function has returned.
    return query.onSnapshot(
        [onList, onError](const cloud::QuerySnapshot& snapshot) {
            std::vector<Printer> list;
            list.reserve(snapshot.size());
            // One unreadable document discards the whole list instead of delivering a partial one.
            // The list listener is called after this block, so an exception of its own is not
            // reported as a reading error.
            try {
                for (const auto& doc : snapshot.docs()) list.push_back(Printer::fromJson(doc.data()));
            } catch (const std::exception& e) {
                if (onError) onError(e);
                return;
            }
            if (onList) onList(std::move(list));
        },
        [onError](const cloud::Exception& e) {
            if (onError) onError(e);
        });
}

cloud::ListenerRegistration FirebasePrinterConfigRepo::watchCategoryPrinters(const std::string& branchId,
                                                                             CategoryPrintersListener onMap,
                                                                             ErrorListener onError) {
    return categoryPrinters(branchId).onSnapshot(
        [onMap, onError](const cloud::QuerySnapshot& snapshot) {
            std::map<std::string, CategoryPrinterConfig> map;
            try {
                for (const auto& doc : snapshot.docs()) {
                    CategoryPrinterConfig c = CategoryPrinterConfig::fromJson(doc.data());
                    // Copied out before the next line moves c; passing c.categoryId beside
                    // std::move(c) could read the key after its text was moved away. Records
                    // without a categoryId share the empty key, and the last one stays.
                    const std::string key = c.categoryId;  // the record's own field, not the document id
                    map.insert_or_assign(key, std::move(c));
                }
            } catch (const std::exception& e) {
                if (onError) onError(e);
                return;
            }
            if (onMap) onMap(std::move(map));
        },
        [onError](const cloud::Exception& e) {
            if (onError) onError(e);
        });
}

// The printer is taken by value so that the coroutine owns it across the co_await; the final
// message still needs it then.
QCoro::Task<void> FirebasePrinterConfigRepo::createPrinter(Printer printer) {
    try {
        const cloud::DocumentReference ref = printers(printer.branchId).doc(printer.id);
        cloud::Map data = printer.toJson();
        // Replaces the whole document, so creating a printer under an existing id overwrites the
        // earlier one.
        co_await ref.set(std::move(data));
    } catch (const std::exception& e) {
        console(std::string("❌ Error creando impresora: ") + e.what());
        throw;
    }
    console("✅ Impresora creada: " + printer.displayName);
}

QCoro::Task<void> FirebasePrinterConfigRepo::deletePrinter(std::string printerId, std::string branchId) {
    // Addressed under the caller's branch only: never a search across every branch's printers.
    try {
        // Empty ids end quietly before a path is built from them, and so does a printer that is
        // not found below. Neither logs success, so that message means a removal was awaited.
        if (printerId.empty() || branchId.empty()) co_return;
        const cloud::DocumentReference ref = printers(branchId).doc(printerId);
        const cloud::DocumentSnapshot snap = co_await ref.get();
        if (!snap.exists()) co_return;
        co_await ref.remove();
    } catch (const std::exception& e) {
        console(std::string("❌ Error eliminando impresora: ") + e.what());
        throw;
    }
    console("✅ Impresora eliminada: " + printerId);
}

QCoro::Task<void> FirebasePrinterConfigRepo::setCategoryPrinter(CategoryPrinterConfig config) {
    try {
        // The category id is also the document id, so a branch holds one assignment per category
        // here and assigning again replaces it.
        const cloud::DocumentReference ref = categoryPrinters(config.branchId).doc(config.categoryId);
        cloud::Map data = config.toJson();
        co_await ref.set(std::move(data));
    } catch (const std::exception& e) {
        console(std::string("❌ Error asignando categoría a impresora: ") + e.what());
        throw;
    }
    console("✅ Categoría " + config.categoryId + " asignada a impresora " + config.printerDisplayName);
}

QCoro::Task<void> FirebasePrinterConfigRepo::deleteCategoryPrinter(std::string categoryId, std::string branchId) {
    try {
        // Removed without reading it first. Firestore accepts deleting a missing document, so
        // success is logged even when there was no assignment.
        const cloud::DocumentReference ref = categoryPrinters(branchId).doc(categoryId);
        co_await ref.remove();
    } catch (const std::exception& e) {
        console(std::string("❌ Error eliminando asignación de categoría: ") + e.what());
        throw;
    }
    console("✅ Asignación de categoría eliminada: " + categoryId);
}
