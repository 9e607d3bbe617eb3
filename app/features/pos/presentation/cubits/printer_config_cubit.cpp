/*
 * Combines two live streams of a branch, its printers and its category routing, into one published
 * state. An event from either stream replaces that stream's cached half and publishes both halves
 * together, so news from one keeps what the other last sent. Writes go to the repository, and
 * their result is expected back through the streams; the write methods publish a state themselves
 * only to show or leave "uploading", or on failure. Stream callbacks and coroutines hold a
 * QPointer, because the cubit can be destroyed while they wait.
 */
#include "features/pos/presentation/cubits/printer_config_cubit.h"

#include "cloud/value.h"
#include "common/date_time.h"
#include "platform/log.h"

#include <QPointer>

namespace {

constexpr const char* kRecordName = "PrinterConfigCubit";

// Both spellings of the code count as a refusal. An exception of another type makes the cast null
// and gives false.
bool isPermissionDenied(const std::exception& error) {
    const auto* db = dynamic_cast<const cloud::Exception*>(&error);
    return db && (db->code() == "permission-denied" || db->code() == "PERMISSION_DENIED");
}

// Goes by the dynamic type, so a subclass is reported under its base's name. The result is used
// only in the log text.
std::string typeName(const std::exception& error) {
    if (dynamic_cast<const cloud::Exception*>(&error)) return "FirebaseException";
    if (dynamic_cast<const cloud::TypeError*>(&error)) return "TypeError";
    if (dynamic_cast<const corvane::FormatError*>(&error)) return "FormatException";
    return "Exception";
}

}  // namespace

PrinterConfigCubit::PrinterConfigCubit(PrinterConfigRepo& repo, QObject* parent)
    : Cubit(PrinterConfigInitial{}, parent), repo_(repo) {}

PrinterConfigCubit::~PrinterConfigCubit() {
    printersSub_.remove();
    categoriesSub_.remove();
}

// The old registrations go first, so that two sets of callbacks do not write the same cached
// halves.
void PrinterConfigCubit::watchPrinterConfig(const std::string& branchId) {
    printersSub_.remove();
    categoriesSub_.remove();
    // A restart from a loaded state keeps that state published until the new streams answer,
    // instead of going back to loading.
    if (!is<PrinterConfigLoaded>()) publish(PrinterConfigLoading{});
    QPointer<PrinterConfigCubit> self(this);
    // Whichever stream answers first already publishes a loaded state; on a first watch the other
    // half is then still empty.
    printersSub_ = repo_.watchPrintersByBranch(
        branchId,
        [self](std::vector<Printer> printers) {
            if (!self) return;
            self->printers_ = std::move(printers);
            self->publishLoaded();
        },
        [self](const std::exception& e) {
            if (self) self->onStreamError("impresoras", e);
        });
    categoriesSub_ = repo_.watchCategoryPrinters(
        branchId,
        [self](std::map<std::string, CategoryPrinterConfig> map) {
            if (!self) return;
            self->categoryPrinters_ = std::move(map);
            self->publishLoaded();
        },
        [self](const std::exception& e) {
            if (self) self->onStreamError("configuraciones de categoría", e);
        });
}

void PrinterConfigCubit::publishLoaded() { publish(PrinterConfigLoaded{printers_, categoryPrinters_}); }

void PrinterConfigCubit::onStreamError(const std::string& label, const std::exception& error) {
    if (isPermissionDenied(error)) {
        corvane::log::record(kRecordName,
                             "⚠️  [PrinterConfigCubit] Permiso denegado en stream \"" + label +
                                 "\".\n"
                                 "   Verifica las reglas de seguridad de Firestore para:\n"
                                 "     branches/{branchId}/printers\n"
                                 "     branches/{branchId}/categoryPrinters\n"
                                 "   El módulo de impresoras quedará deshabilitado hasta que se corrijan.",
                             corvane::log::kWarning, error.what());
        // Publishes the cached halves as they are: refused before its first event, a stream
        // contributes an empty list or map.
        publishLoaded();
        return;
    }
    corvane::log::record(kRecordName,
                         "🚨 [PrinterConfigCubit] Error en stream \"" + label +
                             "\"\n"
                             "   Tipo    : " +
                             typeName(error) + "\n   Detalle : " + error.what(),
                         corvane::log::kError, error.what());
    publish(PrinterConfigError{});
}

QCoro::Task<void> PrinterConfigCubit::createPrinter(Printer printer) {
    QPointer<PrinterConfigCubit> self(this);
    publish(PrinterConfigUploading{});
    bool failed = false;
    try {
        co_await repo_.createPrinter(std::move(printer));
    } catch (const std::exception&) {
        failed = true;
    }
    // Must come before publish() or is<>(), which use this object: after the co_await it may be
    // gone.
    if (!self) co_return;
    // Success: the live list brings the next loaded state; still, the state never stays "uploading" when
    // the stream has nothing new to say (a write that changed nothing the query shows).
    if (failed)
        publish(PrinterConfigError{});
    else if (is<PrinterConfigUploading>())
        publishLoaded();
}

// The ids are taken by value because a coroutine outlives the caller's full expression; references
// could dangle once it suspends.
QCoro::Task<void> PrinterConfigCubit::deletePrinter(std::string printerId, std::string branchId) {
    QPointer<PrinterConfigCubit> self(this);
    publish(PrinterConfigUploading{});
    bool failed = false;
    try {
        co_await repo_.deletePrinter(std::move(printerId), std::move(branchId));
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) co_return;
    // If a stream event arrived during the wait, the state is no longer "uploading" and is left as
    // that event set it.
    if (failed)
        publish(PrinterConfigError{});
    else if (is<PrinterConfigUploading>())
        publishLoaded();
}

// Has no "uploading" state, and success publishes nothing: the new routing shows when the category
// stream reports it.
QCoro::Task<void> PrinterConfigCubit::setCategoryPrinter(CategoryPrinterConfig config) {
    QPointer<PrinterConfigCubit> self(this);
    try {
        co_await repo_.setCategoryPrinter(std::move(config));
    } catch (const std::exception&) {
        if (self) publish(PrinterConfigError{});
    }
}

QCoro::Task<void> PrinterConfigCubit::deleteCategoryPrinter(std::string categoryId, std::string branchId) {
    QPointer<PrinterConfigCubit> self(this);
    try {
        co_await repo_.deleteCategoryPrinter(std::move(categoryId), std::move(branchId));
    } catch (const std::exception&) {
        if (self) publish(PrinterConfigError{});
    }
}

// The streams are cut before the base closes, so that no late event publishes into a closed cubit.
// The destructor removes them again, so remove() has to accept repeated calls.
void PrinterConfigCubit::close() {
    printersSub_.remove();
    categoriesSub_.remove();
    Cubit::close();
}
