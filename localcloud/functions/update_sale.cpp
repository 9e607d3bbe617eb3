// updateSaleHttp: cancels an order; the cash taken for it is refunded from an open cash register when the
// reason asks for it.
#include "localcloud/functions/cash_drawer.h"
#include "localcloud/functions/order_rules.h"
#include "localcloud/functions/sales_functions.h"

#include <array>

namespace localcloud::fn {

using cloud::Map;
using cloud::Value;

namespace {

// Describes what cancelling under one label undoes. The two flags are independent: damaged goods
// return the cash but not the stock. reverseStock is only recorded on the order here, while
// reverseCash can also lead to a refund row.
struct Reason {
    const char* label;
    bool reverseCash;
    bool reverseStock;
};
// The labels are compared byte for byte with the request's cancelReason, so capitals and accents
// count. The array size must match the rows: a spare row would hold a null label, which the
// comparison in updateSaleHttp would then read.
constexpr std::array<Reason, 5> kReasons{{{"No recogió", false, true},
                                          {"No completó pago", false, true},
                                          {"Devolución normal", true, true},
                                          {"Error de captura", true, true},
                                          {"Producto dañado (Merma)", true, false}}};

// The signed movements that reference the order under `key`: its payments ("saleId"), their roundings
// and earlier refunds ("orderRef").
std::int64_t sumRows(Tx& tx, const std::string& key, const std::string& orderId) {
    // One query per key, so a row is counted under the field it was filed with. With no matching
    // rows the total is 0.
    cloud::QuerySpec querySpec;
    querySpec.collectionPath = "register-transactions";
    querySpec.filters.push_back({key, cloud::Op::Eq, orderId});
    std::int64_t total = 0;
    for (const auto& row : tx.query(querySpec)) total += signedCentsOf(row.data());
    return total;
}

}  // namespace

Reply updateSaleHttp(const TxRunner& run, const Call& call) {
    return runGuarded(run, call, false, [&](Tx& tx) -> Reply {
        const Map& body = call.body;
        if (body.get("action").stringOr("") != "cancel") fail(400, "Acción inválida.");
        const std::string saleId = requireId(body, "saleId");
        const auto currentRegisterId = optionalId(body, "currentRegisterId");

        auto stored = tx.get("orders/" + saleId);
        if (!stored) fail(404, "La orden no existe.");
        const std::string orgId = stored->get("orgId").stringOr("");
        const std::string branchId = stored->get("branchId").stringOr("");
        const Actor actor = loadActor(tx, call.uid);
        // The rights are checked against the organisation and branch stored on the order, not
        // against anything the request claims.
        requireCashier(tx, actor, orgId, branchId);

        const std::string label = body.get("cancelReason").stringOr("");
        const Reason* reason = nullptr;
        // A missing cancelReason becomes the empty label, which matches no row and ends in the 400
        // below.
        for (const auto& r : kReasons)
            if (label == r.label) reason = &r;
        if (!reason) fail(400, "Motivo de cancelación inválido.");

        const Reply done{200, Map{{"success", true}, {"saleId", saleId}, {"status", "cancelled"}}};
        // Cancelling twice gives the same success reply and writes nothing, so a repeated request
        // cannot refund twice. The reason is checked first, so a repeat with an unknown label
        // still gets 400.
        if (isCancelledStatus(stored->get("status"))) return done;

        const bool reverseStock = reason->reverseStock;
        const bool reverseCash = reason->reverseCash && stored->get("totalPaid").numberOr(0) > 0;
        const cloud::Timestamp now = serverNow();
        if (reverseCash) {
            // What the order's cash left in the drawers, handed back in whole pesos (rounded up when a dollar's
            // worth left centavos).
            const std::int64_t held = sumRows(tx, "saleId", saleId) + sumRows(tx, "orderRef", saleId);
            // Refunds already filed lower the sum, so only what remains is paid. For example,
            // 10050 cents held become a refund of 10100, while a zero or negative balance gives
            // none.
            const std::int64_t refund = held > 0 ? ceilToPesoCents(held) : 0;
            if (refund > 0) {
                const char* noSession = "La caja no tiene una sesión abierta para reembolsar.";
                // A register is demanded only once there is cash to hand back; an order that left
                // none can be cancelled without one.
                if (!currentRegisterId) fail(409, noSession);
                const Map reg = requireRegisterOfBranch(tx, *currentRegisterId, orgId, branchId);
                if (!isCashRegister(reg)) fail(409, noSession);
                auto session = openSession(tx, *currentRegisterId);
                if (!session) fail(409, noSession);
                // The row carries the order's id as "orderRef", one of the two keys summed above,
                // so it counts in any later sum for this order.
                writeCashRow(
                    tx, orgId, branchId,
                    CashRow{*currentRegisterId, session->id(), "refund", "reembolso", refund, "orderRef", saleId},
                    actor, now);
            }
        }
        // The stored reverseCash is the computed value, not the reason's flag. It can be true
        // without a refund row, when totalPaid is positive but the drawers hold nothing for the
        // order.
        tx.update("orders/" + saleId, Map{{"status", "cancelled"},
                                          {"cancelReason", label},
                                          {"reverseCash", reverseCash},
                                          {"reverseStock", reverseStock},
                                          {"cancelledAt", now},
                                          {"cancelledBy", actor.createdBy()}});
        return done;
    });
}

}  // namespace localcloud::fn
