// BranchCubit against the real local store: the live branch document, switching branches, listener
// failures, opening and closing the branch, and the two membership questions.
#include "app/organization/store_fixture.h"
#include "features/organization/presentation/cubits/branch_cubit.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using cloud::List;
using cloud::Map;
using cloud::Value;

namespace {

// Leaves out "id" on purpose, so that an id seen in a state must come from the document's path.
// Passing nullopt for open omits isOpen altogether, which is not the same as storing false.
Map branchDoc(const std::string& org, const std::string& name, std::optional<bool> open = true) {
    Map m{{"orgId", org},
          {"name", name},
          {"latitude", 25.6},
          {"longitude", -100.3},
          {"timestamp", cloud::Timestamp::fromSeconds(1740858300)}};
    if (open) m.set("isOpen", *open);
    return m;
}

// Every state the cubit publishes, in order, as short texts ("loading", "loaded:Centro:open", ...).
class Recorder {
public:
    // Listening delivers later changes only: the first test expects exactly "loading" and no
    // "initial" before it. The callback captures this, so the object must stay at one address
    // while subscribed.
    explicit Recorder(BranchCubit& c) : sub_(c.listen([this](const BranchState& s) { states.push_back(text(s)); })) {}
    static std::string text(const BranchState& s) {
        if (std::holds_alternative<BranchInitial>(s)) return "initial";
        if (std::holds_alternative<BranchLoading>(s)) return "loading";
        if (std::holds_alternative<BranchError>(s)) return "error";
        // Relies on a loaded state holding at least one branch, as front() on an empty vector is
        // undefined. Only the first branch enters the text.
        const auto& b = std::get<BranchLoaded>(s).branches.front();
        return "loaded:" + b.id + ":" + b.name + ":" + (b.isOpen ? (*b.isOpen ? "open" : "closed") : "none");
    }
    // Gives an empty text before the first state or after a clear, which matches none of the texts
    // produced above, so a wait goes on instead of reading an empty vector.
    std::string last() const { return states.empty() ? "" : states.back(); }
    std::vector<std::string> states;

private:
    // Declared after states, so it is destroyed first and no callback can reach a vector that is
    // already gone.
    viewkit::Subscription sub_;
};

// Gives each test three branches, b1 and b2 in org1 and b3 in org2, with a cubit on the store and
// a recorder attached before any fetch, so no published state is missed.
class BranchCubitTest : public OrgStoreTest {
protected:
    void SetUp() override {
        // The base must be set up first, since put and db come from it.
        OrgStoreTest::SetUp();
        put("branches/b1", branchDoc("org1", "Centro"));
        put("branches/b2", branchDoc("org1", "Norte", false));
        put("branches/b3", branchDoc("org2", "Sur"));
        cubit = std::make_unique<BranchCubit>(*db);
        rec = std::make_unique<Recorder>(*cubit);
    }
    void TearDown() override {
        // Tears down in reverse order of building: the recorder listens to the cubit, and the
        // cubit was built on the store, so each goes before what it depends on.
        rec.reset();
        cubit.reset();
        OrgStoreTest::TearDown();
    }
    // Looks only at the newest state, so a state that is quickly replaced can be missed. It also
    // succeeds at once if that state is already the newest, which matters when waiting for a
    // second "error".
    bool waitFor(const std::string& state) {
        return testsupport::spinUntil([&] { return rec->last() == state; }, 3s);
    }

    std::unique_ptr<BranchCubit> cubit;
    std::unique_ptr<Recorder> rec;
};

}  // namespace

TEST_F(BranchCubitTest, FollowsTheBranchDocument) {
    // Awaiting the fetch means the listener is registered, not that the branch has arrived. That
    // is why the state is still "loading" here and the loaded one needs a wait.
    testsupport::await(cubit->fetchBranchById("b1"));
    // In place before the first snapshot arrives.
    EXPECT_EQ(rec->states, std::vector<std::string>{"loading"});
    EXPECT_EQ(backend->liveListenerCount(), 1);
    ASSERT_TRUE(waitFor("loaded:b1:Centro:open"));
    // No second fetch follows this change, so the new name can only arrive through the live
    // listener.
    patch("branches/b1", Map{{"name", "Centro Histórico"}});
    ASSERT_TRUE(waitFor("loaded:b1:Centro Histórico:open"));
    // The state carries the document id even though the document has no "id" field.
    EXPECT_EQ(std::get<BranchLoaded>(cubit->state()).branches.size(), 1u);
}

TEST_F(BranchCubitTest, MissingOrUnreadableDocumentIsAnError) {
    testsupport::await(cubit->fetchBranchById("nope"));
    ASSERT_TRUE(waitFor("error"));
    // The subscription stays: the document appearing later is delivered.
    put("branches/nope", branchDoc("org1", "Nueva"));
    ASSERT_TRUE(waitFor("loaded:nope:Nueva:open"));
    // A number where the name belongs makes an existing document unreadable, and it ends in the
    // same error state as a missing one.
    patch("branches/nope", Map{{"name", 5}});
    ASSERT_TRUE(waitFor("error"));
    // The name is valid again, so only the timestamp is wrong now. The newest state is already
    // "error" and waiting for it would prove nothing; the test lets time pass and checks that no
    // loaded state came.
    patch("branches/nope", Map{{"name", "Otra"}, {"timestamp", "2025-03-01T13:45:00.000"}});
    testsupport::spinFor(150ms);
    EXPECT_EQ(rec->last(), "error");  // an ISO text where a timestamp belongs
}

TEST_F(BranchCubitTest, EmptyIdIsAnErrorAndKeepsTheSubscription) {
    testsupport::await(cubit->fetchBranchById("b1"));
    ASSERT_TRUE(waitFor("loaded:b1:Centro:open"));
    // An empty id and an absent one take the same path. The error has been published by the time
    // the await returns, so no wait is needed.
    for (std::optional<std::string> id : {std::optional<std::string>(""), std::optional<std::string>()}) {
        testsupport::await(cubit->fetchBranchById(id));
        EXPECT_EQ(rec->last(), "error");
    }
    // Compares the whole path-to-count map, which shows both that b1 still has exactly one
    // listener and that nothing else is listened to.
    EXPECT_EQ(backend->liveListeners(), (std::map<std::string, int>{{"branches/b1", 1}}));
    // The cubit is in the error state now, yet a change of the old branch still brings it back to
    // loaded.
    patch("branches/b1", Map{{"name", "Centro 2"}});
    ASSERT_TRUE(waitFor("loaded:b1:Centro 2:open"));
}

TEST_F(BranchCubitTest, SameIdAgainDoesNothing) {
    testsupport::await(cubit->fetchBranchById("b1"));
    ASSERT_TRUE(waitFor("loaded:b1:Centro:open"));
    // A copy, so the comparison below also catches a repeated "loading", not just a different
    // final state.
    const auto before = rec->states;
    testsupport::await(cubit->fetchBranchById("b1"));
    testsupport::spinFor(100ms);
    EXPECT_EQ(rec->states, before);
    EXPECT_EQ(backend->liveListenerCount(), 1);
}

TEST_F(BranchCubitTest, SwitchingBranchesLeavesOneSubscription) {
    testsupport::await(cubit->fetchBranchById("b1"));
    ASSERT_TRUE(waitFor("loaded:b1:Centro:open"));
    testsupport::await(cubit->fetchBranchById("b2"));
    ASSERT_TRUE(waitFor("loaded:b2:Norte:closed"));
    EXPECT_EQ(backend->liveListeners(), (std::map<std::string, int>{{"branches/b2", 1}}));
    // Drops the states from before the switch, which rightly mention b1. What remains for the loop
    // below was published while b2 was the current branch.
    rec->states.clear();
    patch("branches/b1", Map{{"name", "Centro 2"}});
    patch("branches/b2", Map{{"name", "Norte 2"}});
    ASSERT_TRUE(waitFor("loaded:b2:Norte 2:closed"));
    for (const auto& s : rec->states) EXPECT_EQ(s.find("b1"), std::string::npos) << s;
}

// Calls started one after another without waiting: the last one wins, and only its branch is followed.
TEST_F(BranchCubitTest, OverlappingCallsEndWithTheLastBranch) {
    // The four calls overlap on purpose, and b1 is asked for twice with b2 between, so a late step
    // of an earlier call could try to take over. Awaiting them in order afterwards only collects
    // the results.
    auto t1 = cubit->fetchBranchById("b1");
    auto t2 = cubit->fetchBranchById("b2");
    auto t3 = cubit->fetchBranchById("b1");
    auto t4 = cubit->fetchBranchById("b3");
    testsupport::await(std::move(t1));
    testsupport::await(std::move(t2));
    testsupport::await(std::move(t3));
    testsupport::await(std::move(t4));
    ASSERT_TRUE(waitFor("loaded:b3:Sur:open"));
    testsupport::spinFor(150ms);
    EXPECT_EQ(rec->last(), "loaded:b3:Sur:open");
    EXPECT_EQ(backend->liveListeners(), (std::map<std::string, int>{{"branches/b3", 1}}));
    EXPECT_EQ(cubit->subscribedId(), "b3");
    // Stricter than checking the end: an overtaken call may not even briefly show b1, b2 or an
    // error.
    for (const auto& s : rec->states) EXPECT_TRUE(s == "loading" || s.starts_with("loaded:b3")) << s;
}

TEST_F(BranchCubitTest, ListenerFailureIsAnErrorAndTheNextCallSubscribesAgain) {
    testsupport::await(cubit->fetchBranchById("b1"));
    ASSERT_TRUE(waitFor("loaded:b1:Centro:open"));
    backend->breakListeners("branches/b1");
    ASSERT_TRUE(waitFor("error"));
    // After a failure the id is still remembered but the subscription no longer counts as live.
    // The shortcut for asking for the same id again must therefore depend on liveness, or the
    // branch could never be reopened by asking for it again.
    EXPECT_EQ(cubit->subscribedId(), "b1");
    EXPECT_FALSE(cubit->hasLiveSubscription());
    // The failed subscription is not a live one: asking for the same branch starts over.
    testsupport::await(cubit->fetchBranchById("b1"));
    ASSERT_TRUE(waitFor("loaded:b1:Centro:open"));
    EXPECT_EQ(backend->liveListenerCount(), 1);
}

TEST_F(BranchCubitTest, FailureOfAReplacedListenerIsIgnored) {
    testsupport::await(cubit->fetchBranchById("b1"));
    ASSERT_TRUE(waitFor("loaded:b1:Centro:open"));
    backend->breakListeners("branches/b1");            // queued error ...
    testsupport::await(cubit->fetchBranchById("b2"));  // ... arrives after the switch
    ASSERT_TRUE(waitFor("loaded:b2:Norte:closed"));
    // Leaves time for the queued error of the old b1 listener, which must not overwrite the state
    // of b2.
    testsupport::spinFor(100ms);
    EXPECT_EQ(rec->last(), "loaded:b2:Norte:closed");
}

TEST_F(BranchCubitTest, IdThatIsNotOneSegmentIsAnError) {
    // The nested document really exists, so the error below comes from the shape of the id and not
    // from a missing document.
    put("branches/b1/printers/p1", Map{{"name", "Cocina"}});
    testsupport::await(cubit->fetchBranchById("b1/printers/p1"));
    EXPECT_EQ(rec->last(), "error");
    testsupport::spinFor(100ms);
    EXPECT_EQ(rec->last(), "error");
    // The id is turned down before any listener is opened.
    EXPECT_EQ(backend->liveListenerCount(), 0);
}

// Opening and closing: the new state shows only once the store holds it, and a write the store refuses
// shows nothing at all (no flip to the new state and back) and reaches the caller.
TEST_F(BranchCubitTest, ToggleShowsTheNewStateOnlyOnceWritten) {
    // openBefore is the flag the branch starts with, and refused makes the store reject the
    // toggle's write. The four rows cover both directions with both outcomes.
    struct Case {
        const char* name;
        bool openBefore;
        bool refused;
    };
    const Case cases[] = {
        {"close", true, false},
        {"open", false, false},
        {"close refused", true, true},
        {"open refused", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // After the first round the cubit already follows b1, so the fetch below changes nothing
        // and this patch sets the starting flag through the listener. The row order matters: a
        // refused row leaves the recorder empty, so the next row needs a real change, here from
        // true to false, for a state to wait on.
        patch("branches/b1", Map{{"isOpen", c.openBefore}});
        testsupport::await(cubit->fetchBranchById("b1"));
        const std::string before = std::string("loaded:b1:Centro:") + (c.openBefore ? "open" : "closed");
        const std::string after = std::string("loaded:b1:Centro:") + (c.openBefore ? "closed" : "open");
        ASSERT_TRUE(waitFor(before));
        // What the store held whenever a state with the new flag was shown.
        std::vector<Value> storedWhenShown;
        // A second listener that looks into the store at the moment the new flag is shown, which a
        // check after the fact could not do. It captures locals by reference and is declared after
        // them, so it is gone before they are.
        auto watch = cubit->listen([&](const BranchState& s) {
            if (Recorder::text(s) == after) storedWhenShown.push_back(read("branches/b1")->get("isOpen"));
        });
        rec->states.clear();
        // Armed right before the toggle, so that the refusal meets the toggle's write and not the
        // preparation above.
        if (c.refused) backend->failNextCommit = "unavailable";
        // The argument is the current flag, not the wanted one: passing true for an open branch
        // closes it.
        auto task = cubit->toggleBranchStatus(c.openBefore);
        EXPECT_TRUE(rec->states.empty());  // nothing shown before the write has landed
        if (c.refused) {
            try {
                testsupport::await(std::move(task));
                ADD_FAILURE() << "expected the write's failure";
            } catch (const cloud::Exception& e) {
                EXPECT_EQ(e.code(), "unavailable");
            }
            // Waits before checking, so that a late flip to the new state and back would still be
            // caught.
            testsupport::spinFor(100ms);
            EXPECT_TRUE(rec->states.empty());
            EXPECT_EQ(read("branches/b1")->get("isOpen"), Value(c.openBefore));
            continue;
        }
        testsupport::await(std::move(task));
        EXPECT_EQ(rec->last(), after);  // shown as soon as written, not only when the live document follows
        ASSERT_TRUE(waitFor(after));
        ASSERT_FALSE(storedWhenShown.empty());
        for (const Value& v : storedWhenShown) EXPECT_EQ(v, Value(!c.openBefore));
        const auto stored = read("branches/b1");
        EXPECT_EQ(stored->get("name"), Value("Centro"));  // only the flag is written
        // The loaded branch carries its id, so writing the whole branch back would have added this
        // key.
        EXPECT_FALSE(stored->contains("id"));
    }
}

TEST_F(BranchCubitTest, ToggleWithoutALoadedBranchFails) {
    // Two ways of having no loaded branch: step 0 toggles in the initial state, step 1 while the
    // first snapshot is still awaited.
    for (int step = 0; step < 2; ++step) {
        if (step == 1) {
            put("branches/slow", branchDoc("org1", "Lenta"));
            testsupport::await(cubit->fetchBranchById("slow"));  // BranchLoading until the first snapshot
            ASSERT_EQ(rec->last(), "loading");
        }
        try {
            testsupport::await(cubit->toggleBranchStatus(true));
            ADD_FAILURE() << "expected a state error";
        } catch (const BranchStateError& e) {
            EXPECT_STREQ(e.what(), "No hay una sucursal activa cargada");
            EXPECT_EQ(e.textForm(), "Bad state: No hay una sucursal activa cargada");
        }
    }
}

TEST_F(BranchCubitTest, CloseCancelsTheSubscription) {
    testsupport::await(cubit->fetchBranchById("b1"));
    ASSERT_TRUE(waitFor("loaded:b1:Centro:open"));
    cubit->close();
    // The listener is gone as soon as close returns, without any waiting. The recorder is still
    // attached, so the unchanged states below show that nothing more is published.
    EXPECT_EQ(backend->liveListenerCount(), 0);
    const auto before = rec->states;
    patch("branches/b1", Map{{"name", "Cerrada"}});
    testsupport::spinFor(150ms);
    EXPECT_EQ(rec->states, before);
}

TEST_F(BranchCubitTest, MembershipForBranch) {
    // The document's name is the employee id, an underscore and the branch id. It has no "id"
    // field, so the id found below was added by the cubit.
    put("user-memberships/e7_b1", Map{{"employeeId", "e7"}, {"branchId", "b1"}, {"roles", List{Value("cashier")}}});
    auto found = testsupport::await(cubit->fetchMembershipForBranch("b1", "e7"));
    ASSERT_TRUE(found);
    EXPECT_EQ(found->get("id"), Value("e7_b1"));
    EXPECT_EQ(found->get("roles"), Value(List{Value("cashier")}));

    EXPECT_FALSE(testsupport::await(cubit->fetchMembershipForBranch("b2", "e7")));
    // Taken after the two real lookups, so any further read by the refused ids below would raise
    // the counter.
    const int reads = backend->reads;
    EXPECT_FALSE(testsupport::await(cubit->fetchMembershipForBranch("", "e7")));
    EXPECT_FALSE(testsupport::await(cubit->fetchMembershipForBranch("b1", "")));
    // An id holding "/" names no membership and must not reach another document.
    put("user-memberships/x/sub/e7_b1", Map{{"branchId", "b1"}});
    // Put together naively, "x/sub/e7" and "_b1" would give the path of the nested document stored
    // above, so a slip here would find a real document.
    EXPECT_FALSE(testsupport::await(cubit->fetchMembershipForBranch("b1", "x/sub/e7")));
    EXPECT_EQ(backend->reads, reads);  // refused ids read nothing
}

TEST_F(BranchCubitTest, AllowedBranches) {
    // Belongs to org1 but e7 has no membership for it, so it must be missing from that employee's
    // result.
    put("branches/b4", branchDoc("org1", "Oriente"));
    put("user-memberships/e7_b2", Map{{"employeeId", "e7"}, {"branchId", "b2"}});
    put("user-memberships/e7_b1", Map{{"employeeId", "e7"}, {"branchId", "b1"}, {"orgId", "other"}});
    put("user-memberships/e7_b3", Map{{"employeeId", "e7"}, {"branchId", "b3"}});  // org2's branch
    put("user-memberships/e7_none", Map{{"employeeId", "e7"}});                    // no branch
    put("user-memberships/e8_b4", Map{{"employeeId", "e8"}, {"branchId", "b4"}});

    // Reduces the result to ids in the order returned, so the comparisons check order as well as
    // content.
    auto names = [&](const std::string& employee, const std::string& org) {
        std::vector<std::string> out;
        for (const auto& b : testsupport::await(cubit->fetchAllowedBranchesForUser(employee, org))) out.push_back(b.id);
        return out;
    };
    // In the branch query's order; the membership's own orgId does not filter.
    EXPECT_EQ(names("e7", "org1"), (std::vector<std::string>{"b1", "b2"}));
    EXPECT_EQ(names("e7", "org2"), (std::vector<std::string>{"b3"}));
    // The membership of e8 is for b4, a branch of org1, so asking for org2 leaves nothing.
    EXPECT_EQ(names("e8", "org2"), std::vector<std::string>{});
    EXPECT_EQ(names("e9", "org1"), std::vector<std::string>{});
    const int reads = backend->reads;
    // An empty employee or organisation gives an empty list without touching the store, as the
    // unchanged read counter confirms.
    EXPECT_EQ(names("", "org1"), std::vector<std::string>{});
    EXPECT_EQ(names("e7", ""), std::vector<std::string>{});
    EXPECT_EQ(backend->reads, reads);
    EXPECT_TRUE(std::holds_alternative<BranchInitial>(cubit->state()));  // emits nothing

    // One unreadable branch of the organisation fails the whole call.
    put("branches/b5", Map{{"orgId", "org1"}, {"name", 12}});
    // The numeric name makes b5 unreadable. Leaving it out would hide a branch the employee may
    // use, so the call throws instead of returning b1 and b2.
    put("user-memberships/e7_b5", Map{{"employeeId", "e7"}, {"branchId", "b5"}});
    EXPECT_ANY_THROW(names("e7", "org1"));
}
