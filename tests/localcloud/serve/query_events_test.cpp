// A query listener's events on the terminal: whole results, changes only, and a server that still sends
// the result's order.
#include "localcloud/client/query_events.h"

#include <gtest/gtest.h>

using cloud::ChangeType;
using cloud::List;
using cloud::Map;

namespace {

// Builds one entry of an event's "changes" list. A removed entry carries its path alone, while the
// other types carry the whole document. The branch is fixed to b1, so each document passes the
// filter of byNumber(), and number is the sort key.
Map change(const char* type, const std::string& path, int number = 0) {
    Map c{{"type", type}, {"path", path}};
    if (std::string(type) != "removed") c.set("data", Map{{"branchId", "b1"}, {"orderNumber", number}});
    return c;
}

std::vector<std::string> paths(const cloud::QuerySnapshot& s) {
    std::vector<std::string> out;
    for (const auto& d : s.docs()) out.push_back(d.path());
    return out;
}

std::vector<std::pair<ChangeType, std::string>> changes(const cloud::QuerySnapshot& s) {
    std::vector<std::pair<ChangeType, std::string>> out;
    for (const auto& c : s.docChanges()) out.emplace_back(c.type, c.doc.path());
    return out;
}

// A list kept in the listener's order by the snapshots' changes alone (as a live list keeps its rows): true
// while it matches every snapshot's result.
struct Follower {
    // Starts empty, so the first snapshot has to bring its whole result as changes before the
    // comparison can hold.
    std::vector<std::string> list;
    bool operator()(const cloud::QuerySnapshot& s) {
        // followChanges() edits the list first and its failure ends the check. Only then is the
        // edited list compared with the snapshot's paths, so a wrong position counts as a mismatch
        // just as a missing row does.
        return cloud::followChanges(list, s, [](const cloud::DocumentChange& c) { return c.doc.path(); }) &&
               list == paths(s);
    }
};

// Ascending by orderNumber: the false is the descending flag. The tests reuse one such spec for
// every event of a listener.
cloud::QuerySpec byNumber() {
    cloud::QuerySpec q;
    q.collectionPath = "orders";
    q.filters.push_back({"branchId", cloud::Op::Eq, "b1"});
    q.orderBy.push_back({"orderNumber", false});
    return q;
}

}  // namespace

TEST(QueryEvents, ChangesApplyToTheResultInTheQuerysOrder) {
    // Carries the listener's state from one event to the next, so each call must be given the same
    // object.
    localcloud::QueryResult result;
    Follower follower;
    const auto q = byNumber();
    // The event names c (3) before a (1), and the snapshot must still list a first.
    auto first = localcloud::applyQueryEvent(
        q, result, Map{{"changes", List{change("added", "orders/c", 3), change("added", "orders/a", 1)}}, {"size", 2}});
    ASSERT_TRUE(first);
    EXPECT_EQ(paths(*first), (std::vector<std::string>{"orders/a", "orders/c"}));
    EXPECT_TRUE(follower(*first));
    EXPECT_EQ(first->docChanges().size(), 2u);

    // c drops from 3 to 0 and b arrives with 2, so the order becomes c (0), a (1), b (2). One
    // event thus covers both an insertion at the end and a move to the front.
    auto second = localcloud::applyQueryEvent(
        q, result, Map{{"changes", List{change("added", "orders/b", 2), change("modified", "orders/c", 0)}}});
    ASSERT_TRUE(second);
    EXPECT_EQ(paths(*second), (std::vector<std::string>{"orders/c", "orders/a", "orders/b"}));
    EXPECT_EQ(changes(*second), (std::vector<std::pair<ChangeType, std::string>>{{ChangeType::Added, "orders/b"},
                                                                                 {ChangeType::Modified, "orders/c"}}));
    EXPECT_TRUE(follower(*second));

    // No data comes with a removal, so the path must be enough to find the row.
    auto third = localcloud::applyQueryEvent(q, result, Map{{"changes", List{change("removed", "orders/a")}}});
    ASSERT_TRUE(third);
    EXPECT_EQ(paths(*third), (std::vector<std::string>{"orders/c", "orders/b"}));
    EXPECT_EQ(changes(*third), (std::vector<std::pair<ChangeType, std::string>>{{ChangeType::Removed, "orders/a"}}));
    EXPECT_TRUE(follower(*third));

    // Registered again after a reconnect: the whole result arrives; only what differs is delivered.
    result.restart();
    // After restart() the event stands for the complete result. b (2) and c (0) are just what was
    // held before, so there is no snapshot to deliver.
    EXPECT_FALSE(localcloud::applyQueryEvent(
        q, result, Map{{"changes", List{change("added", "orders/b", 2), change("added", "orders/c", 0)}}}));
    result.restart();
    // c is absent from this complete list, which makes it Removed although no entry says so. b is
    // unchanged and goes unreported, and d is Added.
    auto news = localcloud::applyQueryEvent(
        q, result, Map{{"changes", List{change("added", "orders/b", 2), change("added", "orders/d", 4)}}});
    ASSERT_TRUE(news);
    EXPECT_EQ(paths(*news), (std::vector<std::string>{"orders/b", "orders/d"}));
    EXPECT_EQ(changes(*news), (std::vector<std::pair<ChangeType, std::string>>{{ChangeType::Removed, "orders/c"},
                                                                               {ChangeType::Added, "orders/d"}}));
    EXPECT_TRUE(follower(*news));
}

// By number y (1) would come before x (9). The event's "order" says x, y, and the snapshot must
// keep to it.
TEST(QueryEvents, AServerThatSendsTheOrderIsFollowed) {
    localcloud::QueryResult result;
    const auto q = byNumber();
    auto first = localcloud::applyQueryEvent(
        q, result,
        Map{{"changes", List{change("added", "orders/x", 9), change("added", "orders/y", 1)}},
            {"order", List{"orders/x", "orders/y"}}});
    ASSERT_TRUE(first);
    EXPECT_EQ(paths(*first), (std::vector<std::string>{"orders/x", "orders/y"}));
    Follower follower;
    EXPECT_TRUE(follower(*first));
    // The sent order now puts y first. Only y is reported, although x changes its position too.
    auto second = localcloud::applyQueryEvent(
        q, result, Map{{"changes", List{change("modified", "orders/y", 2)}}, {"order", List{"orders/y", "orders/x"}}});
    ASSERT_TRUE(second);
    EXPECT_EQ(paths(*second), (std::vector<std::string>{"orders/y", "orders/x"}));
    EXPECT_EQ(changes(*second), (std::vector<std::pair<ChangeType, std::string>>{{ChangeType::Modified, "orders/y"}}));
    EXPECT_TRUE(follower(*second));
    // An event with no changes and the same order yields no snapshot.
    EXPECT_FALSE(
        localcloud::applyQueryEvent(q, result, Map{{"changes", List{}}, {"order", List{"orders/y", "orders/x"}}}));
}

// A snapshot shares the listener's result instead of copying it: once the last one is let go, the next is
// made in the same result; one still held keeps what it showed.
TEST(QueryEvents, SnapshotsShareTheResult) {
    localcloud::QueryResult result;
    const auto q = byNumber();
    List day;
    // Numbers 100 to 149 run in step with the paths o100 to o149, so the place each later step
    // touches is known beforehand.
    for (int i = 0; i < 50; ++i) day.push_back(change("added", "orders/o" + std::to_string(100 + i), 100 + i));
    // Weak on purpose: a shared pointer here would itself keep the documents held and change what
    // the test measures.
    std::weak_ptr<const cloud::QuerySnapshot::Documents> shown;
    Follower follower;
    {
        // The block ends this snapshot's life, so nothing but the listener's result holds the
        // documents when the steps begin.
        auto first = localcloud::applyQueryEvent(q, result, Map{{"changes", day}});
        ASSERT_TRUE(first);
        EXPECT_TRUE(follower(*first));
        shown = first->sharedDocs();
    }
    // Changes each a list follows, at the end, in the middle and at the start.
    const std::vector<List> steps{{change("added", "orders/z", 500)},
                                  {change("modified", "orders/o120", 121)},
                                  {change("modified", "orders/o110", 999), change("removed", "orders/o130")},
                                  {change("added", "orders/a", 1), change("removed", "orders/o100")}};
    // The result holds 51 documents after the first step, 51 after the second, and 50 after the
    // third and fourth. Each step's snapshot dies with its iteration, so the next step again finds
    // none held.
    for (const List& step : steps) {
        auto next = localcloud::applyQueryEvent(q, result, Map{{"changes", step}});
        ASSERT_TRUE(next);
        // lock() returns the documents of the very first snapshot. Equal pointers mean they were
        // changed in place through every step.
        EXPECT_EQ(next->sharedDocs(), shown.lock()) << "the result was copied";
        EXPECT_TRUE(follower(*next));
        EXPECT_EQ(next->docChanges().size(), step.size());
    }

    // Stays alive to the end of the test, unlike the snapshots in the loop.
    auto held = localcloud::applyQueryEvent(q, result, Map{{"changes", List{change("removed", "orders/a")}}});
    ASSERT_TRUE(held);
    const std::vector<std::string> heldPaths = paths(*held);
    // With held still in use, this change has to go into other documents, or held would begin to
    // show b.
    auto after = localcloud::applyQueryEvent(q, result, Map{{"changes", List{change("added", "orders/b", 2)}}});
    ASSERT_TRUE(after);
    EXPECT_NE(after->sharedDocs(), held->sharedDocs());
    EXPECT_EQ(paths(*held), heldPaths);
    // b has number 2, and the lowest order left is o101 with 101, since o100 and a were removed.
    EXPECT_EQ(paths(*after).front(), "orders/b");
}
