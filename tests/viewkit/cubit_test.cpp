/*
 * Checks the rules listeners rely on: states arrive synchronously and in subscription order,
 * repeats included, and stop at close or when the Subscription ends. Listeners write to local
 * counters or lists, which are compared after the last publish. A Subscription is the handle that
 * keeps a listener attached, so several tests vary which of the two, handle or cubit, goes first.
 */
#include "viewkit/cubit.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

struct Idle {};
struct Busy {
    int step = 0;
};
using TestState = std::variant<Idle, Busy>;

class TestCubit : public viewkit::Cubit<TestState> {
public:
    TestCubit() : Cubit(Idle{}) {}
    using Cubit::publish;
};

// Gives each state a short text, such as "busy1" for Busy{1}, so a whole delivery sequence
// compares as a list of strings.
std::string kind(const TestState& s) {
    return std::holds_alternative<Idle>(s) ? "idle" : "busy" + std::to_string(std::get<Busy>(s).step);
}

TEST(Cubit, PublishesEveryStateIncludingRepeatsInSubscriptionOrder) {
    TestCubit c;
    std::vector<std::string> seen;
    auto a = c.listen([&](const TestState& s) { seen.push_back("a:" + kind(s)); });
    auto b = c.listen([&](const TestState& s) { seen.push_back("b:" + kind(s)); });
    c.publish(Busy{1});
    c.publish(Busy{1});
    c.publish(Idle{});
    EXPECT_EQ(seen, (std::vector<std::string>{"a:busy1", "b:busy1", "a:busy1", "b:busy1", "a:idle", "b:idle"}));
    EXPECT_TRUE(c.is<Idle>());
}

TEST(Cubit, NothingIsPublishedAfterClose) {
    TestCubit c;
    int calls = 0, stateSignals = 0;
    auto sub = c.listen([&](const TestState&) { ++calls; });
    // The typed listener and the Qt signal are separate ways out of the cubit, so each has its own
    // counter: both must see Busy{1} and neither Busy{2}.
    QObject::connect(&c, &viewkit::CubitBase::stateChanged, [&] { ++stateSignals; });
    c.publish(Busy{1});
    c.close();
    c.publish(Busy{2});
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(stateSignals, 1);
    EXPECT_TRUE(c.isClosed());
    ASSERT_TRUE(c.as<Busy>());
    EXPECT_EQ(c.as<Busy>()->step, 1);  // the last state stays readable
}

TEST(Cubit, CloseIsReachableThroughTheUntypedBase) {
    TestCubit c;
    int closedSignals = 0;
    QObject::connect(&c, &viewkit::CubitBase::closed, [&] { ++closedSignals; });
    // The second close must change nothing: closed is emitted once however often close is called.
    viewkit::CubitBase& base = c;
    base.close();
    base.close();
    EXPECT_TRUE(c.isClosed());
    EXPECT_EQ(closedSignals, 1);
}

TEST(Cubit, SubscriptionEndsWhenDestroyedOrReset) {
    TestCubit c;
    int calls = 0;
    {
        // Busy{1} is counted, Busy{2} finds the handle destroyed at the end of the block, and
        // Busy{3} finds it reset, so the count ends at 1.
        auto sub = c.listen([&](const TestState&) { ++calls; });
        c.publish(Busy{1});
    }
    c.publish(Busy{2});
    auto sub = c.listen([&](const TestState&) { ++calls; });
    sub.reset();
    EXPECT_FALSE(sub.active());
    c.publish(Busy{3});
    EXPECT_EQ(calls, 1);
}

TEST(Cubit, ListenerThatUnsubscribesAnotherDuringDeliveryStopsIt) {
    TestCubit c;
    std::vector<std::string> seen;
    // Declared before `first` so that its callback can capture it, and filled in afterwards. As
    // `first` subscribed earlier it runs earlier, and the reset lands in the middle of the
    // delivery.
    viewkit::Subscription second;
    auto first = c.listen([&](const TestState&) {
        seen.push_back("first");
        second.reset();
    });
    second = c.listen([&](const TestState&) { seen.push_back("second"); });
    c.publish(Busy{1});
    EXPECT_EQ(seen, std::vector<std::string>{"first"});
}

TEST(Cubit, SubscriptionOutlivingTheCubitIsHarmless) {
    viewkit::Subscription sub;
    {
        TestCubit c;
        sub = c.listen([](const TestState&) {});
    }
    sub.reset();  // must not touch the destroyed cubit
    SUCCEED();
}

}  // namespace
