#include "localcloud/serve/access_rules.h"

#include "cloud/document_rules.h"

#include <algorithm>
#include <map>
#include <vector>

namespace localcloud::access {

using cloud::Map;
using cloud::Value;

namespace {

// ---- reads --------------------------------------------------------------------------------------

// Whose documents a collection holds: an organisation's (read by its members, whatever branch) or a
// branch's (read by the members of that branch).
enum class Reach { Organisation, Branch };

const std::map<std::string, Reach, std::less<>>& readRows() {
    static const std::map<std::string, Reach, std::less<>> rows{
        {"branches", Reach::Organisation},     {"products", Reach::Organisation},
        {"categories", Reach::Organisation},   {"contacts", Reach::Organisation},
        {"registers", Reach::Organisation},    {"warehouses", Reach::Branch},
        {"branchInventory", Reach::Branch},    {"warehouse-stock", Reach::Branch},
        {"productRequests", Reach::Branch},    {"orders", Reach::Branch},
        {"order-counters", Reach::Branch},     {"order-payments", Reach::Branch},
        {"sale-requests", Reach::Branch},      {"invoices", Reach::Branch},
        {"register-sessions", Reach::Branch},  {"register-transactions", Reach::Branch},
        {"register-transfers", Reach::Branch}, {"register-balances", Reach::Branch},
    };
    return rows;
}

// The register fields by which a register's own documents (sessions, cash movements, transfers) are asked
// for: the register's branch proves the reach.
const std::set<std::string>& registerKeys() {
    static const std::set<std::string> keys{"registerId", "cajaId", "destinationCajaId", "originCajaId"};
    return keys;
}

bool isRegisterCollection(std::string_view c) { return c.rfind("register-", 0) == 0; }

std::string textOf(const Map& data, const char* key) {
    const Value* v = data.find(key);
    return v && v->isString() ? v->asString() : std::string();
}

bool has(const std::set<std::string>& s, std::string_view v) { return !v.empty() && s.count(std::string(v)) > 0; }

// "<owner>_<rest>" with <owner> one of `owners` (branchInventory/<branch>_<product>,
// warehouse-stock/<warehouse>_<product>).
bool prefixedByOneOf(const std::set<std::string>& owners, std::string_view id) {
    return std::any_of(owners.begin(), owners.end(), [id](const std::string& o) {
        return id.size() > o.size() + 1 && id.substr(0, o.size()) == o && id[o.size()] == '_';
    });
}

// Whether a stored document of a top-level collection lies within the caller's reach.
bool documentInReach(const CallerScope& c, Reach reach, const Map& data) {
    const std::string branch = textOf(data, "branchId");
    if (reach == Reach::Branch) return has(c.branches, branch);
    const std::string org = textOf(data, "orgId");
    return org.empty() ? has(c.branches, branch) : has(c.orgs, org);
}

// ---- writes -------------------------------------------------------------------------------------

// Who may write a row's documents: the signed-in user their own users document, anyone signed in a new
// organisation, a member of the document's branch the rest.
enum class Who { OwnUser, AnyoneSignedIn, BranchMember };

struct WriteRow {
    const char* collection;  // a top-level collection, or a branch's subcollection as "branches/*/<name>"
    Who who;
    bool create;
    bool remove;
    std::set<std::string> fields;  // what an update may change; "*" anything
};

// Exactly what a terminal writes itself. Every other collection and field is written only by the functions
// or by administration (`corvane-cloud`).
const std::vector<WriteRow>& writeRows() {
    static const std::vector<WriteRow> rows{
        {"users", Who::OwnUser, true, false, {"orgId", "branchId"}},
        {"organizations", Who::AnyoneSignedIn, true, false, {}},
        {"branches", Who::BranchMember, false, false, {"isOpen"}},
        {"branches/*/printers", Who::BranchMember, true, true, {"*"}},
        {"branches/*/categoryPrinters", Who::BranchMember, true, true, {"*"}},
        // "id" only to the row's own document id: a delivery gives a row stored without one its id.
        {"branchInventory", Who::BranchMember, true, false, {"active", "price", "updatedAt", "id"}},
        {"productRequests", Who::BranchMember, true, false, {"status", "deliveredAt"}},
        {"registers",
         Who::BranchMember,
         false,
         false,
         {"cashBreakdown", "isDriveThru", "llevarPorDefault", "showOutOfStock"}},
        {"orders", Who::BranchMember, false, false, {"printed", "clientId", "changeBreakdown", "status"}},
    };
    return rows;
}

const WriteRow* writeRowFor(const std::vector<std::string_view>& seg) {
    std::string key;
    if (seg.size() == 2)
        key = std::string(seg[0]);
    else if (seg.size() == 4 && seg[0] == "branches")
        key = "branches/*/" + std::string(seg[2]);
    else
        return nullptr;
    for (const auto& row : writeRows())
        if (key == row.collection) return &row;
    return nullptr;
}

// The fields whose values differ between two versions of a document.
std::vector<std::string> changedFields(const Map& before, const Map& after) {
    std::set<std::string> keys;
    for (const auto& [k, v] : before) keys.insert(k);
    for (const auto& [k, v] : after) keys.insert(k);
    std::vector<std::string> changed;
    for (const std::string& k : keys) {
        const Value* a = before.find(k);
        const Value* b = after.find(k);
        if (!(a && b ? *a == *b : a == b)) changed.push_back(k);
    }
    return changed;
}

// Whether a branch member writes within their branch: the path's branch for a branch's own documents,
// else the document's branchId (and orgId, when it carries one).
bool memberWrites(const CallerScope& c, const std::vector<std::string_view>& seg, const Map& data) {
    if (seg[0] == "branches") return has(c.branches, seg[1]);
    if (!has(c.branches, textOf(data, "branchId"))) return false;
    const Value* org = data.find("orgId");
    return !org || (org->isString() && has(c.orgs, org->asString()));
}

// Values the table's fields may not take.
std::optional<std::string> valueRefusal(const std::vector<std::string_view>& seg, const std::string& field,
                                        const Map& after) {
    const std::string top(seg[0]);
    if (top == "orders" && field == "status") {
        const Value* s = after.find("status");
        if (!(s && s->isString() && s->asString() == "finished"))
            return "una orden solo se marca \"finished\" desde la terminal";
    }
    if (top == "branchInventory" && field == "id" && textOf(after, "id") != seg[1])
        return "el id de una fila de inventario es el de su documento";
    return std::nullopt;
}

std::optional<std::string> createRefusal(const std::vector<std::string_view>& seg, const Map& after) {
    const std::string top(seg[0]);
    const std::string id(seg[1]);
    if (top == "users") {
        // The employee id decides every membership: only an administrator sets it.
        if (!textOf(after, "employeerId").empty()) return "employeerId solo lo cambia un administrador";
        return std::nullopt;
    }
    if (top == "organizations") {
        for (const char* key : {"id", "orgId"}) {
            const Value* v = after.find(key);
            if (v && !(v->isString() && v->asString() == id))
                return std::string("el ") + key + " de una organización es su id";
        }
        return std::nullopt;
    }
    if (top == "branchInventory" && id != textOf(after, "branchId") + "_" + textOf(after, "productId"))
        return "una fila de inventario se llama <sucursal>_<producto>";
    return std::nullopt;
}

}  // namespace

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
        if (const Value* w = m.data().find("assignedWarehouses"); w && w->isList())
            for (const Value& id : w->asList())
                if (id.isString() && !id.asString().empty()) s.warehouses.insert(id.asString());
    }
    return s;
}

std::optional<std::string> queryRefusal(const CallerScope& c, const cloud::QuerySpec& q, const Lookup& lookup) {
    if (q.collectionGroup) return "una consulta de grupo no se limita a una sucursal";
    const auto seg = cloud::splitPath(q.collectionPath);
    if (seg.empty() || seg.size() % 2 == 0) return "ruta inválida";
    // A subcollection: the path proves the reach.
    if (seg.size() > 1) {
        if (seg[0] == "branches" && has(c.branches, seg[1])) return std::nullopt;
        if (seg[0] == "organizations" && has(c.orgs, seg[1])) return std::nullopt;
        return "subcolección fuera de tus organizaciones y sucursales";
    }
    const std::string top(seg[0]);
    // An equality with a value in reach, or an "in" whose every value is in reach.
    auto confinedBy = [&q](const std::string& field, const std::function<bool(const std::string&)>& inReach) {
        return std::any_of(q.filters.begin(), q.filters.end(), [&](const cloud::Filter& f) {
            if (f.field != field) return false;
            if (f.op == cloud::Op::Eq) return f.value.isString() && inReach(f.value.asString());
            if (f.op != cloud::Op::In || !f.value.isList() || f.value.asList().empty()) return false;
            const cloud::List& values = f.value.asList();
            return std::all_of(values.begin(), values.end(),
                               [&](const Value& v) { return v.isString() && inReach(v.asString()); });
        });
    };
    auto ownOrg = [&c](const std::string& v) { return has(c.orgs, v); };
    auto ownBranch = [&c](const std::string& v) { return has(c.branches, v); };

    if (top == "user-memberships") {
        if (!c.employeeId.empty() && confinedBy("employeeId", [&c](const std::string& v) { return v == c.employeeId; }))
            return std::nullopt;
        return "solo tus propias membresías";
    }
    if (top == "organizations") {
        if (confinedBy("id", ownOrg) || confinedBy("orgId", ownOrg)) return std::nullopt;
        return "consulta no limitada a tus organizaciones";
    }
    const auto row = readRows().find(top);
    if (row == readRows().end()) return "colección no permitida";
    if (confinedBy("branchId", ownBranch)) return std::nullopt;
    if (row->second == Reach::Organisation) {
        if (confinedBy("orgId", ownOrg)) return std::nullopt;
        return "consulta no limitada a tus organizaciones";
    }
    if (isRegisterCollection(top)) {
        for (const std::string& key : registerKeys()) {
            if (confinedBy(key, [&](const std::string& id) {
                    if (id.empty() || id.size() > 128 || id.find('/') != std::string::npos) return false;
                    const auto reg = lookup("registers/" + id);
                    return reg && has(c.branches, textOf(*reg, "branchId"));
                }))
                return std::nullopt;
        }
    }
    if (top == "warehouse-stock" &&
        confinedBy("warehouseId", [&c](const std::string& w) { return has(c.warehouses, w); }))
        return std::nullopt;
    return "consulta no limitada a tus sucursales";
}

void confineToReach(const CallerScope& c, cloud::QuerySpec& q) {
    if (q.collectionGroup || c.orgs.empty()) return;
    const auto seg = cloud::splitPath(q.collectionPath);
    if (seg.size() != 1) return;
    const auto row = readRows().find(seg[0]);
    if (row == readRows().end() || row->second != Reach::Organisation) return;
    for (const auto& f : q.filters)
        if (f.field == "orgId" || f.field == "branchId") return;  // it names its reach: decided as it stands
    if (c.orgs.size() == 1) {
        q.filters.push_back(cloud::Filter{"orgId", cloud::Op::Eq, Value(*c.orgs.begin())});
        return;
    }
    cloud::List orgs;
    for (const std::string& o : c.orgs) orgs.emplace_back(o);
    q.filters.push_back(cloud::Filter{"orgId", cloud::Op::In, Value(std::move(orgs))});
}

Sight sightOf(const CallerScope& c, const std::string& path, const std::optional<Map>& stored) {
    const auto seg = cloud::splitPath(path);
    if (seg.size() < 2 || seg.size() % 2 != 0) return Sight::Refused;
    const std::string top(seg[0]);
    const std::string_view id = seg[1];
    const Sight there = stored ? Sight::Seen : Sight::Missing;
    // Below a branch or an organisation: the path proves the reach.
    if (seg.size() > 2) {
        if (top == "branches" && has(c.branches, id)) return there;
        if (top == "organizations" && has(c.orgs, id)) return there;
        return Sight::Refused;
    }
    if (top == "users") return id == c.uid ? there : Sight::Refused;
    if (top == "user-memberships") {
        if (c.employeeId.empty()) return Sight::Refused;
        if (stored) return textOf(*stored, "employeeId") == c.employeeId ? Sight::Seen : Sight::Refused;
        // <employee>_<branch>: the caller's own employee id proves it is theirs.
        return id.rfind(c.employeeId + "_", 0) == 0 ? Sight::Missing : Sight::Refused;
    }
    if (top == "organizations") {
        // Anyone signed in may create an organisation: whether an id is free is no secret from them.
        if (!stored) return Sight::Missing;
        return has(c.orgs, id) ? Sight::Seen : Sight::Refused;
    }
    const auto row = readRows().find(top);
    if (row == readRows().end()) return Sight::Refused;
    if (stored && documentInReach(c, row->second, *stored)) return Sight::Seen;
    // An organisation's shared collections: to a member, another organisation's document is not there,
    // exactly like a missing one (the terminal looks a product up by its id and, when it is missing, by
    // its "id" field).
    if (row->second == Reach::Organisation) return c.orgs.empty() ? Sight::Refused : Sight::Missing;
    if (stored) return Sight::Refused;
    // A missing document of a branch: only a path that names the caller's own branch or warehouse may say so.
    if (top == "branchInventory" && prefixedByOneOf(c.branches, id)) return Sight::Missing;
    if (top == "warehouse-stock" && prefixedByOneOf(c.warehouses, id)) return Sight::Missing;
    if (top == "warehouses" && has(c.warehouses, id)) return Sight::Missing;
    // A member creates product requests under ids of the terminal's choosing.
    if (top == "productRequests" && !c.branches.empty()) return Sight::Missing;
    return Sight::Refused;
}

std::optional<std::string> writeRefusal(const CallerScope& c, const std::string& path, const std::optional<Map>& before,
                                        const std::optional<Map>& after) {
    const auto seg = cloud::splitPath(path);
    if (seg.size() < 2 || seg.size() % 2 != 0) return "ruta inválida";
    const WriteRow* row = writeRowFor(seg);
    if (!row) return "solo las funciones o un administrador escriben en " + std::string(seg[0]);
    // Decided before whether there is anything to delete: a refusal must not depend on it.
    if (!after && !row->remove) return "no se borra desde la terminal: " + path;
    if (!before && !after) return std::nullopt;

    switch (row->who) {
        case Who::OwnUser:
            if (seg[1] != c.uid) return "solo el propio usuario escribe su documento";
            break;
        case Who::AnyoneSignedIn: break;
        case Who::BranchMember:
            if ((before && !memberWrites(c, seg, *before)) || (after && !memberWrites(c, seg, *after)))
                return "documento fuera de tus sucursales";
            break;
    }
    if (!after) return std::nullopt;
    if (!before) {
        if (!row->create) return "no se crea desde la terminal: " + path;
        return createRefusal(seg, *after);
    }
    for (const std::string& field : changedFields(*before, *after)) {
        if (!row->fields.count("*") && !row->fields.count(field))
            return "el campo " + field + " de " + std::string(seg[0]) + " lo escriben las funciones o un administrador";
        if (auto why = valueRefusal(seg, field, *after)) return why;
    }
    return std::nullopt;
}

}  // namespace localcloud::access
