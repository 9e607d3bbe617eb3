#pragma once
// The local cloud's document store: one SQLite file holding every document, shared safely by all the
// terminal processes of a machine.
//
//   auto store = localcloud::openDocumentStore(dataDir + "/cloud.sqlite");   // throws cloud::Exception
//   cloud::Firestore db(store);              // the client the application uses
//   cloud::Firestore::setInstance(&db);
//
// Any number of processes (and any number of openDocumentStore calls in one process) may open the same
// file. Each sees the others' commits: live listeners re-run within a poll interval (50 ms) of a commit
// made elsewhere, and at once (queued on their event loop) for a commit made through this object.
// Transactions take the file's write lock (BEGIN IMMEDIATE), so of two processes running the same
// read-then-write transaction the second one reads what the first wrote.
//
// File layout (schema version 1):
//   documents(id, path UNIQUE, collection, grp, data, seq)   data: typed JSON (document_codec.h)
//   field_index(grp, field, kind, value, doc)                 one row per scalar field that queries filter
//                                                             on (field_index.cpp, indexedField); queries
//                                                             seek it instead of scanning a collection
//   changes(collection, seq), meta('seq')                    the change counter listeners poll
// Opening never repairs or replaces a file it cannot read: a damaged file fails with "data-loss".

#include "cloud/document_backend.h"

#include <QString>

#include <chrono>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace localcloud {

struct StoreOptions {
    // How long a write waits for another process holding the write lock before failing "unavailable".
    std::chrono::milliseconds busyTimeout{5000};
    // How often listeners look for commits of other processes.
    std::chrono::milliseconds pollInterval{50};
    // A cap on the file's size in bytes (0: none). Past it writes fail "resource-exhausted" and leave the
    // stored documents as they were, as on a full disk.
    std::int64_t maxFileSize = 0;
};

class SqliteDocumentStore;

// Opens (creating when missing) the store file. Throws cloud::Exception: "data-loss" for a file that is
// not a store or is damaged, "unavailable" when it cannot be opened or stays locked.
std::shared_ptr<SqliteDocumentStore> openDocumentStore(const QString& path, StoreOptions options = {});

class SqliteDocumentStore : public cloud::DocumentBackend, public std::enable_shared_from_this<SqliteDocumentStore> {
public:
    ~SqliteDocumentStore() override;

    std::optional<cloud::Map> get(const std::string& path) override;
    std::vector<cloud::DocumentSnapshot> query(const cloud::QuerySpec& querySpec) override;
    void commit(const std::vector<cloud::DocumentWrite>& writes) override;
    void runTransaction(const std::function<std::vector<cloud::DocumentWrite>(cloud::TransactionReader&)>& body,
                        const cloud::TransactionOptions& options) override;
    cloud::ListenerRegistration listenDocument(const std::string& path, cloud::DocumentListener onNext,
                                               cloud::ErrorListener onError) override;
    cloud::ListenerRegistration listenQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                            cloud::ErrorListener onError) override;

    // Writes many documents (replacing each) in one transaction, for seeding and imports.
    void bulkSet(const std::vector<std::pair<std::string, cloud::Map>>& documents);

    // Looks for commits of other processes now instead of at the next poll.
    void checkForChanges();

    // SQLite's plan for the statement that finds a query's candidates (the EXPLAIN QUERY PLAN rows, one
    // per line), for diagnostics and tests.
    std::string explainQueryPlan(const cloud::QuerySpec& querySpec);

    const std::string& filePath() const;

    struct Impl;

private:
    friend std::shared_ptr<SqliteDocumentStore> openDocumentStore(const QString&, StoreOptions);
    SqliteDocumentStore(const QString& path, StoreOptions options);
    std::unique_ptr<Impl> impl_;
};

}  // namespace localcloud
