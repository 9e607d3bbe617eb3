// createPaymentHttp: records a payment against an order's outstanding balance; cash payments also move
// the register's cash.
#include "localcloud/functions/cash_drawer.h"
#include "localcloud/functions/order_rules.h"
#include "localcloud/functions/sales_functions.h"

namespace localcloud::fn {

using cloud::Map;
using cloud::Value;

// The request is checked in full before the first write: the order and the cashier's access, then
// the form of the payment, the amounts, and last the register and its session. The writes at the
// end rely on those checks, above all on the optionals being filled for cash.
Reply createPaymentHttp(const TxRunner& run, const Call& call) {
    return runGuarded(run, call, false, [&](Tx& tx) -> Reply {
        const Map& body = call.body;
        const std::string orgId = requireId(body, "orgId");
        const std::string branchId = requireId(body, "branchId");
        const std::string saleId = requireId(body, "saleId");
        const std::string registerId = requireId(body, "registerId");

        auto stored = tx.get("orders/" + saleId);
        // An order of another organisation or branch gets the same 404 as a missing one, so the
        // answer does not reveal that it exists.
        if (!stored || stored->get("orgId").stringOr("") != orgId || stored->get("branchId").stringOr("") != branchId)
            fail(404, "La orden no existe.");
        const Map& order = *stored;
        const Actor actor = loadActor(tx, call.uid);
        requireCashier(tx, actor, orgId, branchId);
        if (isCancelledStatus(order.get("status"))) fail(409, "La orden está cancelada.");

        const auto method = optionalText(body, "paymentMethod").value_or("");
        const auto form = optionalText(body, "paymentForm").value_or("");
        if (method != "cash" && method != "card" && method != "transfer") fail(400, "Método de pago inválido.");
        // The form has to belong to the method: cash goes with 01, transfer with 03, and card with
        // 04 or 28. Cash sent with 04 is refused though both values are known.
        const bool formOk = (method == "cash" && form == "01") || (method == "transfer" && form == "03") ||
                            (method == "card" && (form == "04" || form == "28"));
        if (!formOk) fail(400, "Forma de pago inválida.");
        const Value& cardType = body.get("cardType");
        // A null card type passes and is stored as null in the payment; otherwise it must be one
        // of the two texts.
        if (!cardType.isNull() &&
            !(cardType.isString() && (cardType.asString() == "debit" || cardType.asString() == "credit")))
            fail(400, "Tipo de tarjeta inválido.");
        const Value& reference = body.get("referenceNumber");
        if (!reference.isNull() && !(reference.isString() && reference.asString().size() <= 64))
            fail(400, "Referencia inválida.");

        const std::int64_t amount = requireCents(body, "amount");
        const auto cashReceived = optionalCents(body, "cashReceived");
        const std::int64_t changeGiven = optionalCents(body, "changeGiven").value_or(0);
        const auto cashBreakdown = optionalBreakdown(body, "cashBreakdown", breakdownKeys());
        const auto changeBreakdown = optionalBreakdown(body, "changeBreakdown", breakdownKeys());
        std::optional<double> receivedDollars;  // an amount typed in dollars (checked as an amount)
        // The call to optionalCents serves as the check and tells whether the field is there. The
        // value kept is the number of dollars as typed, since takeCash needs it before conversion
        // to pesos.
        if (optionalCents(body, "cashReceivedUSD")) receivedDollars = body.get("cashReceivedUSD").toDouble();

        const std::int64_t outstanding = outstandingCents(order);
        // Paying exactly the outstanding balance is allowed. Together with this check, the
        // subtraction for the new balance cannot go below zero.
        if (amount > outstanding) fail(409, "El monto excede el saldo pendiente.");
        const std::int64_t paidBefore = centsOf(order.get("totalPaid").numberOr(0));
        // A zero amount is accepted only for an order that owes nothing. It returns before the
        // register is looked up, so it needs no open session and records no payment.
        if (amount == 0) {
            if (outstanding != 0) fail(400, "Monto inválido: amount.");
            // Nothing owed and nothing paid: the order stays as it is.
            return Reply{200, Map{{"success", true},
                                  {"saleId", saleId},
                                  {"totalPaid", pesos(paidBefore)},
                                  {"balance", 0.0},
                                  {"paymentStatus", order.get("paymentStatus").stringOr("paid")}}};
        }

        // Card and transfer payments need a register of this branch too; only the open session and
        // the cash checks are limited to cash.
        const Map reg = requireRegisterOfBranch(tx, registerId, orgId, branchId);
        std::optional<cloud::DocumentSnapshot> session;
        CashTaken cash;
        if (method == "cash") {
            if (!isCashRegister(reg)) fail(400, "La caja no es una caja de efectivo.");
            session = openSession(tx, registerId);
            if (!session) fail(409, "La caja no tiene una sesión abierta.");
            // Cash may fall short by less than one peso. For an amount of 5050, receiving 5000
            // passes because 5100 is above 5050, while 4950 is refused because 5050 is not.
            if (!cashReceived || *cashReceived + 100 <= amount) fail(400, "El efectivo recibido no cubre el monto.");
            if (changeGiven > *cashReceived) fail(400, "Monto inválido: changeGiven.");
            // The last 0 is the change still owed: this call has no such field, so what is
            // declared or counted as change is all that goes out.
            cash = takeCash(CashFacts{cashBreakdown, *cashReceived, receivedDollars, changeBreakdown, changeGiven, 0},
                            dollarPriceOf(tx, orgId));
            requireRuleChange(cash, amount, "changeGiven");
        } else if (changeGiven != 0) {
            // Without cash there is nothing to give change from, so a value other than zero is an
            // error rather than being ignored.
            fail(400, "Monto inválido: changeGiven.");
        }
        // For an amount of 5050 paid with 5000 and no change, the rounding is 5000 - 0 - 5050 =
        // -50.
        const std::int64_t rounding = method == "cash" ? cash.rounding(amount) : 0;

        const cloud::Timestamp now = serverNow();
        const std::int64_t totalPaid = paidBefore + amount;
        const std::int64_t balance = std::max<std::int64_t>(0, outstanding - amount);
        // An order owing 10000 that receives 4000 keeps a balance of 6000 and becomes partial; a
        // further 6000 makes it paid.
        const char* status = balance == 0 ? "paid" : "partial";
        Map update{{"totalPaid", pesos(totalPaid)},
                   {"balance", pesos(balance)},
                   {"paymentStatus", status},
                   {"paymentMethod", method},
                   {"paymentForm", form}};
        // These fields describe the latest cash payment and replace those of an earlier one, while
        // totalPaid accumulates. A later card payment leaves them untouched. Reading cashReceived
        // is valid here because the cash branch above refused the request without it.
        if (method == "cash") {
            update.set("cashReceived", pesos(*cashReceived));
            update.set("cashChange", pesos(changeGiven));
            update.set("change", pesos(changeGiven));
            if (changeBreakdown) update.set("changeBreakdown", *changeBreakdown);
        }
        tx.update("orders/" + saleId, std::move(update));

        const std::string paymentId = randomId();
        // Each payment gets a document of its own, so the history survives the overwriting of the
        // order's fields. For card and transfer, cashReceived is stored as the amount itself.
        tx.set("order-payments/" + paymentId, Map{{"orderId", saleId},
                                                  {"orgId", orgId},
                                                  {"branchId", branchId},
                                                  {"registerId", registerId},
                                                  {"paymentMethod", method},
                                                  {"paymentForm", form},
                                                  {"cardType", cardType},
                                                  {"referenceNumber", reference},
                                                  {"amount", pesos(amount)},
                                                  {"cashReceived", pesos(method == "cash" ? *cashReceived : amount)},
                                                  {"changeGiven", pesos(changeGiven)},
                                                  {"createdBy", actor.createdBy()},
                                                  {"createdAt", now},
                                                  {"roundingMXN", pesos(rounding)}});
        if (method == "cash") {
            // The sale movement carries the amount charged, not the cash that moved. The rounding
            // movement that follows makes up the rest: in the case above, 5050 - 50 gives the 5000
            // that entered the drawer. Both carry the same payment id.
            writeCashRow(tx, orgId, branchId,
                         CashRow{registerId, session->id(), "sale", "venta", amount, "saleId", saleId, paymentId},
                         actor, now);
            writeRounding(tx, orgId, branchId, registerId, session->id(), rounding, "orderRef", saleId, paymentId,
                          actor, now);
            // Passes on the counts received and handed back; either is empty when the request had
            // no breakdown.
            adjustRegisterBreakdown(tx, registerId, cashBreakdown, changeBreakdown, now);
        }
        return Reply{200, Map{{"success", true},
                              {"saleId", saleId},
                              {"totalPaid", pesos(totalPaid)},
                              {"balance", pesos(balance)},
                              {"paymentStatus", status}}};
    });
}

}  // namespace localcloud::fn
