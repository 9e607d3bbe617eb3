// createSaleHttp: records a sale as a new order document of the day, with its order number, and, for a
// sale paid in counted cash at creation, the cash movement in the register.
#include "localcloud/functions/cash_drawer.h"
#include "localcloud/functions/sales_functions.h"
#include "platform/log.h"

#include <QCryptographicHash>
#include <QDate>
#include <QRegularExpression>

namespace localcloud::fn {

using cloud::Map;
using cloud::Value;

namespace {

// Gives 64 lowercase hex digits. The digest stands in for a whole request when a repeat is
// compared with what was stored.
std::string sha256Hex(const std::string& text) {
    return QCryptographicHash::hash(QByteArray::fromStdString(text), QCryptographicHash::Sha256).toHex().toStdString();
}

// The call's idempotency key, checked; none when the body has none.
std::optional<std::string> idempotencyKey(const Map& body) {
    const Value& key = body.get("idempotencyKey");
    // A null key means the caller asked for no receipt, which is different from a malformed key,
    // refused below.
    if (key.isNull()) return std::nullopt;
    static const QRegularExpression shape(QStringLiteral("^[A-Za-z0-9_-]{8,128}$"));
    // The allowed characters leave out the slash, so the key stays within one segment when it
    // becomes part of the receipt's path.
    if (!key.isString() || !shape.match(QString::fromStdString(key.asString())).hasMatch())
        fail(400, "Identificador inválido: idempotencyKey.");
    return key.asString();
}

}  // namespace

// Runs a handler's body through the runner and turns an FnError or other standard exception into a
// reply, in the shape registerShape selects. With an idempotency key, a successful reply is stored
// as a receipt, and a repeat of the same request gets that reply without running the body again.
Reply runGuarded(const TxRunner& run, const Call& call, bool registerShape, const std::function<Reply(Tx&)>& body) {
    Reply reply;
    try {
        const std::optional<std::string> key = idempotencyKey(call.body);
        if (!key) {
            // The reply is assigned as a whole, so if the runner calls the lambda more than once,
            // the last result replaces the earlier ones.
            run([&](Tx& tx) { reply = body(tx); });
            return reply;
        }
        Map request = call.body;
        // The key is left out of the digest, which therefore covers just the data of the
        // operation.
        request.erase("idempotencyKey");
        const std::string bodyHash = sha256Hex(cloud::toJsonText(request));
        // User and function are part of the path, so the same key sent by another user or to
        // another function does not find this receipt.
        const std::string receiptPath = "function-receipts/" + call.uid + "_" + call.function + "_" + *key;
        run([&](Tx& tx) {
            // The receipt is looked up through the same Tx that later writes it along with the
            // body's own changes. Looking it up outside would separate the check from the work it
            // guards.
            if (auto previous = tx.get(receiptPath)) {
                // A known key with a different digest is a new operation under a used key, so it
                // is refused instead of being answered with an unrelated result.
                if (previous->get("bodySha256").stringOr("") != bodyHash)
                    fail(409, "Esta operación ya fue registrada con otros datos.");
                reply = Reply{static_cast<int>(previous->get("status").intOr(200)),
                              previous->get("reply").isMap() ? previous->get("reply").asMap() : Map{}};
                return;
            }
            reply = body(tx);
            // Only a 200 is remembered. A body that fails throws past this point, so the caller
            // can correct the cause and try again with the same key.
            if (reply.status == 200)
                tx.set(receiptPath, Map{{"function", call.function},
                                        {"uid", call.uid},
                                        {"bodySha256", bodyHash},
                                        {"status", static_cast<std::int64_t>(reply.status)},
                                        {"reply", reply.body},
                                        {"createdAt", serverNow()}});
        });
    } catch (const FnError& e) {
        // An FnError carries a status and a message meant for the caller, so both are passed on.
        return registerShape ? registerErrorReply(e.status(), e.message()) : errorReply(e.status(), e.message());
    } catch (const std::exception& e) {
        // The text of an unexpected exception goes to the log alone; the caller sees a generic
        // 500.
        corvane::log::record("localcloud.functions", "function failed", corvane::log::kError, e.what());
        return registerShape ? registerErrorReply(500, "Error interno.") : errorReply(500, "Error interno.");
    }
    return reply;
}

namespace {

// The sold lines, checked and rebuilt with the kinds the order reader expects.
cloud::List validatedLines(const Map& sale) {
    const Value& products = sale.get("products");
    // A sale needs between 1 and 500 lines. The list is checked for its kind first, because asList
    // is called on it right after.
    if (!products.isList() || products.asList().empty() || products.asList().size() > 500)
        fail(400, "La venta no tiene productos válidos.");
    cloud::List lines;
    int n = 0;
    for (const auto& item : products.asList()) {
        ++n;
        const std::string bad = "Producto inválido en la línea " + std::to_string(n) + ".";
        if (!item.isMap()) fail(400, bad);
        const Map& line = item.asMap();
        const Value& id = line.get("id");
        const Value& name = line.get("name");
        if (!id.isString() || id.asString().empty() || id.asString().size() > 200) fail(400, bad);
        if (!name.isString() || name.asString().empty() || name.asString().size() > 500) fail(400, bad);
        // The price goes to cents here and back to pesos when stored, so the order holds the
        // amount as it was checked rather than the raw number sent.
        const std::int64_t price = requireCents(line, "price");
        const Value& qty = line.get("quantity");
        // The quantity must be held as an integer from 1 to 99999; a fraction or a number sent as
        // text is refused.
        if (!qty.isInt() || qty.asInt() < 1 || qty.asInt() > 99'999) fail(400, bad);
        const Value& product = line.get("product");
        if (!product.isNull() && !product.isMap()) fail(400, bad);
        // Only these five fields are carried over, so anything else the terminal put in a line
        // does not reach the order. A missing product is kept as null.
        lines.push_back(
            Map{{"id", id}, {"name", name}, {"price", pesos(price)}, {"quantity", qty}, {"product", product}});
    }
    return lines;
}

// Numbers run per branch and per day, since both are in the counter's path. A new day finds no
// counter document and starts again at 1.
std::int64_t nextOrderNumber(Tx& tx, const std::string& branchId, cloud::Timestamp now) {
    const std::string day = now.toDateTime().date().toString("yyyyMMdd").toStdString();
    const std::string path = "order-counters/" + branchId + "_" + day;
    auto counter = tx.get(path);
    // With a stored last of 41 this gives 42. Reading and writing through the same Tx as the order
    // ties the number to the sale that uses it.
    const std::int64_t next = (counter ? counter->get("last").intOr(0) : 0) + 1;
    tx.set(path, Map{{"branchId", branchId}, {"day", day}, {"last", next}});
    return next;
}

// Shared by a new sale and a repeated one, so both answers look alike. The sale_id returned is the
// order's own id, not the id the terminal sent.
Reply saleReply(const std::string& orderId, const Value& orderNumber) {
    return Reply{200, Map{{"success", true}, {"sale_id", orderId}, {"orderNumber", orderNumber}}};
}

}  // namespace

// Repeats are caught at two levels: by the idempotency key in runGuarded, when there is one, and
// by the sale's own id below, which works without a key. After that come the checks, then the
// writes: order, cash movements, payment and the record of the request.
Reply createSaleHttp(const TxRunner& run, const Call& call) {
    return runGuarded(run, call, false, [&](Tx& tx) -> Reply {
        const Value& saleValue = call.body.get("sale");
        if (!saleValue.isMap()) fail(400, "La solicitud no contiene una venta.");
        const Map& sale = saleValue.asMap();
        const std::string saleId = requireId(sale, "id");
        const std::string orgId = requireId(sale, "orgId");
        const std::string branchId = requireId(sale, "branchId");

        const Actor actor = loadActor(tx, call.uid);
        // The membership returned by the access check is kept, because the warehouse check below
        // reads its assigned warehouses.
        const Map membership = requireCashier(tx, actor, orgId, branchId);

        // A repeated request (the terminal retrying the same sale) gets the first answer.
        const std::string requestPath = "sale-requests/" + call.uid + "_" + saleId;
        // This digest covers the sale alone, not the rest of the body. The same sale id with a
        // changed total, for instance, gets the 409 below.
        const std::string bodyHash = sha256Hex(cloud::toJsonText(sale));
        if (auto previous = tx.get(requestPath)) {
            if (previous->get("bodySha256").stringOr("") != bodyHash)
                fail(409, "Esta venta ya fue registrada con otros datos.");
            const std::string orderId = previous->get("orderId").stringOr("");
            auto order = tx.get("orders/" + orderId);
            // If the order has since been removed, the repeat still succeeds with the stored order
            // id, but its number is null.
            return saleReply(orderId, order ? order->get("orderNumber") : Value());
        }

        std::optional<std::string> clientId;
        if (const Value& c = sale.get("clientId"); c.isString()) {
            // The trimmed text is wrapped in a small map so that optionalId, which reads a field
            // by name, can check it: " c1 " is checked as "c1".
            Map trimmed{{"clientId", QString::fromStdString(c.asString()).trimmed()}};
            clientId = optionalId(trimmed, "clientId");
        } else if (!c.isNull()) {
            fail(400, "Identificador inválido: clientId.");
        }
        const std::optional<std::string> cajaId = optionalId(sale, "cajaId");
        const std::optional<std::string> warehouseId = optionalId(sale, "warehouseId");
        Map reg;
        // Without a cajaId the register stays an empty map. That is enough for an unpaid sale; a
        // paid one is refused further down.
        if (cajaId) reg = requireRegisterOfBranch(tx, *cajaId, orgId, branchId);
        if (warehouseId) {
            bool allowed = false;
            // The warehouse is accepted if the membership lists it or if it is the branch's
            // default. The branch document is read only when the list does not settle it.
            if (const Value& w = membership.get("assignedWarehouses"); w.isList())
                for (const auto& id : w.asList()) allowed = allowed || (id.isString() && id.asString() == *warehouseId);
            if (!allowed)
                if (auto branch = tx.get("branches/" + branchId))
                    allowed = branch->get("defaultWarehouseId").stringOr("") == *warehouseId;
            if (!allowed) fail(400, "El almacén no está asignado a esta sucursal.");
        }

        cloud::List lines = validatedLines(sale);
        const std::int64_t total = requireCents(sale, "total");
        const std::int64_t paidIn = requireCents(sale, "totalPaid");
        // A sale is created either unpaid or paid in full: for a total of 9990, totalPaid may be 0
        // or 9990, and 5000 is refused.
        if (paidIn != 0 && paidIn != total) fail(400, "Monto inválido: totalPaid.");
        const std::int64_t totalPaid = paidIn == 0 ? 0 : total;
        const auto cashReceived = optionalCents(sale, "cashReceived");
        const auto cashChange = optionalCents(sale, "cashChange");
        const std::int64_t changeRemaining = optionalCents(sale, "changeRemaining").value_or(0);
        const bool printKitchenOnly = optionalBool(sale, "printKitchenOnly", false);
        const bool isTakeaway = optionalBool(sale, "isTakeaway", false);
        const bool isDriveThru = optionalBool(sale, "isDriveThru", false);
        const auto cashBreakdown = optionalBreakdown(sale, "cashBreakdown", breakdownKeys());
        const auto changeBreakdown = optionalBreakdown(sale, "cashChangeBreakdown", breakdownKeys());
        const auto paymentMethod = optionalText(sale, "paymentMethod");
        const auto paymentForm = optionalText(sale, "paymentForm");
        const auto tableOrCustomerName = optionalText(sale, "tableOrCustomerName");
        const auto notes = optionalText(sale, "notes");
        const Value& from = sale.get("from");
        if (!from.isNull() && !from.isString()) fail(400, "Valor inválido: from.");

        std::optional<cloud::DocumentSnapshot> session;
        CashTaken cash;
        // The cash checks apply only when something was paid, so an unpaid sale needs neither a
        // cash register nor an open session.
        if (totalPaid > 0) {
            if (paymentMethod.value_or("") != "cash") fail(400, "Solo el efectivo se cobra al crear la venta.");
            if (!cajaId || !isCashRegister(reg)) fail(400, "La caja no es una caja de efectivo.");
            session = openSession(tx, *cajaId);
            if (!session) fail(409, "La caja no tiene una sesión abierta.");
            // The cash may be short by less than one peso: for a total of 9990, receiving 9900
            // passes because 10000 is above 9990, while 9890 is refused.
            if (!cashReceived || *cashReceived + 100 <= total) fail(400, "El efectivo recibido no cubre el total.");
            // Change that is still owed is passed separately from what was handed back. The dollar
            // field is left empty, so dollars reach this sale only through the counted bills.
            cash = takeCash(CashFacts{cashBreakdown, *cashReceived, std::nullopt, changeBreakdown,
                                      cashChange.value_or(0), changeRemaining},
                            dollarPriceOf(tx, orgId));
            // The limit covers change given and change owed together. For a total of 8050 and
            // 10000 received without counts, the excess of 1950 allows 2000, so 1500 handed back
            // plus 500 owed passes and 2100 in all does not.
            requireRuleChange(cash, total, "cashChange");
        }

        const cloud::Timestamp now = serverNow();
        // The number is taken after the checks above, so a sale they refuse does not use one up.
        const std::int64_t orderNumber = nextOrderNumber(tx, branchId, now);
        const std::string orderId = randomId();
        const std::int64_t balance = std::max<std::int64_t>(0, total - totalPaid);
        // A sale with a total of zero has no balance and is therefore paid at once, without any
        // cash movement.
        const char* paymentStatus = balance == 0 ? "paid" : (totalPaid > 0 ? "partial" : "pending");

        Map order{{"id", orderId},
                  {"orderNumber", orderNumber},
                  {"orgId", orgId},
                  {"branchId", branchId},
                  {"clientId", clientId},
                  {"status", "pending"},
                  {"products", lines},
                  {"total", pesos(total)},
                  {"totalPaid", pesos(totalPaid)},
                  {"balance", pesos(balance)},
                  {"paymentStatus", paymentStatus}};
        // These optional fields are left out of the order when they were not sent, unlike the
        // fields further down that are written as null.
        if (paymentMethod) order.set("paymentMethod", *paymentMethod);
        if (tableOrCustomerName) order.set("tableOrCustomerName", *tableOrCustomerName);
        if (notes) order.set("notes", *notes);
        if (cashReceived) order.set("cashReceived", pesos(*cashReceived));
        if (cashChange) order.set("cashChange", pesos(*cashChange));
        order.set("printKitchenOnly", printKitchenOnly);
        order.set("isTakeaway", isTakeaway);
        order.set("isDriveThru", isDriveThru);
        order.set("change", pesos(cashChange.value_or(0)));
        order.set("source", from.stringOr("POS"));
        order.set("timestamp", now);
        order.set("changeRemaining", pesos(changeRemaining));
        order.set("changeBreakdown", changeBreakdown);
        // Written as explicit nulls so that the keys are present from the start; the three invoice
        // fields are filled in when an invoice is issued.
        for (const char* k : {"comment", "orderId", "invoiceId", "invoiceUuid", "invoiceStatus"}) order.set(k, Value());
        if (cajaId) order.set("cajaId", *cajaId);
        if (warehouseId) order.set("warehouseId", *warehouseId);
        if (paymentForm) order.set("paymentForm", *paymentForm);
        // The document goes under a server-made id, so the terminal's id is kept here to link the
        // two.
        order.set("clientSaleId", saleId);
        order.set("createdBy", actor.createdBy());
        tx.set("orders/" + orderId, std::move(order));

        // The same condition guarded the cash checks, so the register id, the session and the cash
        // received are all filled in here.
        if (totalPaid > 0) {
            // One id is shared by the sale movement, the rounding movement and the payment
            // document, which lets them be matched later.
            const std::string paymentId = randomId();
            writeCashRow(tx, orgId, branchId,
                         CashRow{*cajaId, session->id(), "sale", "venta", total, "saleId", orderId, paymentId}, actor,
                         now);
            // In the example of 10000 received, 2000 out and a total of 8050, this writes a
            // rounding of 50, and 8050 - 50 equals the 8000 that the drawer gained.
            writeRounding(tx, orgId, branchId, *cajaId, session->id(), cash.rounding(total), "orderRef", orderId,
                          paymentId, actor, now);
            // Holds the same fields as a payment made later through createPaymentHttp. Since only
            // cash is accepted at creation, the method is fixed, and the form falls back to 01
            // when none was sent.
            tx.set("order-payments/" + paymentId, Map{{"orderId", orderId},
                                                      {"orgId", orgId},
                                                      {"branchId", branchId},
                                                      {"registerId", *cajaId},
                                                      {"paymentMethod", "cash"},
                                                      {"paymentForm", paymentForm ? Value(*paymentForm) : Value("01")},
                                                      {"cardType", Value()},
                                                      {"referenceNumber", Value()},
                                                      {"amount", pesos(total)},
                                                      {"cashReceived", pesos(*cashReceived)},
                                                      {"changeGiven", pesos(cashChange.value_or(0))},
                                                      {"createdBy", actor.createdBy()},
                                                      {"createdAt", now},
                                                      {"roundingMXN", pesos(cash.rounding(total))}});
            adjustRegisterBreakdown(tx, *cajaId, cashBreakdown, changeBreakdown, now);
        }

        // This is the record the repeat check near the top looks for. It goes through the same Tx
        // as the order, so a retry after a lost answer finds the order instead of creating a
        // second one.
        tx.set(requestPath, Map{{"orderId", orderId}, {"bodySha256", bodyHash}, {"createdAt", now}});
        return saleReply(orderId, orderNumber);
    });
}

}  // namespace localcloud::fn
