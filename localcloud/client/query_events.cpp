#include "localcloud/client/query_events.h"

#include "cloud/document_rules.h"
#include "platform/log.h"

#include <algorithm>
#include <map>
#include <set>
#include <string_view>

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

// The documents of the result delivered last (none when starting over) after the event's changes, by path.
std::map<std::string, DocumentSnapshot> knownAfter(const QueryResult& result, const std::vector<EventChange>& changes,
                                                   bool startOver) {
    std::map<std::string, DocumentSnapshot> known;
    if (!startOver)
        for (const auto& d : result.docs.docs()) known.emplace(d.path(), d);
    for (const auto& c : changes) {
        if (c.type == ChangeType::Removed)
            known.erase(c.path);
        else
            known.insert_or_assign(c.path, DocumentSnapshot(c.path, *c.data));
    }
    return known;
}

// The whole result named by an "order" list.
std::vector<DocumentSnapshot> resultByOrder(const std::map<std::string, DocumentSnapshot>& known, const Value& order) {
    std::vector<DocumentSnapshot> docs;
    for (const Value& p : order.asList()) {
        auto found = known.find(p.stringOr(""));
        if (found != known.end()) docs.push_back(found->second);
    }
    return docs;
}

// What the event's changes do to the sorted result delivered last, in the event's order: one change per
// document (its last state in the event counts), with its place in that result.
std::vector<DocumentChange> changesToResult(const cloud::QuerySpec& querySpec, const cloud::SharedResult& result,
                                            const std::vector<EventChange>& changes) {
    const std::vector<cloud::OrderBy> order = cloud::effectiveOrder(querySpec);
    std::vector<DocumentChange> out;
    std::set<std::string_view> seen;
    for (auto c = changes.rbegin(); c != changes.rend(); ++c) {
        if (!seen.insert(c->path).second) continue;
        const int at = result.indexOf(order, c->path);
        if (c->type != ChangeType::Removed)
            out.push_back(
                {at < 0 ? ChangeType::Added : ChangeType::Modified, DocumentSnapshot(c->path, *c->data), at, -1});
        else if (at >= 0)
            out.push_back({ChangeType::Removed, result.docs()[static_cast<std::size_t>(at)], at, -1});
    }
    std::reverse(out.begin(), out.end());  // in the event's order
    return out;
}

}  // namespace

std::optional<cloud::QuerySnapshot> applyQueryEvent(const cloud::QuerySpec& querySpec, QueryResult& result,
                                                    const Map& event) {
    const std::vector<EventChange> changes = changesOf(event);
    const bool startOver = result.fresh;
    result.fresh = false;
    const Value& order = event.get("order");
    std::vector<DocumentChange> delivered;
    if (order.isList() || startOver || querySpec.limit) {
        // The whole result: compared with what was delivered last (after a reconnect, only the news).
        std::vector<DocumentSnapshot> docs;
        if (order.isList()) {
            docs = resultByOrder(knownAfter(result, changes, startOver), order);
        } else {
            // The result of a new registration, or one with a limit (small), sorted here whole.
            for (auto& [path, d] : knownAfter(result, changes, startOver)) docs.push_back(std::move(d));
            cloud::orderAndLimit(querySpec, docs);
        }
        bool orderChanged = false;
        if (result.delivered) {
            delivered = cloud::diffSnapshots(result.docs.docs(), docs, orderChanged);
            if (delivered.empty() && !orderChanged) return std::nullopt;
        } else {
            delivered = cloud::allAdded(docs);
        }
        result.docs.reset(std::move(docs));
    } else {
        // Only the changes, applied to the sorted result delivered last: a written document leaves it and goes
        // back in at its place; the others stay where they are, and the result is not copied.
        delivered = changesToResult(querySpec, result.docs, changes);
        if (delivered.empty()) return std::nullopt;
        delivered = cloud::applyChanges(cloud::effectiveOrder(querySpec), result.docs, std::move(delivered));
        if (const Value& size = event.get("size");
            size.isInt() && size.asInt() != static_cast<std::int64_t>(result.docs.docs().size()))
            corvane::log::record("LocalCloud.client",
                                 "a listener's result differs from the server's (" +
                                     std::to_string(result.docs.docs().size()) + " documents, the server has " +
                                     std::to_string(size.asInt()) + ")",
                                 corvane::log::kWarning);
    }
    result.delivered = true;
    return cloud::QuerySnapshot(result.docs.share(), std::move(delivered));
}

}  // namespace localcloud
