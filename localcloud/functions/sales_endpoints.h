#pragma once
// The sale, payment, cancellation, invoice and register functions as the functions server calls them.
// Each runs its checks and writes in one transaction of the store behind ctx.db.

#include "cloud/value_json.h"
#include "localcloud/functions/function_registry.h"

namespace localcloud {

QCoro::Task<FunctionReply> createSaleHttp(FunctionContext ctx, Json body);
QCoro::Task<FunctionReply> createPaymentHttp(FunctionContext ctx, Json body);
QCoro::Task<FunctionReply> updateSaleHttp(FunctionContext ctx, Json body);
QCoro::Task<FunctionReply> createInvoiceHttp(FunctionContext ctx, Json body);
QCoro::Task<FunctionReply> updateRegisterOnCall(FunctionContext ctx, Json body);  // ErrorStyle::ErrorStatus

}  // namespace localcloud
