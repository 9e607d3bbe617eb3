#pragma once
// Orders in the document database: the collection "orders", each addressed by its "id" field.

#include "features/orders/domain/repos/orders_repo.h"

#include <chrono>
#include <map>
#include <memory>
#include <utility>
#include <vector>

class FirebaseOrderRepo : public OrdersRepo {
public:
    FirebaseOrderRepo();  // the default cloud app's database
    explicit FirebaseOrderRepo(cloud::Firestore& db);

    cloud::ListenerRegistration watchOrdersByBranchId(const std::string& branchId, ListListener onList,
                                                      ErrorListener onError) override;
    QCoro::Task<bool> claimOrderForPrinting(std::string orderId) override;
    QCoro::Task<void> updateOrder(SaleOrder order, std::vector<std::string> keys) override;
    QCoro::Task<void> updateOrderStatus(std::string orderId, std::string status) override;
    QCoro::Task<cloud::Value> fetchOrderNumber(std::string orderId) override;

    // The claim's transaction limits (5 attempts, 30 s); tests may shorten them.
    cloud::TransactionOptions claimOptions{5, std::chrono::milliseconds(30000)};

    // The orders of one live list as read so far, in the last snapshot's order: a snapshot's changes are
    // read and put in their places, the rest kept (the same shared orders, not looked up again). The list
    // handed out is never changed; the one handed out before it, once its holders let go, is brought up to
    // date and handed out next, so that a busy day's list is not copied at every snapshot.
    struct KnownOrders {
        using Items = std::vector<SharedOrders::Shared>;  // null where an order is unreadable
        std::shared_ptr<Items> current = std::make_shared<Items>();
        std::shared_ptr<Items> spare;
        std::map<std::string, std::string> unreadable;  // path -> why
        void apply(const cloud::QuerySnapshot& snapshot);
        SharedOrders list() const { return SharedOrders(std::shared_ptr<const Items>(current)); }

    private:
        struct Edits {
            std::vector<int> leaving;                                  // highest first
            std::vector<std::pair<int, SharedOrders::Shared>> coming;  // lowest first
            bool applyTo(Items& items) const;
        };
        Edits behind_;  // what the spare list lacks besides the next snapshot's changes
        bool spareBehind_ = false;
    };

private:
    cloud::Firestore* db_;
    cloud::CollectionReference orders_;
};
