// The typed requests of the sales functions, written with their keys in the functions' order, and what a
// sale function's reply says of the order it made (its id and number).

#include "features/sales/domain/entities/function_requests.h"
#include "features/sales/domain/entities/sale_cancellation.h"
#include "services/functions_client_result.h"

#include <gtest/gtest.h>

using cloud::Map;
using cloud::Value;

namespace {

// Builds the payment the cases start from, for a sale of 149. Cash fills in the money received and
// the change, 200 - 149 = 51, and leaves the card fields unset; any other method does the reverse.
// The key mode and the idempotency key stay at their defaults, so each case sets just what it is
// about.
PaymentRequest payment(const std::string& method) {
    PaymentRequest p;
    p.orgId = "org-demo";
    p.branchId = "suc-centro";
    p.saleId = "ord-1";
    p.registerId = "caja-1";
    p.amount = 149;
    p.paymentForm = method == "cash" ? "01" : "28";
    p.paymentMethod = method;
    if (method == "cash") {
        p.cashReceived = 200.0;
        p.changeGiven = 51;
    } else {
        p.cardType = "debit";
        p.referenceNumber = "7788";
    }
    return p;
}

}  // namespace

TEST(FunctionRequests, EachBodyInItsFunctionsKeyOrder) {
    PaymentRequest light = payment("cash");
    light.idempotencyKey = "k-1";
    // Has no idempotency key, and its expected body leaves that key out instead of writing null.
    PaymentRequest card = payment("card");
    PaymentRequest counted = payment("cash");
    // In this mode an unset cash received or breakdown is left out, as the card body shows. The
    // card type and reference of a cash payment are still written as null.
    counted.keys = PaymentRequest::Keys::onlyKnown;
    counted.cashBreakdown = Map{{"bill200", 1}};
    // The pieces agree with the plain figures: one 200 bill received, and 50 + 1 = 51 handed back.
    counted.changeBreakdown = Map{{"bill50", 1}, {"coin1", 1}};
    PaymentRequest cardKnown = payment("card");
    cardKnown.keys = PaymentRequest::Keys::onlyKnown;
    // Copied after light got its key, so it carries "k-1" as well. The 157.5 pesos are 9 dollars
    // at 17.5, and the excess of 8.5 over 149 is given back as 9.
    PaymentRequest inDollars = light;
    inDollars.cashReceived = 157.5;
    inDollars.changeGiven = 9;
    inDollars.cashReceivedUSD = 9;
    // The dollars are set on purpose although the method is card: the expected body equals the one
    // of cardKnown, so toJson has to drop them.
    PaymentRequest cardWithDollars = cardKnown;
    cardWithDollars.cashReceivedUSD = 9;
    const SaleCancellationRequest cancellation =
        saleCancellationRequest("EMP-1", "Ana Demo", "caja-1", SaleCancellationReason::normalReturn, "ord-1", 50);
    // A copy, because the request without a key is compared again at the end with the map from
    // buildSaleCancellationPayload.
    SaleCancellationRequest keyedCancellation = cancellation;
    keyedCancellation.idempotencyKey = "k-2";
    // Designated initializers must follow the order in which the fields are declared, so
    // reordering the struct's fields breaks this.
    const InvoiceRequest invoice{.orderId = "ord-1",
                                 .contactId = "cli-1",
                                 .paymentForm = "01",
                                 .paymentMethod = "PUE",
                                 .invoiceUse = "G03",
                                 .idempotencyKey = "k-3"};
    // Each body is made while the table is built, so a request has to be complete before this
    // point; changing it later would not reach its case.
    const struct {
        const char* what;
        Map body;
        const char* json;
    } cases[] = {
        {"the checkout's cash payment: every key, the operation's key last", light.toJson(),
         R"({"orgId":"org-demo","branchId":"suc-centro","saleId":"ord-1","registerId":"caja-1","amount":149.0,)"
         R"("paymentForm":"01","paymentMethod":"cash","cashReceived":200.0,"changeGiven":51.0,"cardType":null,)"
         R"("referenceNumber":null,"cashBreakdown":null,"changeBreakdown":null,"idempotencyKey":"k-1"})"},
        {"the checkout's card payment: no cash received, written as null", card.toJson(),
         R"({"orgId":"org-demo","branchId":"suc-centro","saleId":"ord-1","registerId":"caja-1","amount":149.0,)"
         R"("paymentForm":"28","paymentMethod":"card","cashReceived":null,"changeGiven":0.0,"cardType":"debit",)"
         R"("referenceNumber":"7788","cashBreakdown":null,"changeBreakdown":null})"},
        {"the orders view's counted cash: the breakdowns before the card type", counted.toJson(),
         R"({"orgId":"org-demo","branchId":"suc-centro","saleId":"ord-1","registerId":"caja-1","amount":149.0,)"
         R"("paymentForm":"01","paymentMethod":"cash","cashReceived":200.0,"changeGiven":51.0,)"
         R"("cashBreakdown":{"bill200":1},"changeBreakdown":{"bill50":1,"coin1":1},"cardType":null,)"
         R"("referenceNumber":null})"},
        {"the orders view's card payment: only what it has", cardKnown.toJson(),
         R"({"orgId":"org-demo","branchId":"suc-centro","saleId":"ord-1","registerId":"caja-1","amount":149.0,)"
         R"("paymentForm":"28","paymentMethod":"card","changeGiven":0.0,"cardType":"debit","referenceNumber":"7788"})"},
        {"cash typed in dollars: the dollars after the request's own keys, the operation's key last",
         inDollars.toJson(),
         R"({"orgId":"org-demo","branchId":"suc-centro","saleId":"ord-1","registerId":"caja-1","amount":149.0,)"
         R"("paymentForm":"01","paymentMethod":"cash","cashReceived":157.5,"changeGiven":9.0,"cardType":null,)"
         R"("referenceNumber":null,"cashBreakdown":null,"changeBreakdown":null,"cashReceivedUSD":9.0,)"
         R"("idempotencyKey":"k-1"})"},
        {"a card payment never carries dollars", cardWithDollars.toJson(),
         R"({"orgId":"org-demo","branchId":"suc-centro","saleId":"ord-1","registerId":"caja-1","amount":149.0,)"
         R"("paymentForm":"28","paymentMethod":"card","changeGiven":0.0,"cardType":"debit","referenceNumber":"7788"})"},
        {"a cancellation", cancellation.toJson(),
         R"({"action":"cancel","saleId":"ord-1","cancelReason":"Devolución normal","reverseCash":true,)"
         R"("reverseStock":true,"currentRegisterId":"caja-1","cancelledBy":{"id":"EMP-1","name":"Ana Demo"}})"},
        {"a cancellation with its key", keyedCancellation.toJson(),
         R"({"action":"cancel","saleId":"ord-1","cancelReason":"Devolución normal","reverseCash":true,)"
         R"("reverseStock":true,"currentRegisterId":"caja-1","cancelledBy":{"id":"EMP-1","name":"Ana Demo"},)"
         R"("idempotencyKey":"k-2"})"},
        {"an invoice", invoice.toJson(),
         R"({"orderId":"ord-1","contactId":"cli-1","paymentForm":"01","paymentMethod":"PUE","invoiceUse":"G03",)"
         R"("idempotencyKey":"k-3"})"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Comparing text instead of maps also pins the order of the keys and the spelling of
        // numbers: amounts are reals, written 149.0, while the pieces of a breakdown are integers,
        // written 1.
        EXPECT_EQ(cloud::toJsonText(c.body), c.json);
    }
    // The map the cancel dialog has always sent is the typed request's body.
    EXPECT_EQ(
        buildSaleCancellationPayload("EMP-1", "Ana Demo", "caja-1", SaleCancellationReason::normalReturn, "ord-1", 50),
        cancellation.toJson());
}

TEST(FunctionResult, TheOrderASaleFunctionMade) {
    // Several spellings of the id are tried in a fixed order, and the text "null" is passed over
    // as if absent. A numeric id becomes text, 42 to "42". Some replies carry no success flag, so
    // finding the id or number does not depend on it.
    const struct {
        const char* what;
        Map reply;
        std::string saleId;  // saleIdOr("own-id")
        // A text must be a whole number from end to end: "23a" is rejected and order_number is
        // tried next. A text beyond 64 bits gives no number instead of a clamped one.
        std::optional<std::int64_t> orderNumber;
    } cases[] = {
        {"the cubit's id first", Map{{"success", true}, {"createdSaleId", "ord-9"}, {"saleId", "ord-1"}}, "ord-9",
         std::nullopt},
        {"\"null\" is no id", Map{{"success", true}, {"saleId", "null"}, {"id", 42}}, "42", std::nullopt},
        {"sale_id before saleId", Map{{"sale_id", "a"}, {"saleId", "b"}}, "a", std::nullopt},
        {"the id inside sale", Map{{"sale", Map{{"id", "ord-3"}}}}, "ord-3", std::nullopt},
        {"nothing but success: the own id", Map{{"success", true}}, "own-id", std::nullopt},
        {"an integer number", Map{{"orderNumber", 17}}, "own-id", 17},
        {"a real number is truncated", Map{{"orderNumber", 17.9}}, "own-id", 17},
        {"a text number", Map{{"orderNumber", "23"}}, "own-id", 23},
        {"a text that is no number, then order_number", Map{{"orderNumber", "23a"}, {"order_number", 5}}, "own-id", 5},
        {"null, then order_number as text", Map{{"orderNumber", Value()}, {"order_number", "-4"}}, "own-id", -4},
        {"a number too large", Map{{"orderNumber", "99999999999999999999"}}, "own-id", std::nullopt},
        {"a sign alone", Map{{"orderNumber", "+"}}, "own-id", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const FunctionResult r = FunctionResult::fromReply(c.reply);
        // The caller's own id comes back only when the reply names none.
        EXPECT_EQ(r.saleIdOr("own-id"), c.saleId);
        // Compares the optionals themselves, so a missing number cannot pass for zero.
        EXPECT_EQ(r.orderNumber(), c.orderNumber);
    }
}

TEST(FunctionResult, WhatIsKnownOfACallWithoutAnswer) {
    // The three ways a call can fail. A refusal is an answer, so neither flag is set. The boolean
    // given to unanswered tells the other two apart: true means the request may have reached the
    // function and its outcome is unknown, false means it never left.
    const FunctionResult refused = FunctionResult::failure("La caja no tiene una sesión abierta.");
    const FunctionResult lost = FunctionResult::unanswered("Connection closed", true);
    const FunctionResult unsent = FunctionResult::unanswered("Connection refused", false);
    EXPECT_FALSE(refused.outcomeUnknown());
    EXPECT_FALSE(refused.neverSent());
    EXPECT_TRUE(lost.outcomeUnknown());
    EXPECT_FALSE(lost.neverSent());
    EXPECT_FALSE(unsent.outcomeUnknown());
    EXPECT_TRUE(unsent.neverSent());
    // ok() is false for all three, so it cannot tell a caller whether the order may exist after
    // all; that takes the two flags above.
    for (const FunctionResult* r : {&refused, &lost, &unsent}) EXPECT_FALSE(r->ok());
    // What the caller adds keeps what is known.
    FunctionResult copy = lost;
    // Adding an id to the result must not make the lost call look settled.
    copy.set("createdSaleId", "v-1");
    EXPECT_TRUE(copy.outcomeUnknown());
}
