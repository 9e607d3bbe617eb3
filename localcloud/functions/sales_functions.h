#pragma once
// The five functions that record sales and move register cash. Each takes a verified call (the caller's
// uid and the JSON body) and a transaction runner over the store, and gives the reply to send. All
// checks and writes of one call run in one transaction; a refusal writes nothing.

#include "localcloud/functions/fn_common.h"

namespace localcloud::fn {

Reply createSaleHttp(const TxRunner& run, const Call& call);
Reply createPaymentHttp(const TxRunner& run, const Call& call);
Reply updateSaleHttp(const TxRunner& run, const Call& call);
Reply createInvoiceHttp(const TxRunner& run, const Call& call);
Reply updateRegisterOnCall(const TxRunner& run, const Call& call);

// Runs `body` in a transaction and turns an FnError into the matching error reply (the register
// function's shape when registerShape is set); any other exception becomes a 500.
//
// A call whose body carries "idempotencyKey" (8 to 128 letters, digits, "-" or "_") runs once per caller,
// function and key: its successful reply is kept in `function-receipts/<uid>_<function>_<key>`, written
// in the same transaction as the call's own writes, and a repeat of the call gets that reply again
// without running (409 when the repeat's body differs). A terminal may then send such a call again after
// its answer was lost, to the same server or another one of the store.
Reply runGuarded(const TxRunner& run, const Call& call, bool registerShape, const std::function<Reply(Tx&)>& body);

}  // namespace localcloud::fn
