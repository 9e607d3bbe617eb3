/*
 * Lists, creates and delivers a branch's product requests, publishing a loading state first and
 * one outcome state last. Exceptions from the repositories are turned into text that goes into the
 * error state. Delivery is the one operation that uses both repositories: it goes through the
 * inventory rows first and marks the request last, so a request is not marked delivered while its
 * prices are missing.
 */
#include "features/catalog/presentation/cubits/product_request_cubit.h"

#include <QPointer>

namespace {

// Builds the partial update for a delivered request: its status and time, with no other field of
// the request. `deliveredAt` must hold a value, as it is dereferenced unchecked.
cloud::Map deliveredFields(const ProductRequest& delivered) {
    cloud::Map m;
    m.set("status", requestStatusName(delivered.status));
    m.set("deliveredAt", corvane::toIsoString(*delivered.deliveredAt));
    return m;
}

// The id joins branch and product, so branch "b1" and product "p7" give "b1_p7". The row starts
// active at the delivered unit price.
BranchInventory newRow(const std::string& branchId, const ProductRequestItem& item, corvane::DateTime now) {
    BranchInventory row;
    row.id = branchId + "_" + item.productId;
    row.branchId = branchId;
    row.productId = item.productId;
    row.active = true;
    row.price = item.unitPrice;
    row.updatedAt = now;
    return row;
}

}  // namespace

ProductRequestCubit::ProductRequestCubit(ProductRequestRepo& requests, BranchInventoryRepo& inventory, QObject* parent)
    : viewkit::Cubit<ProductRequestState>(ProductRequestInitial{}, parent),
      requests_(requests),
      inventory_(inventory) {}

QCoro::Task<void> ProductRequestCubit::fetchProductRequestsByBranchId(std::string branchId) {
    QPointer<ProductRequestCubit> self(this);
    publish(ProductRequestLoading{});
    std::vector<ProductRequest> list;
    std::optional<std::string> failure;
    try {
        list = co_await requests_.fetchProductRequestsByBranchId(branchId);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self) co_return;
    if (failure)
        publish(ProductRequestError{"Failed to fetch product requests: " + *failure});
    else
        publish(ProductRequestLoaded{std::move(list)});
}

QCoro::Task<void> ProductRequestCubit::createProductRequest(ProductRequest request) {
    QPointer<ProductRequestCubit> self(this);
    publish(ProductRequestLoading{});
    std::optional<std::string> failure;
    try {
        co_await requests_.createProductRequest(std::move(request));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self) co_return;
    if (failure)
        publish(ProductRequestError{"Failed to create product request: " + *failure});
    else
        publish(ProductRequestCreated{});
}

QCoro::Task<void> ProductRequestCubit::deliverProductRequest(ProductRequest request) {
    QPointer<ProductRequestCubit> self(this);
    publish(ProductRequestLoading{});
    std::optional<std::string> failure;
    try {
        // The delivered prices go into the branch's rows: only price and time of a row that exists, so the
        // branch's availability and stock stay; a row is added under its standard id for a product the branch
        // lacks or whose row cannot be used. A failure of the store stops the delivery, which is then not
        // recorded and can be retried.
        const corvane::DateTime now = corvane::DateTime::now();
        // Items are written one after another. If the third fails, the first two keep their new
        // prices; delivering again writes those same prices once more and goes on.
        for (const auto& item : request.items) {
            std::optional<BranchInventory> row;
            try {
                row = co_await inventory_.findBranchInventory(request.branchId, item.productId);
            } catch (const UnusableBranchInventoryRow&) {}
            // Stays false both when no usable row was found and when the price update rejects the
            // row, so the two cases share the adding branch below.
            bool updated = false;
            if (row) {
                try {
                    co_await inventory_.updatePrice(row->id, item.unitPrice, now);
                    updated = true;
                } catch (const UnusableBranchInventoryRow&) {}
            }
            if (!updated) {
                BranchInventory created = newRow(request.branchId, item, now);
                co_await inventory_.addBranchInventory(std::move(created));
            }
        }
        // The clock is read again here, after the rows are written; the rows themselves share the
        // earlier `now`.
        const ProductRequest delivered = request.copyWith(corvane::DateTime::now());
        cloud::Map fields = deliveredFields(delivered);
        co_await requests_.updateProductRequest(request.id, std::move(fields));
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self) co_return;
    if (failure)
        publish(ProductRequestError{"Failed to deliver product request: " + *failure});
    else
        publish(ProductRequestUpdated{});
}
