#pragma once
// The one state holder through which every sale, payment and cancellation goes. Callers use the returned
// function result ("success", "message", the reply's keys); no view listens to the states.
//
//   FunctionResult r = co_await sales.createSale(sale);
//   std::string orderId = r.get("createdSaleId").stringOr(sale.id);

#include "features/sales/domain/entities/function_requests.h"
#include "features/sales/domain/repos/sale_repo.h"
#include "features/sales/presentation/cubits/sales_states.h"
#include "viewkit/cubit.h"

class SalesCubit : public viewkit::Cubit<SaleState> {
public:
    // The repository is shared and outlives the state holder.
    explicit SalesCubit(SaleRepo& repo, QObject* parent = nullptr);

    // The result always carries "createdSaleId" (the new order's id, else the sale's own id) unless the
    // call raised.
    QCoro::Task<FunctionResult> createSale(Sale sale);
    QCoro::Task<FunctionResult> createPayment(cloud::Map paymentRequest);
    QCoro::Task<FunctionResult> cancelSale(cloud::Map cancellation);
    // The same from the typed requests (their toJson is the body).
    QCoro::Task<FunctionResult> createPayment(const PaymentRequest& request);
    QCoro::Task<FunctionResult> cancelSale(const SaleCancellationRequest& request);

    // The id of the order the function created: the first of "sale_id", "saleId", "id" and "sale"."id"
    // whose text is neither empty nor "null"; else `fallback`.
    static std::string createdSaleId(const FunctionResult& reply, const std::string& fallback);

private:
    using RepoCall = QCoro::Task<FunctionResult> (SaleRepo::*)(cloud::Map);
    // A payment or a cancellation: the request goes to the repository as it is; a failed or raised call
    // publishes SaleError and answers with a failed result.
    QCoro::Task<FunctionResult> post(RepoCall call, cloud::Map body);

    SaleRepo& repo_;
};
