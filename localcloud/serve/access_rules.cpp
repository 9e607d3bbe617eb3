#include "localcloud/serve/access_rules.h"

#include "cloud/document_rules.h"

#include <algorithm>

namespace localcloud::access {

using cloud::Map;
using cloud::Value;

namespace {

const std::set<std::string>& functionOwned() {
    static const std::set<std::string> c{"orders",          "order-counters",        "order-payments",     "sale-requests",
                                         "invoices",        "register-sessions",     "register-transactions",
                                         "register-transfers", "register-balances"};
    return c;
}

// The fields of an order a terminal sets itself: the print claim, the customer, the change handed out,
// and marking it finished. Everything else about an order is the functions' to write.
const std::set<std::string>& terminalOrderFields() {
    static const std::set<std::string> f{"printed", "clientId", "changeBreakdown", "status"};
    return f;
}

std::string textOf(const Map& data, const char* key) {
    const Value* v = data.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

// Whether a document of an organisation or branch lies within the caller's memberships.
bool inScope(const CallerScope& c, const std::vector<std::string_view>& seg, const Map& data) {
    const std::string top(seg[0]);
    if (top == "organizations") return c.orgs.count(std::string(seg[1])) > 0;
    if (top == "branches" && seg.size() > 2) return c.branches.count(std::string(seg[1])) > 0;
    const std::string org = textOf(data, "orgId");
    const Value* branch = data.find("branchId");
    const bool hasBranch = branch && branch->isString() && !branch->asString().empty();
    if (!org.empty()) {
        if (!c.orgs.count(org)) return false;
        if (hasBranch) return c.branches.count(branch->asString()) > 0;
        // A branch document is its own branch.
        if (top == "branches") return c.branches.count(std::string(seg[1])) > 0;
        return true;
    }
    if (hasBranch) return c.branches.count(branch->asString()) > 0;
    return false;
}

}  // namespace

bool isFunctionOwned(const std::string& collection) { return functionOwned().count(collection) > 0; }

CallerScope loadScope(cloud::DocumentBackend& store, const std::string& uid) {
    CallerScope s;
    s.uid = uid;
    const auto user = store.get("users/" + uid);
    if (!user) return s;
    s.employeeId = textOf(*user, "employeerId");
    if (s.employeeId.empty()) return s;
    cloud::QuerySpec q;
    q.collectionPath = "user-memberships";
    q.filters.push_back(cloud::Filter{"employeeId", cloud::Op::Eq, Value(s.employeeId)});
    for (const auto& m : store.query(q)) {
        const std::string org = textOf(m.data(), "orgId");
        const std::string branch = textOf(m.data(), "branchId");
        if (org.empty() || branch.empty()) continue;
        s.orgs.insert(org);
        s.branches.insert(branch);
    }
    return s;
}

bool mayRead(const CallerScope& c, const std::string& path, const Map& data) {
    const auto seg = cloud::splitPath(path);
    if (seg.size() < 2) return false;
    const std::string top(seg[0]);
    if (top == "users") return seg[1] == c.uid;
    if (top == "user-memberships") return seg.size() == 2 && !c.employeeId.empty() && textOf(data, "employeeId") == c.employeeId;
    return inScope(c, seg, data);
}

std::optional<std::string> writeRefusal(const CallerScope& c, const std::string& path, const std::optional<Map>& before,
                                        const std::optional<Map>& after) {
    const auto seg = cloud::splitPath(path);
    if (seg.size() < 2) return "ruta inválida";
    const std::string top(seg[0]);

    if (top == "users") {
        if (seg[1] != c.uid) return "solo el propio usuario escribe su documento";
        if (seg.size() > 2) return "colección no permitida";
        // The employee id decides every membership: only an administrator sets it.
        const std::string was = before ? textOf(*before, "employeerId") : std::string();
        const std::string now = after ? textOf(*after, "employeerId") : std::string();
        if (was != now) return "employeerId solo lo cambia un administrador";
        if (!after) return "un usuario no borra su documento";
        return std::nullopt;
    }
    if (top == "user-memberships") return "las membresías las otorga un administrador";

    if (isFunctionOwned(top)) {
        if (top != "orders" || seg.size() != 2) return "solo las funciones escriben en " + top;
        if (!before || !after) return "solo las funciones crean o borran órdenes";
        if (!inScope(c, seg, *before) || !inScope(c, seg, *after)) return "orden fuera de tus sucursales";
        std::set<std::string> keys;
        for (const auto& [k, v] : *before) keys.insert(k);
        for (const auto& [k, v] : *after) keys.insert(k);
        for (const std::string& k : keys) {
            const Value* a = before->find(k);
            const Value* b = after->find(k);
            const bool same = a && b ? *a == *b : a == b;
            if (same) continue;
            if (!terminalOrderFields().count(k)) return "el campo " + k + " de una orden lo escriben las funciones";
            if (k == "status" && !(b && b->isString() && b->asString() == "finished"))
                return "una orden solo se marca \"finished\" desde la terminal";
        }
        return std::nullopt;
    }

    if (top == "organizations" && seg.size() == 2 && !before) {
        // A new organisation: its creator gets no membership by creating it (an administrator grants one).
        return std::nullopt;
    }
    if (before && !inScope(c, seg, *before)) return "documento fuera de tus organizaciones y sucursales";
    if (after && !inScope(c, seg, *after)) return "documento fuera de tus organizaciones y sucursales";
    if (!before && !after) return std::nullopt;
    return std::nullopt;
}

}  // namespace localcloud::access
