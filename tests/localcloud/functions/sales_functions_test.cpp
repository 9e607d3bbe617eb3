// The sale, payment, cancellation, invoice and register functions over the real local cloud: the documents
// they write read back through the terminal's own readers, repeats and refusals write nothing.
#include "cloud/value_json.h"
#include "features/cajas/data/firebase_register_repo.h"
#include "features/cajas/domain/register_ledger.h"
#include "features/orders/domain/entities/sale_order.h"
#include "platform/clock.h"
#include "support/test_cloud.h"

using testcloud::Json;

namespace {

// Adds readers to the shared fixture: the tests look at stored documents through the same classes
// the terminal uses, so a field written with the wrong name or type shows up as a wrong value
// here.
class SalesFunctions : public testcloud::FunctionsTest {
protected:
    // Opens with no dollars in the drawer, so `base` alone is the starting cash that the sums in
    // the tests build on.
    void openRegister(const std::string& id, double base, const std::string& token = {}) {
        ok("updateRegisterOnCall",
           testcloud::registerOp("open", id,
                                 {{"baseCashMXN", base},
                                  {"baseCashUSD", 0},
                                  {"exchangeRateUsed", 17.5},
                                  {"deviceLocation", {{"latitude", 25.67}, {"longitude", -100.3}}}}),
           token);
    }
    SaleOrder order(const std::string& id) {
        auto data = cloud_.store->get("orders/" + id);
        EXPECT_TRUE(data.has_value());
        return SaleOrder::fromJson(*data);
    }
    // Computes the drawer's cash as the terminal does: takes the register's open session, keeps
    // the movements that belong to it by its opening time, and adds them to the base. Earlier
    // shifts do not count. Without an open session the result is 0.
    double theoreticalCash(const std::string& registerId) {
        auto session = registers::openSessionOf(
            registers::sessionsOf(cloud_.docs("register-sessions", {{"registerId", cloud::Op::Eq, registerId}})));
        if (!session) return 0;
        auto rows =
            registers::scopeToSession(registers::transactionsNewestFirst(registers::movementsOf(cloud_.docs(
                                          "register-transactions", {{"registerId", cloud::Op::Eq, registerId}}))),
                                      session->openedAt);
        return registers::theoreticalCash(*session, rows);
    }
};

}  // namespace

TEST_F(SalesFunctions, EveryWrittenDocumentReadsBackThroughTheTerminalReaders) {
    openRegister("caja-1", 500.0);
    openRegister("hub-1", 0.0, cloud_.tokenOf(cloud_.supervisor));
    // Must come before the pending sale: the checks below expect order number 1 for this one and 2
    // for the other.
    const Json paid = ok("createSaleHttp", testcloud::countedCashSale("1700000000001", 178.0, 200.0,
                                                                      testcloud::breakdown({{"bill200", 1}})));
    const Json pending = ok("createSaleHttp", testcloud::pendingSale("1700000000002", 25.5, false));
    // Pays 10.25 of 25.50 by card and leaves 15.25. The unused breakdowns are sent as null, which
    // the function has to accept like a missing field.
    ok("createPaymentHttp", Json{{"orgId", "org-demo"},
                                 {"branchId", "suc-centro"},
                                 {"saleId", pending["sale_id"]},
                                 {"registerId", "caja-1"},
                                 {"amount", 10.25},
                                 {"paymentForm", "28"},
                                 {"paymentMethod", "card"},
                                 {"cashReceived", 10.25},
                                 {"changeGiven", 0},
                                 {"cardType", "debit"},
                                 {"referenceNumber", "A1"},
                                 {"cashBreakdown", nullptr},
                                 {"changeBreakdown", nullptr}});
    // Asks for the cash back, so a refund of 178 is written next to the original sale and the
    // drawer returns to its base.
    ok("updateSaleHttp", Json{{"action", "cancel"},
                              {"saleId", paid["sale_id"]},
                              {"cancelReason", "Devolución normal"},
                              {"reverseCash", true},
                              {"reverseStock", true},
                              {"currentRegisterId", "caja-1"},
                              {"cancelledBy", {{"id", "EMP-0001"}, {"name", "Ana"}}}});
    ok("updateRegisterOnCall", testcloud::registerOp("transfer-create", "caja-1",
                                                     {{"originCajaId", "caja-1"},
                                                      {"destinationCajaId", "hub-1"},
                                                      {"amount", 100.0},
                                                      {"notes", "Corte"},
                                                      {"cashBreakdown", {{"bill100", 1}}}}));

    const auto orders = cloud_.docs("orders");
    ASSERT_EQ(orders.size(), 2u);
    for (const auto& d : orders) {
        SCOPED_TRACE(d.path());
        const SaleOrder o = SaleOrder::fromJson(d.data());
        EXPECT_EQ(o.id, d.id());
        // The stored types matter as much as the values: a whole amount such as 178 has to stay a
        // double, and the time must be a timestamp and not text.
        EXPECT_TRUE(d.get("orderNumber").isInt());
        EXPECT_TRUE(d.get("timestamp").isTimestamp());
        EXPECT_TRUE(d.get("total").isDouble());
        // A new order has no `printed` field at all, not even false.
        EXPECT_FALSE(d.data().contains("printed"));
    }
    // The opened registers carry fields written by the functions, and the terminal's own parser
    // must take each document without throwing.
    for (const auto& d : cloud_.docs("registers")) EXPECT_NO_THROW(FirebaseCajasRepo::cajaFromSnapshot(d)) << d.path();

    const SaleOrder cancelled = order(paid["sale_id"].get<std::string>());
    EXPECT_TRUE(isCancelledOrderStatus(cancelled.status));
    // Cancelling keeps the order and its number; the number is not handed to the next sale.
    EXPECT_EQ(cancelled.orderNumber, 1);
    const SaleOrder partial = order(pending["sale_id"].get<std::string>());
    EXPECT_EQ(partial.orderNumber, 2);
    EXPECT_EQ(partial.paymentStatus, "partial");
    EXPECT_DOUBLE_EQ(partial.outstandingBalance(), 15.25);
    // 500 base + 178 sale - 178 refund - 0 (the transfer is still pending, no movement yet).
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 500.0);
    // The card payment moved no drawer cash.
    EXPECT_EQ(cloud_.docs("register-transactions", {{"type", cloud::Op::Eq, "sale"}}).size(), 1u);
}

TEST_F(SalesFunctions, ARepeatedSaleGetsTheFirstReplyAndAnotherBodyIsRefused) {
    openRegister("caja-1", 0.0);
    const Json body = testcloud::countedCashSale("1700000000009", 178.0, 200.0, testcloud::breakdown({{"bill200", 1}}));
    const Json first = ok("createSaleHttp", body);
    // Taken between the two calls, so an order, movement or counter touched by the repeat would
    // show as a difference.
    const auto before = cloud_.dump();
    const Json again = ok("createSaleHttp", body);
    EXPECT_EQ(again, first);
    EXPECT_EQ(cloud_.dump(), before);

    // Keeps the sale id and lowers both total and amount paid to 100, so it is the same sale with
    // other contents. Answering with the first reply would tell the terminal that figures were
    // recorded which were not.
    Json changed = body;
    changed["sale"]["total"] = 100.0;
    changed["sale"]["totalPaid"] = 100.0;
    const auto r = cloud_.post("createSaleHttp", changed, token_);
    EXPECT_EQ(r.status, 409);
    EXPECT_EQ(r.json["message"], "Esta venta ya fue registrada con otros datos.");
    EXPECT_EQ(cloud_.dump(), before);
}

TEST_F(SalesFunctions, OrderNumbersCountPerBranchAndDay) {
    for (int i = 0; i < 3; ++i) {
        // Three different ids, since reusing one would return the first reply and its number
        // instead of counting on.
        const Json r = ok("createSaleHttp", testcloud::pendingSale("17000000001" + std::to_string(i), 25.0, false));
        EXPECT_EQ(r["orderNumber"], i + 1);
    }
    // Moves the clock one day ahead until the end of the test.
    corvane::ScopedClock tomorrow(QDateTime::currentDateTime().addDays(1));
    // Signs in again under the moved clock, because token_ would by now be a day old and refused
    // as expired. The count starts over at 1.
    EXPECT_EQ(ok("createSaleHttp", testcloud::pendingSale("1700000000200", 25.0, false),
                 cloud_.tokenOf(cloud_.cashier))["orderNumber"],
              1);
}

TEST_F(SalesFunctions, RegisterSessionRules) {
    openRegister("caja-1", 100.0);
    // The different base does not matter: an open session is enough to refuse a second opening,
    // and no key marks this as a repeat.
    auto second =
        cloud_.post("updateRegisterOnCall", testcloud::registerOp("open", "caja-1", {{"baseCashMXN", 5}}), token_);
    EXPECT_EQ(second.status, 409);
    EXPECT_EQ(second.json["error"]["message"], "La caja ya tiene una sesión abierta.");

    // Brings the drawer to 100 + 178 = 278: what counts is the total of the sale, not the 200 bill
    // handed over, because 22 went back as change. A count of zero dollars is accepted.
    ok("createSaleHttp", testcloud::countedCashSale("1700000000301", 178.0, 200.0,
                                                    testcloud::breakdown({{"bill200", 1}, {"dollar1", 0}})));
    ok("updateRegisterOnCall", testcloud::registerOp("transfer-create", "caja-1",
                                                     {{"originCajaId", "caja-1"},
                                                      {"destinationCajaId", "hub-1"},
                                                      {"amount", 78.0},
                                                      {"notes", "x"},
                                                      {"cashBreakdown", nullptr}}));
    // Available is 278 - 78 pending.
    auto tooMuch = cloud_.post(
        "updateRegisterOnCall",
        testcloud::registerOp(
            "transfer-create", "caja-1",
            {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", 200.01}, {"notes", "x"}}),
        token_);
    // 200.01 is one cent more than the 200.00 left, so the transfer not yet decided has to be
    // subtracted. Against the full 278 this request would pass.
    EXPECT_EQ(tooMuch.status, 409);
    EXPECT_EQ(tooMuch.json["error"]["message"], "Fondos insuficientes en la caja.");
    // Kept in a variable because the same request is sent twice: first refused while a transfer is
    // pending, then accepted once it is decided.
    const Json closeBody =
        testcloud::registerOp("close", "caja-1",
                              {{"exchangeRateUsed", 17.5},
                               {"deviceLocation", {{"latitude", 0.0}, {"longitude", 0.0}}},
                               {"cashBreakdown", testcloud::breakdown({{"bill200", 1}, {"dollar1", 2}})},
                               {"countedCashMXN", 200.0},
                               {"countedCashUSD", 2.0}});
    auto blocked = cloud_.post("updateRegisterOnCall", closeBody, token_);
    EXPECT_EQ(blocked.status, 409);
    EXPECT_EQ(blocked.json["error"]["message"], "La caja tiene transferencias pendientes de autorización.");

    const auto transfers = cloud_.docs("register-transfers");
    // One transfer and not two: the one for 200.01 was refused without leaving a document.
    ASSERT_EQ(transfers.size(), 1u);
    ok("updateRegisterOnCall", testcloud::registerOp("transfer-reject", "hub-1", {{"transferId", transfers[0].id()}}),
       cloud_.tokenOf(cloud_.supervisor));
    // Approving after a rejection is a conflict even for the hub's keeper: a transfer is decided
    // once, whichever way.
    auto twice = cloud_.post("updateRegisterOnCall",
                             testcloud::registerOp("transfer-post", "hub-1", {{"transferId", transfers[0].id()}}),
                             cloud_.tokenOf(cloud_.supervisor));
    EXPECT_EQ(twice.status, 409);

    const Json closed = ok("updateRegisterOnCall", closeBody);
    // 100 base + 178 sale. The rejected transfer of 78 takes nothing away.
    EXPECT_EQ(closed["result"]["expectedCashMXN"], 278.0);
    EXPECT_EQ(closed["result"]["countedCashMXN"], 235.0);  // 200 + 2 dollars at 17.5
    // Counted minus expected, 235 - 278, so a negative difference means money is missing from the
    // drawer.
    EXPECT_EQ(closed["result"]["differenceMXN"], -43.0);
    // Builds the snapshot by hand from path and data, so the register goes through the same parser
    // the terminal applies to a document it reads. The counted bills must be on the register
    // document, not just on the session.
    const Caja caja = FirebaseCajasRepo::cajaFromSnapshot({"registers/caja-1", *cloud_.store->get("registers/caja-1")});
    ASSERT_TRUE(caja.cashBreakdown.has_value());
    EXPECT_EQ(caja.cashBreakdown->dollar1, 2);
    // Closing ends the session, so the register has none open and could be opened again.
    EXPECT_FALSE(registers::openSessionOf(
        registers::sessionsOf(cloud_.docs("register-sessions", {{"registerId", cloud::Op::Eq, "caja-1"}}))));
}

TEST_F(SalesFunctions, InvoiceOnlyForPaidOrdersAndOnlyOnce) {
    openRegister("caja-1", 0.0);
    const Json pending = ok("createSaleHttp", testcloud::pendingSale("1700000000401", 25.0, false));
    const Json request{{"orderId", pending["sale_id"]},
                       {"contactId", "cli-0001"},
                       {"paymentForm", "01"},
                       {"paymentMethod", "PUE"},
                       {"invoiceUse", "G03"}};
    // The order still owes its whole 25.00; the refusal is a conflict with the state of the order,
    // not a malformed request.
    auto owed = cloud_.post("createInvoiceHttp", request, token_);
    EXPECT_EQ(owed.status, 409);
    EXPECT_EQ(owed.json["message"], "La orden tiene saldo pendiente.");

    const Json paid = ok("createSaleHttp", testcloud::countedCashSale("1700000000402", 178.0, 200.0,
                                                                      testcloud::breakdown({{"bill200", 1}})));
    Json req = request;
    req["orderId"] = paid["sale_id"];
    // Tried on the paid order, so the contact is what stands in the way. Only success is ruled out
    // here; the exact status is left open.
    for (const char* contact : {"cli-otra", "cli-sin"}) {
        req["contactId"] = contact;
        EXPECT_NE(cloud_.post("createInvoiceHttp", req, token_).status, 200) << contact;
    }
    req["contactId"] = "cli-0001";
    const Json first = ok("createInvoiceHttp", req);
    ASSERT_TRUE(first["data"].is_object());
    const std::string invoiceId = first["data"]["invoiceId"];
    // rfind with position 0 can match at the very beginning only, so this checks that the id
    // starts with "TEST-".
    EXPECT_EQ(invoiceId.rfind("TEST-", 0), 0u);
    for (const auto& [k, v] : first["data"].items()) {
        if (!v.is_string()) continue;
        // Read as unsigned so that a byte of an accented letter, such as 0xC3, compares as 195 and
        // falls outside printable ASCII.
        for (unsigned char c : v.get<std::string>()) {
            EXPECT_TRUE(c >= 0x20 && c < 0x7f) << k;
        }
    }
    const auto before = cloud_.dump();
    // The request has no idempotency key, so the invoice already on the order is what makes the
    // second call a repeat.
    EXPECT_EQ(ok("createInvoiceHttp", req), first);
    EXPECT_EQ(cloud_.dump(), before);
    const SaleOrder o = order(paid["sale_id"]);
    // The order has to carry both identifiers from the reply, since the terminal reads the invoice
    // from the order.
    EXPECT_EQ(o.invoiceId, invoiceId);
    EXPECT_EQ(o.invoiceUuid, first["data"]["uuid"]);
}

// Requests the functions must refuse without writing anything.
TEST_F(SalesFunctions, BadRequestsAreRefusedWithNothingWritten) {
    openRegister("caja-1", 100.0);
    const Json pending = ok("createSaleHttp", testcloud::pendingSale("1700000000501", 50.0, false));
    const std::string orderId = pending["sale_id"];
    const std::string outsiderToken = cloud_.tokenOf(cloud_.outsider);
    std::string expiredToken;
    {
        // The token is signed with the clock two hours back and used after the scope has restored
        // it, so it is genuine and merely too old. That separates the expired rows from those with
        // no token.
        corvane::ScopedClock past(QDateTime::currentDateTime().addSecs(-2 * 3600));
        expiredToken = cloud_.tokenOf(cloud_.cashier);
    }

    // The bodies from here to `open` are valid starting points. Each row of the table below takes
    // one as it is with another token, or changes it, so the expected status can be traced to that
    // difference.
    const Json payment{{"orgId", "org-demo"},
                       {"branchId", "suc-centro"},
                       {"saleId", orderId},
                       {"registerId", "caja-1"},
                       {"amount", 20.0},
                       {"paymentForm", "01"},
                       {"paymentMethod", "cash"},
                       {"cashReceived", 20.0},
                       {"changeGiven", 0.0},
                       {"cardType", nullptr},
                       {"referenceNumber", nullptr},
                       {"cashBreakdown", testcloud::breakdown({{"bill20", 1}})},
                       {"changeBreakdown", nullptr}};
    const Json cancel{{"action", "cancel"},
                      {"saleId", orderId},
                      {"cancelReason", "No recogió"},
                      {"reverseCash", false},
                      {"reverseStock", true},
                      {"currentRegisterId", "caja-1"},
                      {"cancelledBy", {{"id", "EMP-0001"}, {"name", "Ana"}}}};
    const Json invoice{{"orderId", orderId},
                       {"contactId", "cli-0001"},
                       {"paymentForm", "01"},
                       {"paymentMethod", "PUE"},
                       {"invoiceUse", "G03"}};
    const Json sale = testcloud::pendingSale("1700000000502", 30.0, false);
    // A register not opened in this test, so no row can be refused because a session is already
    // open.
    const Json open = testcloud::registerOp("open", "tarjeta-1", {{"baseCashMXN", 10.0}});
    // Takes the body by value, so the shared one stays valid for the rows that follow.
    auto edit = [](Json j, const std::function<void(Json&)>& f) {
        f(j);
        return j;
    };

    struct Case {
        const char* name;
        std::string function;
        Json body;
        std::string token;  // "" = none
        int status;
    };
    const std::string t = token_;
    // 401 is a missing or expired token, 403 a caller without rights there, 404 an order not
    // found, 400 a malformed body and 409 a clash with stored state. Ids become parts of document
    // paths, so a slash or ".." must be refused before one is built: "caja-1/../hub-1" would
    // otherwise name something else. Counts and quantities have to be JSON integers, so 2.0 is
    // refused although it equals 2.
    const std::vector<Case> cases{
        {"sale without token", "createSaleHttp", sale, "", 401},
        {"payment without token", "createPaymentHttp", payment, "", 401},
        {"cancel without token", "updateSaleHttp", cancel, "", 401},
        {"invoice without token", "createInvoiceHttp", invoice, "", 401},
        {"register without token", "updateRegisterOnCall", open, "", 401},
        {"sale with expired token", "createSaleHttp", sale, expiredToken, 401},
        {"register with expired token", "updateRegisterOnCall", open, expiredToken, 401},
        {"sale for another organisation", "createSaleHttp", sale, outsiderToken, 403},
        {"sale naming the cashier as actor", "createSaleHttp",
         edit(sale,
              [](Json& j) {
                  // The body names the cashier while the token belongs to the outsider. The caller
                  // is taken from the token, so the claim in the body changes nothing.
                  j["sale"]["createdBy"] = {{"name", "Ana"}, {"userId", "EMP-0001"}};
              }),
         outsiderToken, 403},
        {"sale into another org's register", "createSaleHttp",
         edit(sale, [](Json& j) { j["sale"]["cajaId"] = "caja-otra"; }), t, 403},
        {"payment on another org's order", "createPaymentHttp", payment, outsiderToken, 403},
        {"payment naming another org", "createPaymentHttp",
         edit(payment,
              [](Json& j) {
                  // The sale id still points at the first organisation's order. Under the other
                  // organisation it does not exist, hence 404, whereas naming the order's own
                  // organisation without rights gives 403.
                  j["orgId"] = "org-otra";
                  j["branchId"] = "suc-otra";
              }),
         outsiderToken, 404},
        {"cancel of another org's order", "updateSaleHttp", cancel, outsiderToken, 403},
        {"invoice of another org's order", "createInvoiceHttp", invoice, outsiderToken, 403},
        {"register of another org", "updateRegisterOnCall",
         edit(open,
              [](Json& j) {
                  // Organisation, branch and register change together, so the body agrees with
                  // itself and the refusal rests on the cashier having no rights there.
                  j["data"]["orgId"] = "org-otra";
                  j["data"]["branchId"] = "suc-otra";
                  j["data"]["registerId"] = "caja-otra";
              }),
         t, 403},
        {"register op naming the employee", "updateRegisterOnCall", open, outsiderToken, 403},
        {"path-like sale id", "createSaleHttp", edit(sale, [](Json& j) { j["sale"]["id"] = "../orders/x"; }), t, 400},
        {"slash in branch id", "createSaleHttp", edit(sale, [](Json& j) { j["sale"]["branchId"] = "suc-centro/x"; }), t,
         400},
        {"dot-dot order id", "createPaymentHttp", edit(payment, [](Json& j) { j["saleId"] = ".."; }), t, 400},
        {"path-like register", "updateRegisterOnCall",
         edit(open, [](Json& j) { j["data"]["registerId"] = "caja-1/../hub-1"; }), t, 400},
        {"path-like contact", "createInvoiceHttp", edit(invoice, [](Json& j) { j["contactId"] = "a/b"; }), t, 400},
        {"real quantity", "createSaleHttp", edit(sale, [](Json& j) { j["sale"]["products"][0]["quantity"] = 2.0; }), t,
         400},
        {"real count in payment", "createPaymentHttp",
         edit(payment, [](Json& j) { j["cashBreakdown"]["bill20"] = 1.0; }), t, 400},
        {"real count in close", "updateRegisterOnCall",
         testcloud::registerOp("close", "caja-1",
                               {{"cashBreakdown", edit(testcloud::breakdown({}), [](Json& b) { b["coin5"] = 2.0; })}}),
         t, 400},
        {"negative amount", "createPaymentHttp", edit(payment, [](Json& j) { j["amount"] = -5.0; }), t, 400},
        {"payment over the balance", "createPaymentHttp",
         edit(payment,
              [](Json& j) {
                  // One cent more than the 50.00 owed. The cash received rises to 60 so that it
                  // covers the amount and is not itself the reason for a refusal.
                  j["amount"] = 50.01;
                  j["cashReceived"] = 60.0;
              }),
         t, 409},
        {"card payment over the balance", "createPaymentHttp",
         edit(payment,
              [](Json& j) {
                  // The same limit without cash: form and method both change to card and the
                  // counted bills go away, so the body is a consistent card payment of 51 against
                  // 50.
                  j["amount"] = 51.0;
                  j["paymentMethod"] = "card";
                  j["paymentForm"] = "04";
                  j["cashBreakdown"] = nullptr;
              }),
         t, 409},
        {"amount above the cap", "createSaleHttp", edit(sale, [](Json& j) { j["sale"]["total"] = 10000000.5; }), t,
         400},
        {"counted sale on a closed register", "createSaleHttp",
         edit(testcloud::countedCashSale("1700000000503", 178.0, 200.0, testcloud::breakdown({})),
              [](Json& j) { j["sale"]["cajaId"] = "hub-1"; }),
         t, 409},
        {"cash below the total", "createSaleHttp",
         testcloud::countedCashSale("1700000000504", 178.0, 150.0, testcloud::breakdown({})), t, 400},
        {"unknown cancel reason", "updateSaleHttp", edit(cancel, [](Json& j) { j["cancelReason"] = "Otro"; }), t, 400},
        {"unknown register action", "updateRegisterOnCall", testcloud::registerOp("drop", "caja-1"), t, 400},
        {"transfer to a non-hub", "updateRegisterOnCall",
         testcloud::registerOp("transfer-create", "caja-1",
                               {{"originCajaId", "caja-1"}, {"destinationCajaId", "tarjeta-1"}, {"amount", 10.0}}),
         t, 400},
        {"transfer of zero", "updateRegisterOnCall",
         testcloud::registerOp("transfer-create", "caja-1",
                               {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", 0}}),
         t, 400},
        {"payment of a missing order", "createPaymentHttp", edit(payment, [](Json& j) { j["saleId"] = "nope"; }), t,
         404},
    };
    const auto before = cloud_.dump();
    for (const auto& c : cases) {
        // Calls the cloud directly with the row's token, because an empty one has to mean no token
        // at all.
        const auto r = cloud_.post(c.function, c.body, c.token);
        EXPECT_EQ(r.status, c.status) << c.name << " " << r.json.dump();
        // The register function answers with an `error` object holding a message, the other
        // functions with `success` set to false. A terminal has to read the refusal from a
        // different place in each case.
        if (c.function == "updateRegisterOnCall")
            EXPECT_TRUE(r.json["error"]["message"].is_string()) << c.name;
        else
            EXPECT_EQ(r.json["success"], false) << c.name;
        // The dump covers the whole store, so a half-finished write, such as an order number used
        // up by a refused sale, would show.
        EXPECT_EQ(cloud_.dump(), before) << c.name;
    }
}

TEST_F(SalesFunctions, CancellingTwiceChangesNothing) {
    openRegister("caja-1", 0.0);
    const Json paid = ok("createSaleHttp", testcloud::countedCashSale("1700000000601", 178.0, 200.0,
                                                                      testcloud::breakdown({{"bill200", 1}})));
    const Json cancel{{"action", "cancel"},  {"saleId", paid["sale_id"]}, {"cancelReason", "Error de captura"},
                      {"reverseCash", true}, {"reverseStock", true},      {"currentRegisterId", "caja-1"}};
    const Json first = ok("updateSaleHttp", cancel);
    const auto before = cloud_.dump();
    // The body carries no idempotency key; the order being already cancelled is what makes this a
    // repeat. It gets the first reply instead of an error, so a terminal that lost the answer can
    // ask again.
    EXPECT_EQ(ok("updateSaleHttp", cancel), first);
    EXPECT_EQ(cloud_.dump(), before);
    const auto refunds = cloud_.docs("register-transactions", {{"type", cloud::Op::Eq, "refund"}});
    // A second refund would take another 178 out of the drawer on paper and leave it at -178.
    ASSERT_EQ(refunds.size(), 1u);
    // The refund points to the order through `orderRef`, and `saleId` must stay absent, so code
    // looking for refunds by `saleId` would find none.
    EXPECT_EQ(refunds[0].get("orderRef").asString(), paid["sale_id"].get<std::string>());
    EXPECT_FALSE(refunds[0].data().contains("saleId"));
    EXPECT_DOUBLE_EQ(theoreticalCash("caja-1"), 0.0);
}

// A register keeps the session of every shift it ever had: a cash sale finds the open one among them,
// whether its status is written as the functions write it or in another case, and is refused when none is
// open.
TEST_F(SalesFunctions, ACashSaleFindsTheOpenSessionAmongManyShifts) {
    struct Case {
        const char* status;
        int saleStatus;
    };
    const Case cases[] = {{"open", 200}, {"opened", 200}, {"Open", 200}, {"OPENED", 200}, {"closed", 409}};
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Each round starts from an empty collection, so the status under test is the only thing
        // that differs between rounds.
        for (const auto& s : cloud_.docs("register-sessions"))
            testsupport::await(cloud_.db->collection("register-sessions").doc(s.id()).remove());
        // Forty closed sessions share the register with the one under test, enough that a search
        // looking at only a few of them could miss it. All are written directly to the store,
        // which allows statuses in a form the functions do not write.
        for (int i = 0; i < 40; ++i)
            testsupport::await(cloud_.db->collection("register-sessions")
                                   .doc("old-" + std::to_string(i))
                                   .set(cloud::Map{{"registerId", "caja-1"},
                                                   {"status", "closed"},
                                                   {"baseCashMXN", 0.0},
                                                   {"openedAt", cloud::Timestamp::now()}}));
        // Opened at practically the same time as the closed ones, so the status and not the time
        // has to pick it out.
        testsupport::await(cloud_.db->collection("register-sessions")
                               .doc("shift")
                               .set(cloud::Map{{"registerId", "caja-1"},
                                               {"status", c.status},
                                               {"baseCashMXN", 0.0},
                                               {"openedAt", cloud::Timestamp::now()}}));
        // Counting up gives ids 1700000000901 to 905. With a repeated id the last round could get
        // the stored reply of an earlier sale instead of the refusal it expects.
        const auto r = cloud_.post("createSaleHttp",
                                   testcloud::countedCashSale(std::to_string(1700000000900 + ++n), 178.0, 200.0,
                                                              testcloud::breakdown({{"bill200", 1}})),
                                   token_);
        EXPECT_EQ(r.status, c.saleStatus) << r.json.dump();
        if (c.saleStatus != 200) {
            // value() falls back to an empty text if the reply has no message, so the comparison
            // fails with a readable difference instead of an exception.
            EXPECT_EQ(r.json.value("message", ""), "La caja no tiene una sesión abierta.");
        }
    }
}
