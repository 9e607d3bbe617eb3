/*
 * Keeps decoded maps in a list ordered by last use, with two indexes of iterators into it: by
 * sampled hash for find, by map address for textOf. A list entry and its two index entries are
 * added and removed together under one mutex, and bytes_ follows the text held. Maps are shared,
 * so one already handed out survives its eviction.
 */
#include "localcloud/store/decode_cache.h"

#include <cstdint>
#include <cstring>
#include <functional>

namespace localcloud::store {

namespace {

std::uint64_t mix(std::uint64_t h, std::uint64_t word) {
    h = (h ^ word) * 0x9E3779B97F4A7C15ULL;
    return h ^ (h >> 29);
}

// memcpy reads a word at an address of whatever alignment, which a pointer cast may not.
std::uint64_t wordAt(const char* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
}

}  // namespace

DecodeCache& DecodeCache::instance() {
    static DecodeCache* cache = new DecodeCache;  // never destroyed: store threads may outlive statics
    return *cache;
}

std::size_t DecodeCache::sampleHash(std::string_view text) {
    constexpr std::size_t kEnd = 128;  // bytes read whole at each end
    constexpr std::size_t kSamples = 16;
    const std::size_t n = text.size();
    // From 264 bytes on, both ends and a word between them fit without overlap.
    if (n < 2 * kEnd + 8) return std::hash<std::string_view>{}(text);
    const char* p = text.data();
    std::uint64_t h = n;
    for (std::size_t i = 0; i < kEnd; i += 8) h = mix(h, wordAt(p + i));
    for (std::size_t i = n - kEnd; i + 8 <= n; i += 8) h = mix(h, wordAt(p + i));
    const std::size_t middle = n - 2 * kEnd - 8;
    // The samples run evenly from just after the head to just before the tail: for n = 1000,
    // middle is 736 and the offsets go from 128 to 864, the last word ending at 872 = n - 128.
    for (std::size_t k = 0; k < kSamples; ++k) h = mix(h, wordAt(p + kEnd + middle * k / (kSamples - 1)));
    return static_cast<std::size_t>(h);
}

std::shared_ptr<const cloud::Map> DecodeCache::find(std::string_view text) {
    const std::size_t h = sampleHash(text);
    std::lock_guard lock(mutex_);
    auto [first, last] = byHash_.equal_range(h);
    for (auto it = first; it != last; ++it) {
        if (it->second->text != text) continue;
        // splice moves the node without invalidating iterators, so both indexes stay right.
        lru_.splice(lru_.begin(), lru_, it->second);
        return it->second->map;
    }
    return nullptr;
}

void DecodeCache::erase(Lru::iterator entry) {
    auto [first, last] = byHash_.equal_range(entry->hash);
    for (auto it = first; it != last; ++it)
        if (it->second == entry) {
            byHash_.erase(it);
            break;
        }
    // The list node goes last: the lines before it still read its map and text.
    byMap_.erase(entry->map.get());
    bytes_ -= entry->text.size();
    lru_.erase(entry);
}

void DecodeCache::insert(std::string_view text, std::shared_ptr<const cloud::Map> map) {
    const std::size_t h = sampleHash(text);
    std::lock_guard lock(mutex_);
    auto [first, last] = byHash_.equal_range(h);
    for (auto it = first; it != last; ++it)
        if (it->second->text == text) {
            // erase also removes what `it` points to, so the loop must end here.
            erase(it->second);  // decoded twice at once: the later one stays
            break;
        }
    lru_.push_front(Entry{std::string(text), h, std::move(map)});
    byHash_.emplace(h, lru_.begin());
    byMap_[lru_.front().map.get()] = lru_.begin();
    // A text larger than the whole limit is evicted again at once by the loop below.
    bytes_ += text.size();
    while (bytes_ > kMaxBytes && !lru_.empty()) erase(std::prev(lru_.end()));
}

void DecodeCache::clear() {
    std::lock_guard lock(mutex_);
    lru_.clear();
    byHash_.clear();
    byMap_.clear();
    bytes_ = 0;
}

}  // namespace localcloud::store
