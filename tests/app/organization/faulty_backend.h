/*
 * Forwards each store call to a real SQLite-backed store and puts switchable faults in front of
 * it. A fault set in failNextCommit or failQueries throws before the real store is reached, so a
 * failed call changes nothing there. Each document listener gets a shared Entry, held by its
 * callbacks, its registration and a queued error alike, and the entry's flags decide what is still
 * delivered. Query listeners pass straight through, so they are neither broken nor counted.
 */
#pragma once
// The real SQLite store behind a thin layer that can make a commit fail, break the live document
// listeners of a path the way a lost connection would, and count the live listeners and reads.

#include "cloud/document_backend.h"
#include "localcloud/store/document_store.h"

#include <QTimer>

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class FaultyBackend : public cloud::DocumentBackend {
public:
    explicit FaultyBackend(std::shared_ptr<localcloud::SqliteDocumentStore> real) : real_(std::move(real)) {}

    // Used up by the first commit() or runTransaction() that follows, so set it right before the
    // write that should fail.
    std::optional<std::string> failNextCommit;  // error code of the next commit
    // Stays in force until cleared and touches query() alone; get() and listenQuery() still work.
    std::optional<std::string> failQueries;     // error code of every query while set
    int reads = 0;                              // get() and query() calls

    std::optional<cloud::Map> get(const std::string& path) override {
        ++reads;
        return real_->get(path);
    }
    std::vector<cloud::DocumentSnapshot> query(const cloud::QuerySpec& querySpec) override {
        // Counted before the fault is checked, so failed queries add to the total too.
        ++reads;
        if (failQueries) throw cloud::Exception(*failQueries, "injected failure");
        return real_->query(querySpec);
    }
    void commit(const std::vector<cloud::DocumentWrite>& writes) override {
        if (auto code = std::exchange(failNextCommit, std::nullopt)) throw cloud::Exception(*code, "injected failure");
        real_->commit(writes);
    }
    void runTransaction(const std::function<std::vector<cloud::DocumentWrite>(cloud::TransactionReader&)>& body,
                        const cloud::TransactionOptions& options) override {
        if (auto code = std::exchange(failNextCommit, std::nullopt)) throw cloud::Exception(*code, "injected failure");
        real_->runTransaction(body, options);
    }
    cloud::ListenerRegistration listenDocument(const std::string& path, cloud::DocumentListener onNext,
                                               cloud::ErrorListener onError) override {
        auto entry = std::make_shared<Entry>();
        entry->path = path;
        entry->onError = std::move(onError);
        entry->inner = real_->listenDocument(
            path,
            [entry, onNext = std::move(onNext)](const cloud::DocumentSnapshot& s) {
                if (entry->alive && !entry->failed) onNext(s);
            },
            [entry](const cloud::Exception& e) {
                if (!entry->alive || entry->failed) return;
                entry->failed = true;
                if (entry->onError) entry->onError(e);
            });
        entries_.push_back(entry);
        return cloud::ListenerRegistration([entry] {
            // Cleared first, so an error still queued by breakListeners() is dropped once the
            // owner lets go.
            entry->alive = false;
            entry->inner.remove();
        });
    }
    cloud::ListenerRegistration listenQuery(const cloud::QuerySpec& querySpec, cloud::QueryListener onNext,
                                            cloud::ErrorListener onError) override {
        return real_->listenQuery(querySpec, std::move(onNext), std::move(onError));
    }

    // Breaks every live listener of `path`: one queued error each, then silence.
    void breakListeners(const std::string& path, const std::string& code = "unavailable") {
        for (auto& e : entries_) {
            if (!e->alive || e->failed || e->path != path) continue;
            e->failed = true;
            e->inner.remove();
            // Queued rather than called here: an onError that registers again appends to entries_,
            // which could invalidate this loop's iterators. It needs a running event loop, and the
            // captured entry keeps the callback alive until then.
            QTimer::singleShot(0, [e, code] {
                if (e->alive && e->onError) e->onError(cloud::Exception(code, "listener lost"));
            });
        }
    }

    // Live (registered, not broken) document listeners, by path.
    std::map<std::string, int> liveListeners() const {
        // Two live listeners on "a" and a broken one on "b" give {a: 2}; "b" is absent, not zero.
        std::map<std::string, int> out;
        for (const auto& e : entries_)
            if (e->alive && !e->failed) ++out[e->path];
        return out;
    }
    int liveListenerCount() const {
        int n = 0;
        for (const auto& [p, c] : liveListeners()) n += c;
        return n;
    }

private:
    struct Entry {
        std::string path;
        cloud::ErrorListener onError;
        cloud::ListenerRegistration inner;
        bool alive = true;
        bool failed = false;
    };
    std::shared_ptr<localcloud::SqliteDocumentStore> real_;
    // Entries stay here after removal or failure; only their flags change.
    std::vector<std::shared_ptr<Entry>> entries_;
};
