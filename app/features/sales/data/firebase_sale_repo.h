#pragma once
// SaleRepo over the HTTP cloud functions "createSaleHttp", "createPaymentHttp" and "updateSaleHttp".
// Nothing is retried and nothing is raised: every failure becomes a result with "success" false.

#include "features/sales/domain/repos/sale_repo.h"

class FirebaseSalesRepo : public SaleRepo {
public:
    FirebaseSalesRepo();  // the signed-in user's token, the installation's addresses and API key
    // The project's Web API key for the cancellation's "appkey" header comes from `apiKey`.
    FirebaseSalesRepo(IdTokenProvider idToken, std::function<QString()> apiKey);

    QCoro::Task<FunctionResult> createSale(Sale sale) override;
    QCoro::Task<FunctionResult> createPayment(cloud::Map paymentRequest) override;
    QCoro::Task<FunctionResult> cancelSale(cloud::Map cancellation) override;

private:
    IdTokenProvider idToken_;
    std::function<QString()> apiKey_;
};
