/*
 * Builds the queries behind a register's ledger and turns their results into entities. The four
 * watch methods each describe a filtered query and hand it, with a reader from `registers`, to the
 * `watch` template, which subscribes and passes every new result to the caller as a complete list.
 * `hubRegisters` differs: it reads once, as a coroutine, and filters the result in memory. All of
 * them reach the database through `db()`, which settles on an instance at the first call when none
 * was given.
 */
#include "features/cajas/data/firebase_register_ledger_repo.h"

#include "features/cajas/domain/register_ledger.h"

namespace {

// A live query whose every result is read into entities by `read`.
template <typename T, typename Read>
cloud::ListenerRegistration watch(const cloud::Query& query, RegisterLedgerRepo::ListListener<T> onList,
                                  RegisterLedgerRepo::ErrorListener onError, Read read) {
    // Each callback is moved into its own handler, so the subscription holds what it needs after
    // this call returns. `read` gets all the documents of the result, not just the changed ones,
    // so a listener replaces its list instead of merging.
    return query.onSnapshot(
        [onList = std::move(onList), read](const cloud::QuerySnapshot& s) {
            // An empty callback is allowed: the result is then dropped, where calling an empty
            // std::function would throw.
            if (onList) onList(read(s.docs()));
        },
        [onError = std::move(onError)](const cloud::Exception&) {
            if (onError) onError();
        });
}

}  // namespace

FirebaseRegisterLedgerRepo::FirebaseRegisterLedgerRepo() = default;

// Keeps only the address, so the database must outlive this repository.
FirebaseRegisterLedgerRepo::FirebaseRegisterLedgerRepo(cloud::Firestore& db) : db_(&db) {}

cloud::Firestore& FirebaseRegisterLedgerRepo::db() {
    // Asking for the default instance here rather than in the constructor lets the repository be
    // built before the cloud app is ready.
    if (!db_) db_ = &cloud::Firestore::instance();
    return *db_;
}

cloud::ListenerRegistration FirebaseRegisterLedgerRepo::watchSessions(const std::string& registerId,
                                                                      ListListener<RegisterSession> onList,
                                                                      ErrorListener onError) {
    const auto query = db().collection("register-sessions").where("registerId", cloud::Op::Eq, registerId);
    return watch(query, std::move(onList), std::move(onError), registers::sessionsOf);
}

cloud::ListenerRegistration FirebaseRegisterLedgerRepo::watchMovements(const std::string& registerId,
                                                                       std::optional<cloud::Timestamp> since,
                                                                       ListListener<RegisterMovement> onList,
                                                                       ErrorListener onError) {
    auto query = db().collection("register-transactions").where("registerId", cloud::Op::Eq, registerId);
    // The bound is inclusive: with `since` at 09:00:00, a movement stamped exactly 09:00:00 is in
    // the list. Without `since` the query covers every movement of the register.
    if (since) query = query.where("timestamp", cloud::Op::Ge, *since);
    return watch(query, std::move(onList), std::move(onError), registers::movementsOf);
}

cloud::ListenerRegistration FirebaseRegisterLedgerRepo::watchSessionMovements(const std::string& registerId,
                                                                              const std::string& sessionId,
                                                                              ListListener<RegisterMovement> onList,
                                                                              ErrorListener onError) {
    // The session's id first: the store seeks on the first equality, and a session holds a handful of
    // movements where its register holds a year of them.
    const auto query = db().collection("register-transactions")
                           .where("sessionId", cloud::Op::Eq, sessionId)
                           .where("registerId", cloud::Op::Eq, registerId);
    return watch(query, std::move(onList), std::move(onError), registers::movementsOf);
}

cloud::ListenerRegistration FirebaseRegisterLedgerRepo::watchPendingTransfers(const std::string& registerId,
                                                                              ListListener<RegisterTransfer> onList,
                                                                              ErrorListener onError) {
    // Filters on the receiving side, so the register passed in is the destination. A transfer
    // whose status stops being "pending" no longer matches and is absent from the next list.
    const auto query = db().collection("register-transfers")
                           .where("destinationCajaId", cloud::Op::Eq, registerId)
                           .where("status", cloud::Op::Eq, "pending");
    return watch(query, std::move(onList), std::move(onError), registers::transfersOf);
}

// The ids are taken by value because a coroutine may resume after the caller's strings are gone. A
// failed read is not caught here and reaches whoever awaits the task.
QCoro::Task<std::vector<HubRegister>> FirebaseRegisterLedgerRepo::hubRegisters(std::string orgId,
                                                                               std::string exceptId) {
    const auto query =
        db().collection("registers").where("orgId", cloud::Op::Eq, orgId).where("isHub", cloud::Op::Eq, true);
    const cloud::QuerySnapshot snapshot = co_await query.get();
    std::vector<HubRegister> hubs;
    // The excluded register is dropped here, not in the query: with hubs A, B and C and `exceptId`
    // B, the result is A and C. An empty `exceptId` excludes nothing.
    for (const auto& d : snapshot.docs())
        if (d.id() != exceptId) hubs.push_back(HubRegister::fromJson(d.data(), d.id()));
    co_return hubs;
}
