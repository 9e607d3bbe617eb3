// Every cloud function the local cloud serves: one line each.
#include "cloud/value_json.h"
#include "localcloud/functions/function_registry.h"
#include "localcloud/functions/sales_endpoints.h"

namespace localcloud {

// Declared here rather than through a header, so a change to this handler's parameters has to be
// made in this line as well.
QCoro::Task<FunctionReply> getUserProfile(FunctionContext ctx, Json body);

// Each string is the name the handler is registered under. It stands apart from the C++
// identifier, so renaming a handler in code leaves its registered name as it was.
void registerAllFunctions(FunctionRegistry& registry) {
    registry.add("getUserProfile", getUserProfile);
    registry.add("createSaleHttp", createSaleHttp);
    registry.add("createPaymentHttp", createPaymentHttp);
    registry.add("updateSaleHttp", updateSaleHttp);
    registry.add("createInvoiceHttp", createInvoiceHttp);
    registry.add("updateRegisterOnCall", updateRegisterOnCall, ErrorStyle::ErrorStatus);
}

}  // namespace localcloud
