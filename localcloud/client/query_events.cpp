#include "localcloud/client/query_events.h"

#include "cloud/document_rules.h"
#include "platform/log.h"

#include <algorithm>
#include <map>

namespace localcloud {

using cloud::ChangeType;
using cloud::DocumentChange;
using cloud::DocumentSnapshot;
using cloud::Map;
using cloud::Value;

namespace {

struct EventChange {
    ChangeType type;
    std::string path;
    const Map* data;  // null for a removal
};

std::vector<EventChange> changesOf(const Map& event) {
    std::vector<EventChange> out;
    const Value* changes = event.find("changes");
    if (!changes || !changes->isList()) return out;
    for (const Value& c : changes->asList()) {
        if (!c.isMap()) continue;
        const Map& m = c.asMap();
        const std::string type = m.get("type").stringOr("");
        const std::string path = m.get("path").stringOr("");
        if (type == "removed")
            out.push_back({ChangeType::Removed, path, nullptr});
        else if (m.get("data").isMap())
            out.push_back({type == "added" ? ChangeType::Added : ChangeType::Modified, path, &m.get("data").asMap()});
    }
    return out;
}

// The whole result named by an "order" list, from the documents delivered last and the event's changes.
std::vector<DocumentSnapshot> resultByOrder(const QueryResult& result, const std::vector<EventChange>& changes,
                                            const Value& order, bool startOver) {
    std::map<std::string, DocumentSnapshot> known;
    if (!startOver)
        for (const auto& d : result.docs) known.emplace(d.path(), d);
    for (const auto& c : changes) {
        if (c.type == ChangeType::Removed)
            known.erase(c.path);
        else
            known.insert_or_assign(c.path, DocumentSnapshot(c.path, *c.data));
    }
    std::vector<DocumentSnapshot> docs;
    for (const Value& p : order.asList()) {
        auto found = known.find(p.stringOr(""));
        if (found != known.end()) docs.push_back(found->second);
    }
    return docs;
}

}  // namespace

std::optional<cloud::QuerySnapshot> applyQueryEvent(const cloud::QuerySpec& querySpec, QueryResult& result,
                                                    const Map& event) {
    const std::vector<EventChange> changes = changesOf(event);
    const bool startOver = result.fresh;
    result.fresh = false;
    const Value& order = event.get("order");
    std::vector<DocumentSnapshot> docs;
    std::vector<DocumentChange> delivered;
    if (order.isList() || startOver) {
        // The whole result: compared with what was delivered last (after a reconnect, only the news).
        if (order.isList()) {
            docs = resultByOrder(result, changes, order, startOver);
        } else {
            for (const auto& c : changes)
                if (c.data) docs.emplace_back(c.path, *c.data);
            cloud::orderAndLimit(querySpec, docs);
        }
        bool orderChanged = false;
        if (result.delivered) {
            delivered = cloud::diffSnapshots(result.docs, docs, orderChanged);
            if (delivered.empty() && !orderChanged) return std::nullopt;
        } else {
            for (const auto& d : docs) delivered.push_back({ChangeType::Added, d});
        }
    } else {
        // Only the changes, applied to the sorted result delivered last: a written document leaves it and goes
        // back in at its place; the others stay where they are (a result with a limit is sorted again whole).
        const std::vector<cloud::OrderBy> sortedBy = cloud::effectiveOrder(querySpec);
        const bool inPlace = !querySpec.limit;
        docs = std::move(result.docs);
        std::vector<DocumentSnapshot> placed;
        for (const auto& c : changes) {
            auto it =
                std::find_if(docs.begin(), docs.end(), [&](const DocumentSnapshot& d) { return d.path() == c.path; });
            if (c.type == ChangeType::Removed) {
                if (it == docs.end()) continue;
                delivered.push_back({ChangeType::Removed, *it});
                docs.erase(it);
                continue;
            }
            DocumentSnapshot snap(c.path, *c.data);
            delivered.push_back({it == docs.end() ? ChangeType::Added : ChangeType::Modified, snap});
            if (it != docs.end() && !inPlace) {
                *it = std::move(snap);
                continue;
            }
            if (it != docs.end()) docs.erase(it);
            placed.push_back(std::move(snap));
        }
        if (inPlace) {
            for (auto& d : placed) cloud::insertInOrder(sortedBy, docs, std::move(d));
        } else {
            for (auto& d : placed) docs.push_back(std::move(d));
            cloud::orderAndLimit(querySpec, docs);
        }
        if (delivered.empty()) {
            result.docs = std::move(docs);
            return std::nullopt;
        }
        if (const Value& size = event.get("size");
            size.isInt() && size.asInt() != static_cast<std::int64_t>(docs.size()))
            corvane::log::record("LocalCloud.client",
                                 "a listener's result differs from the server's (" + std::to_string(docs.size()) +
                                     " documents, the server has " + std::to_string(size.asInt()) + ")",
                                 corvane::log::kWarning);
    }
    result.delivered = true;
    result.docs = docs;
    return cloud::QuerySnapshot(std::move(docs), std::move(delivered));
}

}  // namespace localcloud
