// updateRegisterOnCall: opens, counts and closes a register's session and moves cash to a hub register.
// Each action's checks and writes run in one transaction, which also orders concurrent terminals: a
// second "open" or a second approval of one transfer finds the state the first one left.
#include "localcloud/functions/cash_drawer.h"
#include "localcloud/functions/sales_functions.h"

#include <cmath>

namespace localcloud::fn {

using cloud::Map;
using cloud::Value;

namespace {

const char* kNoSession = "La caja no tiene una sesión abierta.";

// A missing coordinate counts as 0, while NaN, infinities and anything beyond 180 either way are
// refused with 400.
double requireCoordinate(const Map& location, const std::string& key) {
    const Value& v = location.get(key);
    if (v.isNull()) return 0.0;
    if (!v.isNumber() || !std::isfinite(v.toDouble()) || std::abs(v.toDouble()) > 180.0)
        fail(400, "Ubicación inválida.");
    return v.toDouble();
}

// An absent location is not an error and becomes 0, 0; a value that is present but not a map is
// refused.
Map deviceLocation(const Map& payload) {
    const Value& loc = payload.get("deviceLocation");
    if (loc.isNull()) return Map{{"latitude", 0.0}, {"longitude", 0.0}};
    if (!loc.isMap()) fail(400, "Ubicación inválida.");
    return Map{{"latitude", requireCoordinate(loc.asMap(), "latitude")},
               {"longitude", requireCoordinate(loc.asMap(), "longitude")}};
}

// A map of integer counts under exactly the given keys (missing keys count 0); kept as sent otherwise.
Map requireCounts(const Value& v, const std::string& what, const std::vector<std::string>& allowed) {
    if (!v.isMap()) fail(400, "Desglose inválido: " + what + ".");
    // optionalBreakdown looks its value up by key, so the bare value is wrapped in a map under its
    // own name. The dereference relies on the map check above, which rules out an absent value.
    Map wrapper{{what, v}};
    return *optionalBreakdown(wrapper, what, allowed);
}

Map ok(Map result) { return Map{{"result", std::move(result)}}; }

// What an action works with once updateRegisterOnCall has checked the caller and the register. The
// first three members refer to objects of that call, so a Context must not outlive the transaction
// body. The time is read once, so all rows written by one action carry the same moment.
struct Context {
    Tx& tx;
    const Map& payload;
    const Actor& actor;
    std::string orgId, branchId, registerId;
    Map reg;
    cloud::Timestamp now;
    Map membership;  // the caller's membership at this branch
};

// Only the peso base is required; the dollar base and the rate count as 0 when absent. The payload
// is read in full before the store is asked for a session.
Map openAction(Context& c) {
    const std::int64_t baseMXN = requireCents(c.payload, "baseCashMXN");
    const std::int64_t baseUSD = optionalCents(c.payload, "baseCashUSD").value_or(0);
    const std::int64_t rate = optionalCents(c.payload, "exchangeRateUsed").value_or(0);
    const Map location = deviceLocation(c.payload);
    // The other actions find their session by register id alone, so a register must not have two
    // open at once.
    if (openSession(c.tx, c.registerId)) fail(409, "La caja ya tiene una sesión abierta.");
    const std::string id = randomId();
    c.tx.set("register-sessions/" + id, Map{{"id", id},
                                            {"orgId", c.orgId},
                                            {"branchId", c.branchId},
                                            {"registerId", c.registerId},
                                            {"status", "open"},
                                            {"openedAt", c.now},
                                            {"openedBy", c.actor.createdBy()},
                                            {"baseCashMXN", pesos(baseMXN)},
                                            {"baseCashUSD", pesos(baseUSD)},
                                            {"exchangeRateUsed", pesos(rate)},
                                            {"deviceLocation", location}});
    return Map{{"sessionId", id}};
}

// Records a count in the middle of a session. Neither the session nor the register document
// changes, so a session can gather several balances.
Map balanceAction(Context& c) {
    const std::int64_t rate = optionalCents(c.payload, "exchangeRateUsed").value_or(0);
    const Value& reported = c.payload.get("reported");
    const Value& breakdown = reported["cashBreakdown"];
    if (!reported.isMap() || !breakdown.isMap()) fail(400, "Desglose inválido: reported.");
    // Called for the refusal alone: the returned counts are dropped, and "reported" is stored
    // below as it was sent.
    requireCounts(breakdown["MXN"], "MXN", {"b1000", "b500", "b200", "b100", "b50", "b20", "coins"});
    requireCounts(breakdown["USD"], "USD", {"b1000", "b100", "b50", "b20", "b10", "b5", "b2", "b1", "coins"});
    auto session = openSession(c.tx, c.registerId);
    if (!session) fail(409, kNoSession);
    const std::string id = randomId();
    c.tx.set("register-balances/" + id, Map{{"id", id},
                                            {"orgId", c.orgId},
                                            {"branchId", c.branchId},
                                            {"sessionId", session->id()},
                                            {"registerId", c.registerId},
                                            {"exchangeRateUsed", pesos(rate)},
                                            {"reported", reported},
                                            {"createdBy", c.actor.createdBy()},
                                            {"createdAt", c.now}});
    return Map{{"balanceId", id}};
}

// Looks only at transfers that leave this register; pending ones on their way to it do not hold up
// a close.
bool hasPendingOutgoing(Tx& tx, const std::string& registerId) {
    cloud::QuerySpec querySpec;
    querySpec.collectionPath = "register-transfers";
    querySpec.filters.push_back({"originCajaId", cloud::Op::Eq, registerId});
    querySpec.filters.push_back({"status", cloud::Op::Eq, "pending"});
    return !tx.query(querySpec).empty();
}

// Closes the session against the server's own figures: the cash is valued from the counted pieces,
// the expected amount comes from the books, and a total sent by the terminal decides neither.
// Input checks come first, then the session's state, then the two updates.
Map closeAction(Context& c) {
    optionalCents(c.payload, "exchangeRateUsed");
    deviceLocation(c.payload);  // informational; checked, not stored again
    const Map counted = requireCounts(c.payload.get("cashBreakdown"), "cashBreakdown", breakdownKeys());
    // The breakdowns by currency are optional and only checked; the figures below come from
    // "cashBreakdown" alone.
    if (!c.payload.get("cashBreakdownMXN").isNull())
        requireCounts(c.payload.get("cashBreakdownMXN"), "cashBreakdownMXN", pesoBreakdownKeys());
    if (!c.payload.get("cashBreakdownUSD").isNull())
        requireCounts(c.payload.get("cashBreakdownUSD"), "cashBreakdownUSD", {"bill1"});
    const auto clientCounted = optionalCents(c.payload, "countedCashMXN");
    optionalCents(c.payload, "countedCashUSD");

    auto session = openSession(c.tx, c.registerId);
    if (!session) fail(409, kNoSession);
    // A transfer's cash rows are written when it is approved, under the origin's session open at
    // that time. Closing earlier would settle the expected cash without the outgoing amount, and
    // the approval would later find another session or none.
    if (hasPendingOutgoing(c.tx, c.registerId)) fail(409, "La caja tiene transferencias pendientes de autorización.");

    // This is the plain dollar1 count and is stored as such, without the conversion from cents
    // that the peso figures get.
    const std::int64_t dollars = counted.get("dollar1").asInt();
    // The count at its worth in the drawer's books, the worth every payment's movements gave its cash.
    const std::int64_t countedCents = drawerCentsOf(counted, dollarPriceOf(c.tx, c.orgId));
    // With 148000 cents counted against 150000 expected, differenceMXN is -20.00, a shortage; a
    // surplus is positive.
    const std::int64_t expected = theoreticalCashCents(c.tx, c.registerId, *session);
    Map update{{"status", "closed"},
               {"closedAt", c.now},
               {"closedBy", c.actor.createdBy()},
               {"countedBreakdown", counted},
               {"countedCashMXN", pesos(countedCents)},
               {"countedCashUSD", dollars},
               {"expectedCashMXN", pesos(expected)},
               {"differenceMXN", pesos(countedCents - expected)}};
    // Kept beside the server's count for comparison; it does not enter the difference.
    if (clientCounted) update.set("clientCountedCashMXN", pesos(*clientCounted));
    c.tx.update(session->path(), std::move(update));
    // The register takes over the counted pieces in the same transaction that closes the session,
    // so the two cannot disagree.
    c.tx.update("registers/" + c.registerId, Map{{"cashBreakdown", counted}, {"lastUpdated", c.now}});
    return Map{{"sessionId", session->id()},
               {"expectedCashMXN", pesos(expected)},
               {"countedCashMXN", pesos(countedCents)},
               {"differenceMXN", pesos(countedCents - expected)}};
}

// Records a request only. No cash row is written here; the money moves in the books when the hub's
// side approves.
Map transferCreateAction(Context& c) {
    const std::string origin = requireId(c.payload, "originCajaId");
    const std::string destination = requireId(c.payload, "destinationCajaId");
    // The rights and branch checks were made for registerId, so the origin has to be that same
    // register.
    if (origin != c.registerId) fail(400, "Identificador inválido: originCajaId.");
    const std::int64_t amount = requireCents(c.payload, "amount");
    const auto notes = optionalText(c.payload, "notes");
    const auto breakdown = optionalBreakdown(c.payload, "cashBreakdown", pesoBreakdownKeys());

    // A transfer to the register itself skips the lookup and ends in the same refusal as an
    // unknown register or one that is no hub. The hub must share the organisation, but may stand
    // in another branch.
    auto hub = destination != origin ? c.tx.get("registers/" + destination) : std::nullopt;
    if (!hub || !hub->get("isHub").boolOr(false) || hub->get("orgId").stringOr("") != c.orgId)
        fail(400, "La caja destino no es una caja concentradora.");
    auto session = openSession(c.tx, c.registerId);
    if (!session) fail(409, kNoSession);
    if (amount <= 0) fail(400, "Ingresa un monto mayor a cero.");
    // An amount equal to the available cash passes; one cent more is refused.
    if (amount > availableCashCents(c.tx, c.registerId, *session)) fail(409, "Fondos insuficientes en la caja.");

    const std::string id = randomId();
    c.tx.set("register-transfers/" + id,
             Map{{"id", id},
                 {"orgId", c.orgId},
                 {"branchId", c.branchId},
                 {"originCajaId", origin},
                 {"destinationCajaId", destination},
                 {"status", "pending"},
                 {"amount", pesos(amount)},
                 {"fromRegister", Map{{"id", origin}, {"name", c.reg.get("description").stringOr(origin)}}},
                 {"notes", notes.value_or("")},
                 {"cashBreakdown", breakdown},
                 {"createdBy", c.actor.createdBy()},
                 {"createdAt", c.now}});
    return Map{{"transferId", id}};
}

// Whether a membership names the register among its registers ("cash", "debit" or "transfer", each an id
// or a list of ids).
bool membershipNamesRegister(const Map& membership, const std::string& registerId) {
    const Value& registers = membership.get("registers");
    if (!registers.isMap()) return false;
    for (const char* kind : {"cash", "debit", "transfer"}) {
        const Value& v = registers.asMap().get(kind);
        if (v.isString() && v.asString() == registerId) return true;
        if (v.isList())
            for (const auto& e : v.asList())
                if (e.isString() && e.asString() == registerId) return true;
    }
    return false;
}

// Either id is enough to recognise the sender. The checks for empty text matter: without them, a
// transfer with no employeeId would match any actor who has none either.
bool createdBy(const Map& transfer, const Actor& actor) {
    const Value& creator = transfer.get("createdBy");
    if (!creator.isMap()) return false;
    const std::string uid = creator.asMap().get("uid").stringOr("");
    const std::string employee = creator.asMap().get("employeeId").stringOr("");
    return (!uid.empty() && uid == actor.uid) || (!employee.empty() && employee == actor.employeeId);
}

// Here the context's register is the hub, not the origin. A rejection changes only the transfer's
// status; an approval also books the amount out of the origin and into the hub, with all rows tied
// to the transfer's id.
Map transferDecideAction(Context& c, bool approve) {
    const std::string transferId = requireId(c.payload, "transferId");
    // Only whoever answers for the hub decides, and never the one who sent the cash.
    const char* kNotHubKeeper = "Solo el responsable de la caja concentradora puede decidir esta transferencia.";
    // Checked before the transfer is read, so someone who does not keep this hub gets 403 whether
    // or not the transfer exists.
    if (!membershipNamesRegister(c.membership, c.registerId)) fail(403, kNotHubKeeper);
    auto transfer = c.tx.get("register-transfers/" + transferId);
    // A transfer meant for another hub or organisation gets the same 404 as one that does not
    // exist.
    if (!transfer || transfer->get("destinationCajaId").stringOr("") != c.registerId ||
        transfer->get("orgId").stringOr("") != c.orgId)
        fail(404, "Transferencia no encontrada.");
    if (createdBy(*transfer, c.actor)) fail(403, kNotHubKeeper);
    // Only a pending transfer can be decided, which keeps a repeated approval from booking the
    // cash twice.
    if (transfer->get("status").stringOr("") != "pending") fail(409, "La transferencia ya no está pendiente.");
    const std::string status = approve ? "posted" : "rejected";
    if (approve) {
        // The hub needs an open session because its income row is booked under that session's id.
        auto hubSession = openSession(c.tx, c.registerId);
        if (!hubSession) fail(409, kNoSession);
        const std::string origin = transfer->get("originCajaId").stringOr("");
        const std::int64_t amount = centsOf(transfer->get("amount").numberOr(0));
        // The origin may have no open session; its rows then carry an empty session id, and the
        // approval still goes through.
        auto originSession = openSession(c.tx, origin);
        // The origin's rows go under the organisation and branch stored in the transfer, since the
        // hub's branch in the context can be a different one.
        const std::string originOrg = transfer->get("orgId").stringOr(c.orgId);
        const std::string originBranch = transfer->get("branchId").stringOr(c.branchId);
        const std::string originSessionId = originSession ? originSession->id() : std::string();
        writeCashRow(
            c.tx, originOrg, originBranch,
            CashRow{origin, originSessionId, "transfer_out", "transferencia enviada", amount, "transferId", transferId},
            c.actor, c.now);
        writeCashRow(c.tx, c.orgId, c.branchId,
                     CashRow{c.registerId, hubSession->id(), "income", "transferencia recibida", amount, "transferId",
                             transferId},
                     c.actor, c.now);
        // The cash that moves is the amount in whole pesos (the bills and coins of its breakdown): the
        // centavos between the two are each drawer's rounding.
        const std::int64_t handed = nearestPesoCents(amount);
        // For 100.40 the cash handed over is 100.00, so the origin's rounding is 40 cents and the
        // hub's is -40. The origin's books then fall by 10040 - 40 = 10000 cents and the hub's
        // rise by 10040 - 40 = 10000, matching the bills that changed hands.
        writeRounding(c.tx, originOrg, originBranch, origin, originSessionId, amount - handed, "transferId", transferId,
                      {}, c.actor, c.now);
        writeRounding(c.tx, c.orgId, c.branchId, c.registerId, hubSession->id(), handed - amount, "transferId",
                      transferId, {}, c.actor, c.now);
    }
    // Reached for both decisions. Sharing the transaction with the rows above means that a
    // "posted" status is never stored without them.
    c.tx.update("register-transfers/" + transferId,
                Map{{"status", status}, {"decidedAt", c.now}, {"decidedBy", c.actor.createdBy()}});
    return Map{{"transferId", transferId}, {"status", status}};
}

}  // namespace

// Every action passes the same checks in the same order: the payload, the three ids, the caller,
// the caller's rights at the branch, and the register's place in that branch. An unknown action is
// refused last, so a caller without rights learns of the missing rights first.
Reply updateRegisterOnCall(const TxRunner& run, const Call& call) {
    return runGuarded(run, call, true, [&](Tx& tx) -> Reply {
        const Value& data = call.body.get("data");
        if (!data.isMap()) fail(400, "La solicitud no contiene datos.");
        const Map& payload = data.asMap();
        const std::string action = payload.get("action").stringOr("");
        const std::string orgId = requireId(payload, "orgId");
        const std::string branchId = requireId(payload, "branchId");
        const std::string registerId = requireId(payload, "registerId");
        const Actor actor = loadActor(tx, call.uid);
        Map membership = requireCashier(tx, actor, orgId, branchId);
        Map reg = requireRegisterOfBranch(tx, registerId, orgId, branchId);
        // The values are matched to the members by position, so this list must follow the order in
        // which Context declares them.
        Context c{tx, payload, actor, orgId, branchId, registerId, std::move(reg), serverNow(), std::move(membership)};
        if (action == "open") return Reply{200, ok(openAction(c))};
        if (action == "balance") return Reply{200, ok(balanceAction(c))};
        if (action == "close") return Reply{200, ok(closeAction(c))};
        if (action == "transfer-create") return Reply{200, ok(transferCreateAction(c))};
        // For the two decisions registerId must name the destination hub, whereas
        // "transfer-create" expects the origin there.
        if (action == "transfer-post") return Reply{200, ok(transferDecideAction(c, true))};
        if (action == "transfer-reject") return Reply{200, ok(transferDecideAction(c, false))};
        fail(400, "Acción inválida.");
    });
}

}  // namespace localcloud::fn
