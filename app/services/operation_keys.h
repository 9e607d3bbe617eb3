#pragma once
// The idempotency keys of operations whose outcome is not known. When no answer came for an operation
// before its deadline, the cashier is told it may or may not have been recorded; started again with the
// same request, it gets the key it had, so the function recognises it and answers with what it recorded
// instead of recording it twice. Any other start gets a fresh key: an operation that was answered, or one
// still waiting for its answer, is not joined by a new start of the same request. A key waits for its
// retry a while only (kKeptFor): the same request much later is a new operation.
//
//   const std::string key = keys.take(requestText);       // the kept key, else a fresh one
//   ... post with the key ...
//   if (!reply.outcomeKnown()) keys.keep(requestText, key);

#include <QElapsedTimer>

#include <chrono>
#include <map>
#include <mutex>
#include <string>

class OperationKeys {
public:
    static constexpr std::chrono::minutes kKeptFor{10};

    // The key kept for `request`'s retry (it is taken: kept no more), else a fresh one.
    std::string take(const std::string& request);
    // The outcome of the call of `request` with `key` is not known: its retry gets the key.
    void keep(const std::string& request, std::string key);
    // How many keys wait for a retry.
    std::size_t size() const;

private:
    struct Entry {
        std::string key;
        QElapsedTimer since;
    };
    mutable std::mutex mutex_;
    std::map<std::string, Entry> unknown_;
};
