/*
 * Reads, watches and updates register documents, turning snapshots into `Caja` values.
 * `getCajaByCajaId`, `watchCaja` and `subtractCashFromCaja` share `cajaFromSnapshot`, while
 * `findCaja` does its own conversion because it treats absence as a normal answer. Failures take
 * different routes: the one-time read and the plain update rethrow with a prefix, the watch
 * reports text to its error listener, and the cash subtraction lets its exception through
 * unchanged. Taking cash out is the one write that depends on the stored value, so it runs in a
 * transaction.
 */
#include "features/cajas/data/firebase_register_repo.h"

#include "common/date_time.h"

#include <array>
#include <stdexcept>

namespace {
// Thrown for the repository's own refusals; its text is the sentence itself.
class CajaRepoError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
}  // namespace

FirebaseCajasRepo::FirebaseCajasRepo() : FirebaseCajasRepo(cloud::Firestore::instance()) {}

FirebaseCajasRepo::FirebaseCajasRepo(cloud::Firestore& db) : db_(&db), registers_(db.collection("registers")) {}

// Throws for a document that does not exist, and passes on whatever `Caja::fromJson` throws for a
// mistyped field.
Caja FirebaseCajasRepo::cajaFromSnapshot(const cloud::DocumentSnapshot& snapshot) {
    if (!snapshot.exists()) throw CajaRepoError("Register " + snapshot.id() + " has no valid data");
    cloud::Map data = snapshot.data();
    // Fills in the id on the local copy only; the stored document is not touched.
    if (data.get("id").isNull()) data.set("id", snapshot.id());
    return Caja::fromJson(data);
}

QCoro::Task<Caja> FirebaseCajasRepo::getCajaByCajaId(std::string cajaId) {
    try {
        const cloud::DocumentReference ref = registers_.doc(cajaId);
        const cloud::DocumentSnapshot snap = co_await ref.get();
        if (!snap.exists()) throw CajaRepoError("Caja not found");
        co_return cajaFromSnapshot(snap);
    } catch (const std::exception& e) {
        // The refusal thrown inside the try block passes through here too, so a missing register
        // reads "Error fetching caja: Caja not found". The original exception type is lost,
        // leaving callers only the text.
        throw std::runtime_error(std::string("Error fetching caja: ") + e.what());
    }
}

QCoro::Task<std::optional<Caja>> FirebaseCajasRepo::findCaja(std::string cajaId) {
    const cloud::DocumentReference ref = registers_.doc(cajaId);
    const cloud::DocumentSnapshot snap = co_await ref.get();
    // A document that exists without fields counts as absent as well, instead of yielding a
    // register made of defaults.
    if (!snap.exists() || snap.data().empty()) co_return std::nullopt;
    Caja caja = Caja::fromJson(snap.data());
    // Here the document id replaces any stored "id", the reverse of `cajaFromSnapshot`.
    caja.id = snap.id();
    co_return caja;
}

cloud::ListenerRegistration FirebaseCajasRepo::watchCaja(const std::string& cajaId, CajaListener onCaja,
                                                         CajaErrorListener onError) {
    return registers_.doc(cajaId).onSnapshot(
        [onCaja, onError](const cloud::DocumentSnapshot& snapshot) {
            if (!snapshot.exists()) return onError("Caja not found");
            std::optional<Caja> caja;
            try {
                caja = cajaFromSnapshot(snapshot);
            } catch (const std::exception& e) {
                // A document that cannot be read is reported to the listener, and the subscription
                // stays in place for later snapshots.
                return onError(e.what());
            }
            // Called outside the try block so that an exception from the listener itself is not
            // reported as a bad document.
            onCaja(*caja);
        },
        [onError](const cloud::Exception& e) { onError(e.what()); });
}

cloud::ListenerRegistration FirebaseCajasRepo::watchSessions(const std::string& cajaId, cloud::QueryListener onSnapshot,
                                                             cloud::ErrorListener onError) {
    return db_->collection("register-sessions")
        .where("registerId", cloud::Op::Eq, cajaId)
        .onSnapshot(std::move(onSnapshot), std::move(onError));
}

QCoro::Task<void> FirebaseCajasRepo::subtractCashFromCaja(CashBreakdown breakdown, std::string cajaId) {
    const cloud::DocumentReference ref = registers_.doc(cajaId);
    // Read and write in one transaction so that a sale recorded meanwhile by the functions is not lost.
    // Built before the co_await: GCC 12 mishandles temporaries of a co_await expression on exceptions.
    const std::function<cloud::Value(cloud::Transaction&)> subtract = [&](cloud::Transaction& tx) -> cloud::Value {
        // The read must go through `tx`: that ties the write to the version read, and the function
        // may run again if the document changes meanwhile. It therefore works only from what it
        // reads and has no effect besides the update.
        const cloud::DocumentSnapshot snap = tx.get(ref);
        if (!snap.exists()) throw CajaRepoError("Caja not found");
        const Caja caja = cajaFromSnapshot(snap);
        if (!caja.cashBreakdown) throw CajaRepoError("La caja no tiene desglose de efectivo");
        const CashBreakdown& held = *caja.cashBreakdown;
        // Checked before subtracting, so the refusal leaves the document as it was and no partial
        // change is taken out.
        if (!held.covers(breakdown))
            throw CajaRepoError("No hay suficiente efectivo en la caja para entregar el cambio");
        const CashBreakdown left = held.minus(breakdown);
        // The whole breakdown is written back, not a difference; that is sound only because it was
        // read in this same transaction.
        tx.update(ref, cloud::Map{{"cashBreakdown", left.toJson()},
                                  {"lastUpdated", corvane::toIsoString(corvane::DateTime::now())}});
        return cloud::Value();
    };
    // `subtract` captures `ref` and `breakdown` by reference; they live in the coroutine's frame,
    // which lasts until this await finishes.
    co_await db_->runTransaction(subtract);
}

QCoro::Task<void> FirebaseCajasRepo::updateCaja(std::string cajaId, cloud::Map data) {
    try {
        const cloud::DocumentReference ref = registers_.doc(cajaId);
        // Only the keys in `data` are changed, and the update fails if the document does not
        // exist.
        co_await ref.update(std::move(data));
    } catch (const std::exception& e) {
        throw std::runtime_error(std::string("Error updating caja: ") + e.what());
    }
}
