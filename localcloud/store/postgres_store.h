#pragma once
// The document store on PostgreSQL, for an installation that outgrows one file: several server processes
// (`corvane-cloud serve --store postgresql://...`) share one database.
//
//   auto store = localcloud::openPostgresStore("postgresql://corvane@127.0.0.1:5432/corvane");
//   cloud::Firestore db(store);
//
// Same behaviour as the SQLite store (the conformance suite runs on both):
//   documents(path PRIMARY KEY, collection, grp, data, doc, seq)
//     data  the codec's typed JSON text, as written (key order kept)
//     doc   the same as JSONB, for the filters: equality on text fields and timestamp ranges are answered
//           by indexes (the day's orders of a branch never scan a collection); the rest of a query's
//           filters, its order and limit are applied here with the shared rules (cloud/document_rules.h)
// Writes and transactions run SERIALIZABLE and lock what they read (SELECT ... FOR UPDATE); a
// serialization failure is tried again within the caller's attempts. Every commit notifies the channel
// "corvane_changes" with the changed collections (LISTEN/NOTIFY), which is how the other processes'
// listeners learn of it.

#include "cloud/document_backend.h"

#include <chrono>
#include <memory>
#include <string>

namespace localcloud {

class PostgresDocumentStore;

// Connects and lays out the tables when missing. Throws cloud::Exception("unavailable") when the database
// cannot be reached.
std::shared_ptr<PostgresDocumentStore> openPostgresStore(const std::string& conninfo);

// Whether a store address names PostgreSQL ("postgresql://..." or "postgres://...").
bool isPostgresAddress(const std::string& address);

class PostgresDocumentStore : public cloud::DocumentBackend,
                              public std::enable_shared_from_this<PostgresDocumentStore> {
public:
    ~PostgresDocumentStore() override;

    std::optional<cloud::Map> get(const std::string& path) override;
    std::vector<cloud::DocumentSnapshot> query(const cloud::QuerySpec& querySpec) override;
    void commit(const std::vector<cloud::DocumentWrite>& writes) override;
    void runTransaction(const std::function<std::vector<cloud::DocumentWrite>(cloud::TransactionReader&)>& body,
                        const cloud::TransactionOptions& options) override;
    cloud::ListenerRegistration listenDocument(const std::string& path, cloud::DocumentListener onNext,
                                               cloud::ErrorListener onError) override;
    cloud::ListenerRegistration listenQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                            cloud::ErrorListener onError) override;

    // The SQL that selects a query's candidates (diagnostics and tests).
    std::string candidateSql(const cloud::QuerySpec& querySpec);
    // PostgreSQL's plan for it (EXPLAIN), one line per row.
    std::string explainQueryPlan(const cloud::QuerySpec& querySpec);

    struct Impl;

private:
    friend std::shared_ptr<PostgresDocumentStore> openPostgresStore(const std::string&);
    PostgresDocumentStore();
    std::shared_ptr<Impl> d_;
};

}  // namespace localcloud
