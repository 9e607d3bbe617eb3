#pragma once
// Recently decoded documents by their exact text (the codec's cache, see document_codec.h). Live queries
// and repeated reads meet the same documents again and again, and decoding one costs several times what
// finding it does. A text decodes to one map whatever the document, so the text alone is the key: hits
// compare the whole text, never only its hash. Bounded by the bytes of text held; thread-safe.
//
// The hash reads a sample of the text (its length, both ends and spaced words), not all of it: a hit
// compares the whole text anyway, and texts whose samples agree share a bucket instead of pushing each
// other out. A decoded map also finds its own text again (textOf), so that a document read from the
// store goes back out on the wire as the text it was read from instead of being encoded anew.

#include "cloud/value.h"

#include <cstddef>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace localcloud::store {

class DecodeCache {
public:
    static DecodeCache& instance();

    std::shared_ptr<const cloud::Map> find(std::string_view text);
    void insert(std::string_view text, std::shared_ptr<const cloud::Map> map);
    // Calls `use` with the text `map` was decoded from, under the cache's lock, when that very map is
    // still held; returns whether it was.
    template <class Use>
    bool textOf(const cloud::Map* map, Use&& use) {
        std::lock_guard lock(mutex_);
        auto it = byMap_.find(map);
        if (it == byMap_.end()) return false;
        use(std::string_view(it->second->text));
        return true;
    }
    void clear();

    static std::size_t sampleHash(std::string_view text);

private:
    static constexpr std::size_t kMaxBytes = 8u << 20;  // about 6,000 orders of the day
    struct Entry {
        std::string text;
        std::size_t hash;
        std::shared_ptr<const cloud::Map> map;
    };
    using Lru = std::list<Entry>;
    void erase(Lru::iterator entry);

    std::mutex mutex_;
    Lru lru_;  // most recently used first
    std::unordered_multimap<std::size_t, Lru::iterator> byHash_;
    std::unordered_map<const cloud::Map*, Lru::iterator> byMap_;
    std::size_t bytes_ = 0;
};

}  // namespace localcloud::store
