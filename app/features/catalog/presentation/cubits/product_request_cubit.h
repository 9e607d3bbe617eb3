#pragma once
// The branch's product requests: list, create (pending) and deliver (prices into the branch inventory,
// then the request recorded as delivered). No operation fails to its caller; failures become
// ProductRequestError.
//
//   co_await requests.createProductRequest(request);   // Loading -> Created | Error
//   co_await requests.deliverProductRequest(request);  // Loading -> Updated | Error

#include "features/catalog/domain/repos/branch_inventory_repo.h"
#include "features/catalog/domain/repos/product_request_repo.h"
#include "features/catalog/presentation/cubits/product_request_states.h"
#include "viewkit/cubit.h"

class ProductRequestCubit : public viewkit::Cubit<ProductRequestState> {
public:
    // Both repositories are shared and outlive the state holder.
    ProductRequestCubit(ProductRequestRepo& requests, BranchInventoryRepo& inventory, QObject* parent = nullptr);

    QCoro::Task<void> fetchProductRequestsByBranchId(std::string branchId);
    QCoro::Task<void> createProductRequest(ProductRequest request);
    QCoro::Task<void> deliverProductRequest(ProductRequest request);

private:
    ProductRequestRepo& requests_;
    BranchInventoryRepo& inventory_;
};
