/*
 * Keeps one branch document live and publishes its snapshots as states; it also writes the open
 * flag and answers membership questions with one-time reads. fetchBranchById opens the listener,
 * whose callbacks publish BranchLoaded or BranchError. Each callback compares the generation
 * number it was made with to generation_, so what belongs to a replaced or closed subscription is
 * dropped. The membership reads publish nothing: they hand their result, or their exception, to
 * the caller.
 */
#include "features/organization/presentation/cubits/branch_cubit.h"

#include "platform/log.h"

#include <QPointer>

#include <set>

namespace {

const std::string kBranches = "branches";
const std::string kMemberships = "user-memberships";
const std::string kOrgIdField = "orgId";
const std::string kEmployeeIdField = "employeeId";

// Ids are joined into document paths; one holding a "/" would reach another document.
bool isSingleSegment(const std::string& id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos;
}

// The document's own id replaces whatever "id" the data holds, because Branch::id is later used to
// build a path, as in toggleBranchStatus.
cloud::Map withId(const cloud::DocumentSnapshot& doc) {
    cloud::Map data = doc.data();
    data.set("id", doc.id());
    return data;
}

}  // namespace

BranchCubit::BranchCubit(cloud::Firestore& db, QObject* parent)
    : viewkit::Cubit<BranchState>(BranchInitial{}, parent), db_(db) {}

BranchCubit::~BranchCubit() { cancelSubscription(); }

// The failure flag is reset together with the listener: it speaks of the current subscription, and
// left set it would make the next one look dead.
void BranchCubit::cancelSubscription() {
    subscription_.remove();
    subscriptionFailed_ = false;
}

QCoro::Task<void> BranchCubit::fetchBranchById(std::optional<std::string> branchId) {
    if (!branchId || branchId->empty()) {
        corvane::log::console("[TEMP_BRANCH_SWITCH] BranchCubit.fetchBranchById without id");
        publish(BranchError{});
        co_return;
    }
    // The same branch is kept only while its listener works; after a failure the same id gets
    // through and subscribes anew. A missing document does not count as a failure: the listener
    // stays and publishes BranchLoaded once the document appears.
    if (subscribedId_ == branchId && hasLiveSubscription()) co_return;

    // Removing a listener is immediate here (no callback runs after remove()), so the old subscription is
    // gone before the new one opens, and no await lets another call slip in between.
    const std::uint64_t generation = ++generation_;
    cancelSubscription();
    subscribedId_ = branchId;
    corvane::log::console("[TEMP_BRANCH_SWITCH] BranchCubit.fetchBranchById subscribe branch=" + *branchId);
    publish(BranchLoading{});
    // Publishing may reach a listener that closes this object or asks for another branch at once.
    // The newer call then owns the subscription, and this one must not open its own over it.
    if (isClosed() || generation != generation_) co_return;

    // subscribedId_ already holds the refused id, so the flag is set by hand to make
    // hasLiveSubscription() false.
    if (!isSingleSegment(*branchId)) {
        subscriptionFailed_ = true;
        publish(BranchError{});
        co_return;
    }

    QPointer<BranchCubit> self(this);
    try {
        subscription_ =
            db().doc("branches/" + *branchId)
                .onSnapshot(
                    [self, generation](const cloud::DocumentSnapshot& doc) {
                        // A snapshot made for generation 3 is dropped once generation_ stands at
                        // 4, after a later fetch or close().
                        if (!self || self->generation_ != generation) return;
                        if (!doc.exists()) {
                            self->publish(BranchError{});
                            return;
                        }
                        // An unreadable document becomes a state instead of an exception inside
                        // the listener callback. The listener stays, so a later readable version
                        // loads by itself.
                        try {
                            self->publish(BranchLoaded{{Branch::fromJson(withId(doc))}});
                        } catch (const std::exception& e) {
                            corvane::log::console(
                                "❌ [TEMP_BRANCH_SWITCH] BranchCubit branch unreadable id=" + doc.id() + " " + e.what());
                            self->publish(BranchError{});
                        }
                    },
                    [self, generation](const cloud::Exception& e) {
                        if (!self || self->generation_ != generation) return;
                        corvane::log::console(std::string("❌ [TEMP_BRANCH_SWITCH] BranchCubit listener error: ") +
                                              e.what());
                        // Marked before publishing, so that a listener which answers BranchError
                        // by fetching the same branch is not turned away by the early return.
                        self->subscriptionFailed_ = true;
                        self->publish(BranchError{});
                    });
    } catch (const std::exception& e) {
        corvane::log::console(std::string("❌ [TEMP_BRANCH_SWITCH] BranchCubit subscribe failed: ") + e.what());
        subscriptionFailed_ = true;
        publish(BranchError{});
    }
    co_return;
}

QCoro::Task<void> BranchCubit::toggleBranchStatus(bool currentlyOpen) {
    const BranchLoaded* loaded = as<BranchLoaded>();
    if (!loaded || loaded->branches.empty()) throw BranchStateError("No hay una sucursal activa cargada");

    const bool next = !currentlyOpen;
    // Copied now, since the state that owns it may be replaced during the write.
    const std::string id = loaded->branches.front().id;
    QPointer<BranchCubit> self(this);
    const cloud::DocumentReference ref = db().doc(kBranches + std::string("/") + id);
    cloud::Map fields{{"isOpen", next}};
    // Nothing is shown before the store has the new flag: a refused write leaves the screen as it was.
    co_await ref.update(std::move(fields));
    if (!self) co_return;
    // Written: shown at once, unless the live document has already brought it (or brought another branch).
    const BranchLoaded* now = self->as<BranchLoaded>();
    if (!now || now->branches.empty() || now->branches.front().id != id) co_return;
    // With currentlyOpen false the new flag is true: if the shown branch already reads true, the
    // live document came first and nothing is published. An absent flag counts as false.
    if (now->branches.front().isOpen.value_or(false) != currentlyOpen) co_return;
    BranchLoaded shown = *now;
    shown.branches.front() = shown.branches.front().copyWith(next);
    publish(std::move(shown));
}

QCoro::Task<std::optional<cloud::Map>> BranchCubit::fetchMembershipForBranch(std::string branchId,
                                                                             std::string employeeId) {
    if (branchId.empty() || employeeId.empty()) co_return std::nullopt;
    const std::string docId = employeeId + std::string("_") + branchId;
    // A document id never holds "/": such ids name no membership (and must not reach another path).
    if (!isSingleSegment(docId)) co_return std::nullopt;
    // (References built outside the awaited expression: GCC 12 mishandles literal temporaries there.)
    const cloud::DocumentReference ref = db().collection(kMemberships).doc(docId);
    const cloud::DocumentSnapshot doc = co_await ref.get();
    if (!doc.exists()) co_return std::nullopt;
    co_return withId(doc);
}

// Two reads joined in memory by branch id. Memberships in other organisations drop out because
// their branches are not in the first result.
QCoro::Task<std::vector<Branch>> BranchCubit::fetchAllowedBranchesForUser(std::string employeeId, std::string orgId) {
    std::vector<Branch> result;
    if (employeeId.empty() || orgId.empty()) co_return result;

    cloud::Firestore& store = db();
    const cloud::Query branchQuery = store.collection(kBranches).where(kOrgIdField, cloud::Op::Eq, orgId);
    const cloud::QuerySnapshot branches = co_await branchQuery.get();
    const cloud::Query membershipQuery =
        store.collection(kMemberships).where(kEmployeeIdField, cloud::Op::Eq, employeeId);
    const cloud::QuerySnapshot memberships = co_await membershipQuery.get();

    std::set<std::string> allowed;
    for (const auto& m : memberships.docs()) {
        // A branchId stored as another kind is compared in its text form; empty ones are left out
        // and repeats fall together in the set.
        const cloud::Value& b = m.get("branchId");
        const std::string text = b.isNull() ? std::string() : b.toDisplayString();
        if (!text.empty()) allowed.insert(text);
    }
    if (allowed.empty()) co_return result;

    for (const auto& doc : branches.docs()) {
        // Each branch is read before it is filtered, so one unreadable branch of the organisation
        // ends the call with its exception.
        Branch branch = Branch::fromJson(withId(doc));
        if (allowed.contains(branch.id)) result.push_back(std::move(branch));
    }
    co_return result;
}

// The number goes up first, so that a callback or a half-done fetchBranchById sees it is out of
// date; the base class closes last.
void BranchCubit::close() {
    ++generation_;
    cancelSubscription();
    viewkit::Cubit<BranchState>::close();
}
