/*
 * Lends out idempotency keys under a mutex: take() removes a kept key or makes a fresh one, and
 * keep() stores one under its request text.
 */
#include "services/operation_keys.h"

#include "services/functions_client.h"

std::string OperationKeys::take(const std::string& request) {
    const std::lock_guard lock(mutex_);
    const auto keptFor = std::chrono::duration_cast<std::chrono::milliseconds>(kKeptFor).count();
    // Expired entries go before the lookup, so a key kept for more than ten minutes is not handed
    // out again.
    std::erase_if(unknown_, [keptFor](const auto& e) { return e.second.since.hasExpired(keptFor); });
    const auto kept = unknown_.find(request);
    if (kept == unknown_.end()) return FunctionsClient::newIdempotencyKey();
    std::string key = std::move(kept->second.key);
    unknown_.erase(kept);
    return key;
}

void OperationKeys::keep(const std::string& request, std::string key) {
    const std::lock_guard lock(mutex_);
    Entry& entry = unknown_[request];
    entry.key = std::move(key);
    entry.since.start();
}

std::size_t OperationKeys::size() const {
    const std::lock_guard lock(mutex_);
    return unknown_.size();
}
