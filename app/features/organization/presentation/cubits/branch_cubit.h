#pragma once
// The active branch, kept live from its document, plus the two membership questions of a branch switch.
// The state holder owns its one live subscription: it cancels it before subscribing again and on close().

#include "cloud/firestore.h"
#include "features/organization/domain/entities/branch.h"
#include "viewkit/cubit.h"

// moc cannot parse the coroutine headers; it only needs to skip these declarations.
#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

struct BranchInitial {};
struct BranchLoading {};
struct BranchLoaded {
    std::vector<Branch> branches;  // the first (and only) element is the active branch
};
struct BranchError {};

using BranchState = std::variant<BranchInitial, BranchLoading, BranchLoaded, BranchError>;

// A call made in a state that does not allow it; its text form is "Bad state: " and the message.
class BranchStateError : public std::logic_error {
public:
    explicit BranchStateError(const std::string& message) : std::logic_error(message) {}
    std::string textForm() const { return std::string("Bad state: ") + what(); }
};

class BranchCubit : public viewkit::Cubit<BranchState> {
public:
    // The database is handed in (the registry passes the default one); it outlives the state holder.
    explicit BranchCubit(cloud::Firestore& db, QObject* parent = nullptr);
    ~BranchCubit() override;

    // Starts (or keeps) the live subscription to the branch's document. Completes once the subscription is
    // in place, before the first snapshot. Overlapping calls leave exactly one subscription: the last call's.
    QCoro::Task<void> fetchBranchById(std::optional<std::string> branchId);

    // Opens a closed branch or closes an open one (the new flag is !currentlyOpen). Shows the change once
    // the store has it; a failed write shows nothing and is rethrown. Throws BranchStateError without a
    // loaded branch.
    QCoro::Task<void> toggleBranchStatus(bool currentlyOpen);

    // The membership document "<employeeId>_<branchId>" with "id" set, or nothing. Read failures throw.
    QCoro::Task<std::optional<cloud::Map>> fetchMembershipForBranch(std::string branchId, std::string employeeId);

    // The organisation's branches for which the employee has a membership, in the branch query's order.
    QCoro::Task<std::vector<Branch>> fetchAllowedBranchesForUser(std::string employeeId, std::string orgId);

    void close() override;

    // For tests and diagnostics.
    const std::optional<std::string>& subscribedId() const { return subscribedId_; }
    bool hasLiveSubscription() const { return subscription_.active() && !subscriptionFailed_; }

private:
    cloud::Firestore& db() const { return db_; }
    void cancelSubscription();

    cloud::Firestore& db_;
    std::optional<std::string> subscribedId_;
    cloud::ListenerRegistration subscription_;
    bool subscriptionFailed_ = false;
    std::uint64_t generation_ = 0;
};
