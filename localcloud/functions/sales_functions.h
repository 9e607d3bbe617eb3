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
Reply runGuarded(const TxRunner& run, bool registerShape, const std::function<Reply(Tx&)>& body);

}  // namespace localcloud::fn
