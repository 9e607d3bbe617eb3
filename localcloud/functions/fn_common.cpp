/*
 * Checks request fields, confirms that the caller may act as cashier in a branch, and reads and
 * updates a register's cash inside the caller's transaction. The input and rights checks throw
 * through fail, so code after them can rely on what they checked. The session found by openSession
 * feeds theoreticalCashCents and availableCashCents, which rebuild the balance from stored
 * movements; rows added by writeCashRow become part of that sum. Amounts are stored in pesos but
 * summed as integer cents, with centsOf and pesos converting between them. The breakdown functions
 * share one ordered key list, and pesoCentsOf depends on that order.
 */
#include "localcloud/functions/fn_common.h"

#include "platform/clock.h"

#include <QRandomGenerator>

#include <algorithm>
#include <cmath>

namespace localcloud::fn {

using cloud::Map;
using cloud::Value;

void fail(int status, std::string message) { throw FnError(status, std::move(message)); }

std::string statusCode(int status) {
    switch (status) {
        case 400: return "INVALID_ARGUMENT";
        case 401: return "UNAUTHENTICATED";
        case 403: return "PERMISSION_DENIED";
        case 404: return "NOT_FOUND";
        case 405: return "METHOD_NOT_ALLOWED";
        case 409: return "FAILED_PRECONDITION";
        case 413: return "PAYLOAD_TOO_LARGE";
        // A status not listed above, 500 included, is reported as INTERNAL.
        default: return "INTERNAL";
    }
}

Reply errorReply(int status, const std::string& message) {
    return Reply{status, Map{{"success", false}, {"message", message}}};
}

Reply registerErrorReply(int status, const std::string& message) {
    return Reply{status, Map{{"error", Map{{"status", statusCode(status)}, {"message", message}}}}};
}

// --- input rules -------------------------------------------------------------------------------

bool isValidId(std::string_view id) {
    // Ids are joined into document paths, so an empty one would leave a path without its last
    // segment. "." and ".." consist of allowed characters and have to be refused by name.
    if (id.empty() || id.size() > 128 || id == "." || id == "..") return false;
    return std::all_of(id.begin(), id.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '.' ||
               c == '-';
    });
}

std::string requireId(const Map& m, const std::string& key) {
    const Value& v = m.get(key);
    if (!v.isString() || !isValidId(v.asString())) fail(400, "Identificador inválido: " + key + ".");
    return v.asString();
}

std::optional<std::string> optionalId(const Map& m, const std::string& key, bool emptyIsAbsent) {
    const Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    // Only "" is treated as absent here. With emptyIsAbsent false it goes on to requireId, which
    // refuses it with 400, as it does a number or a malformed id.
    if (v.isString() && emptyIsAbsent && v.asString().empty()) return std::nullopt;
    return requireId(m, key);
}

std::int64_t centsOf(double pesos) {
    // Round half away from zero; the tiny bias absorbs binary noise such as 0.285 * 100 = 28.4999...
    const double scaled = pesos * 100.0;
    // The bias takes the sign of the value, so negative amounts mirror positive ones: 0.285 gives
    // 29 and -0.285 gives -29. No range is checked here; a caller with outside input must limit it
    // first, as requireCents does.
    return static_cast<std::int64_t>(std::llround(scaled + (scaled >= 0 ? 1e-6 : -1e-6)));
}

double pesos(std::int64_t cents) { return static_cast<double>(cents) / 100.0; }

std::int64_t requireCents(const Map& m, const std::string& key) {
    const Value& v = m.get(key);
    if (!v.isNumber()) fail(400, "Monto inválido: " + key + ".");
    // The range is checked on the number as it arrived: turned into cents first, anything from about
    // 9.22e16 up would wrap to a negative amount and pass.
    const double d = v.toDouble();
    // isfinite is needed because NaN compares false with both limits and would otherwise get
    // through. The upper limit itself, 10 000 000 pesos, is accepted.
    if (!std::isfinite(d) || d < 0 || d > static_cast<double>(kMaxCents) / 100.0)
        fail(400, "Monto inválido: " + key + ".");
    const std::int64_t c = centsOf(d);
    if (c < 0 || c > kMaxCents) fail(400, "Monto inválido: " + key + ".");
    return c;
}

std::optional<std::int64_t> optionalCents(const Map& m, const std::string& key) {
    if (m.get(key).isNull()) return std::nullopt;
    return requireCents(m, key);
}

std::int64_t requireCount(const Value& v, const std::string& key) {
    if (!v.isInt() || v.asInt() < 0 || v.asInt() > 99'999) fail(400, "Cantidad inválida: " + key + ".");
    return v.asInt();
}

bool optionalBool(const Map& m, const std::string& key, bool fallback) {
    const Value& v = m.get(key);
    if (v.isNull()) return fallback;
    // Nothing is coerced: 1 or "true" is a 400, and the fallback serves only an absent or null
    // field.
    if (!v.isBool()) fail(400, "Valor inválido: " + key + ".");
    return v.asBool();
}

std::optional<std::string> optionalText(const Map& m, const std::string& key) {
    const Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    // The limit counts bytes, not characters, so accented UTF-8 text reaches it sooner. An empty
    // string is returned as a present value, not as nullopt.
    if (!v.isString() || v.asString().size() > 2000) fail(400, "Valor inválido: " + key + ".");
    return v.asString();
}

const std::vector<std::string>& breakdownKeys() {
    // The order matters: pesoBreakdownKeys drops the last entry, so dollar1 must stay at the end,
    // and pesoCentsOf pairs the others with face values by position.
    static const std::vector<std::string> keys{"bill1000", "bill500", "bill200", "bill100", "bill50", "bill20",
                                               "coin10",   "coin5",   "coin2",   "coin1",   "dollar1"};
    return keys;
}

const std::vector<std::string>& pesoBreakdownKeys() {
    static const std::vector<std::string> keys(breakdownKeys().begin(), breakdownKeys().end() - 1);
    return keys;
}

std::optional<Map> optionalBreakdown(const Map& m, const std::string& key, const std::vector<std::string>& allowed) {
    const Value& v = m.get(key);
    if (v.isNull()) return std::nullopt;
    if (!v.isMap()) fail(400, "Desglose inválido: " + key + ".");
    // Unknown keys are refused before anything is built, because the loop below looks up only
    // allowed keys and would silently drop the others.
    for (const auto& [k, _] : v.asMap())
        if (std::find(allowed.begin(), allowed.end(), k) == allowed.end()) fail(400, "Desglose inválido: " + key + ".");
    Map out;
    for (const auto& k : allowed) {
        const Value& c = v.asMap().get(k);
        // A key present with null counts as 0, like a missing one. A bad count is reported with
        // its full path, the field name and the denomination joined by a dot.
        out.set(k, c.isNull() ? Value(0) : Value(requireCount(c, key + "." + k)));
    }
    return out;
}

std::int64_t pesoCentsOf(const Map& b) {
    // Face values in pesos, one for each entry of pesoBreakdownKeys in the same order; a change to
    // one list needs the same change in the other. Two bill500 and three coin5 give 2*500*100 +
    // 3*5*100 = 101500 cents.
    static const std::int64_t faces[] = {1000, 500, 200, 100, 50, 20, 10, 5, 2, 1};
    std::int64_t total = 0;
    const auto& keys = pesoBreakdownKeys();
    for (std::size_t i = 0; i < keys.size(); ++i) total += faces[i] * b.get(keys[i]).intOr(0) * 100;
    return total;
}

// --- time and ids ------------------------------------------------------------------------------

cloud::Timestamp serverNow() { return cloud::Timestamp::fromDateTime(corvane::Clock::now()); }

std::string randomId(int length) {
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string id;
    id.reserve(length);
    auto* rng = QRandomGenerator::system();
    // bounded(62) yields 0 to 61, the 26 + 26 + 10 characters of the alphabet, and so never picks
    // the terminating null. The result uses only characters that isValidId accepts.
    for (int i = 0; i < length; ++i) id.push_back(alphabet[rng->bounded(62)]);
    return id;
}

// --- actor and rights ----------------------------------------------------------------------------

Map Actor::createdBy() const { return Map{{"uid", uid}, {"employeeId", employeeId}, {"name", name}}; }

namespace {
std::string trim(std::string s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    // Blank text has no first character to keep, and the substr arithmetic below needs real
    // positions.
    if (b == std::string::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}
// One sentence for every refusal in requireCashier, so the reply does not tell which check failed.
const char* kNoRight = "No tienes permiso de cajero en esta sucursal.";
}  // namespace

// Does not refuse anyone: with a malformed uid or no user document, employeeId and name stay
// empty. Refusing is left to requireCashier.
Actor loadActor(Tx& tx, const std::string& uid) {
    Actor a;
    a.uid = uid;
    if (!isValidId(uid)) return a;
    if (auto user = tx.get("users/" + uid)) {
        a.employeeId = user->get("employeerId").stringOr("");
        // Trimming removes the joining space when either part of the name is missing.
        a.name = trim(user->get("name").stringOr("") + " " + user->get("lastName").stringOr(""));
    }
    return a;
}

// Follows the chain from user to employee id, membership, role and branch, and returns the
// membership. Only the uid is taken from the actor; the employee id is read again from the user
// document.
Map requireCashier(Tx& tx, const Actor& actor, const std::string& orgId, const std::string& branchId) {
    if (!isValidId(actor.uid) || !isValidId(orgId) || !isValidId(branchId)) fail(403, kNoRight);
    auto user = tx.get("users/" + actor.uid);
    if (!user || !user->get("active").boolOr(false)) fail(403, kNoRight);
    const std::string employee = user->get("employeerId").stringOr("");
    // The joined key is checked as a whole, since two valid ids can be too long together: 100 + 1
    // + 40 characters exceed the limit of 128.
    if (employee.empty() || !isValidId(employee + "_" + branchId)) fail(403, kNoRight);
    auto membership = tx.get("user-memberships/" + employee + "_" + branchId);
    // The key alone is ambiguous because ids may contain "_": employee "a_b" in branch "c" and
    // employee "a" in branch "b_c" both give "a_b_c". Comparing the stored branch tells them
    // apart.
    if (!membership || membership->get("orgId").stringOr("") != orgId ||
        membership->get("branchId").stringOr("") != branchId)
        fail(403, kNoRight);
    const Value& roles = membership->get("roles");
    bool cashier = false;
    if (roles.isList())
        for (const auto& r : roles.asList()) cashier = cashier || (r.isString() && r.asString() == "cashier");
    if (!cashier) fail(403, kNoRight);
    auto branch = tx.get("branches/" + branchId);
    // The membership's orgId is only its own copy, so the branch document must name the same
    // organisation too.
    if (!branch || branch->get("orgId").stringOr("") != orgId) fail(403, kNoRight);
    return *membership;
}

Map requireRegisterOfBranch(Tx& tx, const std::string& registerId, const std::string& orgId,
                            const std::string& branchId) {
    // A malformed id is handled like an unknown register and gets the same 403, not the 400 of
    // requireId.
    auto reg = isValidId(registerId) ? tx.get("registers/" + registerId) : std::nullopt;
    if (!reg || reg->get("orgId").stringOr("") != orgId || reg->get("branchId").stringOr("") != branchId)
        fail(403, "La caja no pertenece a esta sucursal.");
    return *reg;
}

namespace {
std::string lower(std::string s) {
    // The unsigned char parameter matters: tolower is undefined for negative values, which bytes
    // of accented letters can be where char is signed.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return s;
}
}  // namespace

// Any one of the three fields is enough, and isCash set to false does not overrule the others:
// with type "CASH" the register still counts as cash.
bool isCashRegister(const Map& reg) {
    const Value& isCash = reg.get("isCash");
    if (isCash.isBool() && isCash.asBool()) return true;
    const Value& type = reg.get("type");
    if (!type.isNull() && lower(type.toDisplayString()) == "cash") return true;
    const Value& form = reg.get("payment_form");
    if (!form.isNull()) {
        const std::string f = lower(form.toDisplayString());
        if (f == "cash" || f == "efectivo") return true;
    }
    return false;
}

std::optional<cloud::DocumentSnapshot> openSession(Tx& tx, const std::string& registerId) {
    cloud::QuerySpec querySpec;
    querySpec.collectionPath = "register-sessions";
    querySpec.filters.push_back({"registerId", cloud::Op::Eq, registerId});
    // A register keeps every shift's session. Every sale in cash looks for the open one, so it is sought
    // through the index by the status as the functions write it; only a register without one (a refusal)
    // reads its sessions whole, where a status written in another case still counts.
    cloud::QuerySpec written = querySpec;
    written.filters.push_back({"status", cloud::Op::In, Value(cloud::List{Value("open"), Value("opened")})});
    // Returns the first match; if several sessions are open, the one with the lowest document id
    // wins.
    for (auto& doc : tx.query(written)) return doc;
    for (auto& doc : tx.query(querySpec)) {
        const Value& s = doc.get("status");
        const std::string st = lower(s.toDisplayString());
        if (st == "open" || st == "opened") return doc;
    }
    return std::nullopt;
}

std::int64_t signedCentsOf(const Map& movement) {
    const std::string type = lower(movement.get("type").stringOr(""));
    const std::int64_t amount = centsOf(movement.get("amount").numberOr(0));
    // The sign comes from the type alone, and an unknown or missing type counts as an outflow:
    // 12.50 gives 1250 for "Sale" and -1250 for "refund".
    return (type == "income" || type == "deposit" || type == "sale") ? amount : -amount;
}

std::int64_t theoreticalCashCents(Tx& tx, const std::string& registerId, const cloud::DocumentSnapshot& session) {
    std::int64_t total = centsOf(session.get("baseCashMXN").numberOr(0));
    const Value& opened = session.get("openedAt");
    cloud::QuerySpec querySpec;
    querySpec.collectionPath = "register-transactions";
    querySpec.filters.push_back({"registerId", cloud::Op::Eq, registerId});
    for (const auto& row : tx.query(querySpec)) {
        const Value& ts = row.get("timestamp");
        // Skips rows from before the session. A row stamped at the very moment of opening counts,
        // and so does any row when either time is missing. With a base of 500.00, a sale of 120.50
        // and a refund of 20.00 the total is 50000 + 12050 - 2000 = 60050.
        if (opened.isTimestamp() && ts.isTimestamp() && ts.asTimestamp() < opened.asTimestamp()) continue;
        total += signedCentsOf(row.data());
    }
    return total;
}

std::int64_t availableCashCents(Tx& tx, const std::string& registerId, const cloud::DocumentSnapshot& session) {
    // The floor of 0 applies before pending transfers are taken off, so the result can still be
    // negative: a theoretical -3000 with 50.00 pending gives -5000.
    std::int64_t available = std::max<std::int64_t>(0, theoreticalCashCents(tx, registerId, session));
    cloud::QuerySpec querySpec;
    querySpec.collectionPath = "register-transfers";
    querySpec.filters.push_back({"originCajaId", cloud::Op::Eq, registerId});
    querySpec.filters.push_back({"status", cloud::Op::Eq, "pending"});
    for (const auto& t : tx.query(querySpec)) available -= centsOf(t.get("amount").numberOr(0));
    return available;
}

std::string writeCashRow(Tx& tx, const std::string& orgId, const std::string& branchId, const CashRow& row,
                         const Actor& actor, cloud::Timestamp now) {
    const std::string id = randomId();
    Map doc{{"id", id},
            {"orgId", orgId},
            {"branchId", branchId},
            {"registerId", row.registerId},
            {"sessionId", row.sessionId},
            {"type", row.type},
            {"category", row.category},
            {"amount", pesos(row.cents)},
            {"timestamp", now}};
    // refKey is itself the field name, so the row points to its sale, order or transfer under a
    // different key each time.
    if (!row.refKey.empty()) doc.set(row.refKey, row.refValue);
    if (!row.paymentId.empty()) doc.set("paymentId", row.paymentId);
    doc.set("paymentMethod", "cash");
    doc.set("createdBy", actor.createdBy());
    tx.set("register-transactions/" + id, std::move(doc));
    return id;
}

void adjustRegisterBreakdown(Tx& tx, const std::string& registerId, const std::optional<Map>& received,
                             const std::optional<Map>& change, cloud::Timestamp now) {
    if (!received && !change) return;
    auto reg = tx.get("registers/" + registerId);
    if (!reg) return;
    const Value& stored = reg->get("cashBreakdown");
    Map next;
    // Goes through all eleven keys, not just the changed ones, because update replaces the whole
    // cashBreakdown field and a key left out would lose its count.
    for (const auto& k : breakdownKeys()) {
        std::int64_t n = stored.isMap() ? stored.asMap().get(k).intOr(0) : 0;
        if (received) n += received->get(k).intOr(0);
        if (change) n -= change->get(k).intOr(0);
        // The floor applies after both steps, so notes just received can be given as change: 0
        // stored, 2 received and 1 returned leaves 1.
        next.set(k, std::max<std::int64_t>(0, n));
    }
    tx.update("registers/" + registerId, Map{{"cashBreakdown", next}, {"lastUpdated", now}});
}

double dollarPriceOf(Tx& tx, const std::string& orgId) {
    if (auto org = tx.get("organizations/" + orgId)) {
        const Value& p = org->get("dollarPrice");
        // A zero, negative or non-numeric price is passed over like a missing one, and the
        // fallback below is used.
        if (p.isNumber() && p.toDouble() > 0) return p.toDouble();
    }
    return 20.0;
}

}  // namespace localcloud::fn
