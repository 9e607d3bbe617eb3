#pragma once
// The store behind the document database client. cloud::Firestore turns the application's references,
// queries and transactions into calls on this interface; the local cloud's SQLite store implements it
// (localcloud::openDocumentStore). Paths reaching a backend have been checked by validatePath.
//
// Rules every backend keeps:
// - Failures are cloud::Exception with the platform's codes ("not-found", "invalid-argument", "aborted",
//   "deadline-exceeded", "unavailable", "resource-exhausted", "data-loss", "internal").
// - A commit applies all of its writes or none.
// - Listener callbacks run on the event loop of the thread that registered them, queued (never inside
//   the call that registered them nor inside a writer's call), until the registration is removed.

#include "cloud/firestore.h"
#include "cloud/value.h"

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace cloud {

// One write of a commit.
struct DocumentWrite {
    enum class Kind {
        Set,     // replace the document (create it when missing)
        Merge,   // deep-merge maps into the document (create it when missing)
        Update,  // set the given fields, dotted keys reach into maps; "not-found" when the document is missing
        Delete,  // remove the document (nothing happens when it is missing)
    };
    Kind kind = Kind::Set;
    std::string path;
    Map data;
};

// What a transaction body may read while the backend holds the store's write lock.
class TransactionReader {
public:
    virtual ~TransactionReader() = default;
    virtual std::optional<Map> get(const std::string& path) = 0;
};

class DocumentBackend {
public:
    virtual ~DocumentBackend() = default;

    // Whether calls may wait on the network (a served cloud): the database client then makes every call
    // off the caller's thread. The embedded store answers at once and is read in place.
    virtual bool waitsOnNetwork() const { return false; }

    // The document's fields, or nothing when it does not exist.
    virtual std::optional<Map> get(const std::string& path) = 0;

    // The documents matching the query, in the query's order.
    virtual std::vector<DocumentSnapshot> query(const QuerySpec& querySpec) = 0;

    // Applies the writes atomically.
    virtual void commit(const std::vector<DocumentWrite>& writes) = 0;

    // Runs `body` with the store locked for writing and commits the writes it returns. On contention the
    // lock is asked for again (up to options.maxAttempts), failing with "aborted" once the attempts are
    // used up and with "deadline-exceeded" once options.timeout has passed. A failure thrown by `body`
    // rolls back and reaches the caller unchanged.
    virtual void runTransaction(const std::function<std::vector<DocumentWrite>(TransactionReader&)>& body,
                                const TransactionOptions& options) = 0;

    // Live listeners: the first snapshot comes at once (queued), then one on every change of the result,
    // also when another process on the same store made it. After an error no further callback runs.
    virtual ListenerRegistration listenDocument(const std::string& path, DocumentListener onNext,
                                                ErrorListener onError) = 0;
    virtual ListenerRegistration listenQuery(const QuerySpec& querySpec, QueryListener onNext,
                                             ErrorListener onError) = 0;
};

}  // namespace cloud
