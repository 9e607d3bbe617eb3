// The list model brings each new list in row by row: checked by Qt's model tester on every change and by
// the exact signals a view receives.
#include "viewkit/list_model.h"

#include <QAbstractItemModelTester>
#include <QPersistentModelIndex>
#include <QRandomGenerator>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <variant>

namespace {

// `id` is the key that says which row it is, `value` its content. The same id with another value
// is a changed row; another id is another row.
struct Row {
    std::string id;
    int value = 0;
    bool operator==(const Row&) const = default;
};

using Model = viewkit::ListModel<Row>;

// The first function gives a row's key, the second its data for a role. Roles without a case give
// an invalid QVariant. The model is held by pointer so that a test can destroy it before other
// objects.
std::unique_ptr<Model> makeModel() {
    return std::make_unique<Model>([](const Row& r) { return r.id; },
                                   [](const Row& r, int role) -> QVariant {
                                       if (role == Qt::DisplayRole) return QString::fromStdString(r.id);
                                       if (role == Qt::UserRole) return r.value;
                                       return {};
                                   });
}

// Every row gets value 0, so two lists made here differ only in which ids they hold and in what
// order.
std::vector<Row> rows(std::initializer_list<const char*> ids) {
    std::vector<Row> out;
    for (const char* id : ids) out.push_back({id, 0});
    return out;
}

// Reads through index and data, as a view does, so it checks what is shown and not just what is
// stored.
std::vector<std::string> idsOf(const Model& m) {
    std::vector<std::string> out;
    for (int r = 0; r < m.rowCount(); ++r) out.push_back(m.index(r).data().toString().toStdString());
    return out;
}

// Every signal a view can receive, counted.
struct Spies {
    // Counting starts at construction. To count a single update, create it after the starting rows
    // are in, or their insertions are counted too.
    explicit Spies(Model& m)
        : inserted(&m, &QAbstractItemModel::rowsInserted),
          removed(&m, &QAbstractItemModel::rowsRemoved),
          moved(&m, &QAbstractItemModel::rowsMoved),
          changed(&m, &QAbstractItemModel::dataChanged),
          reset(&m, &QAbstractItemModel::modelReset),
          layout(&m, &QAbstractItemModel::layoutChanged) {}
    QSignalSpy inserted, removed, moved, changed, reset, layout;
};

}  // namespace

TEST(ListModel, OneChangedRowIsOneDataChangedOfThatRow) {
    auto model = makeModel();
    // In Fatal mode the tester aborts the program at the first signal or index that breaks Qt's
    // model rules, so it has to exist before the changes it watches.
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->setItems(rows({"a", "b", "c"}));
    Spies spies(*model);

    auto next = rows({"a", "b", "c"});
    next[1].value = 5;
    model->setItems(next);

    ASSERT_EQ(spies.changed.count(), 1);
    // Arguments 0 and 1 of dataChanged are the top-left and bottom-right index. Both on row 1
    // means that the range covers that row alone.
    EXPECT_EQ(spies.changed[0][0].toModelIndex().row(), 1);
    EXPECT_EQ(spies.changed[0][1].toModelIndex().row(), 1);
    EXPECT_EQ(model->index(1).data(Qt::UserRole).toInt(), 5);
    EXPECT_EQ(spies.inserted.count() + spies.removed.count() + spies.moved.count() + spies.reset.count() +
                  spies.layout.count(),
              0);

    model->setItems(next);  // the same list again: nothing to tell
    EXPECT_EQ(spies.changed.count(), 1);
}

TEST(ListModel, InsertionsRemovalsAndMovesAreRowLevel) {
    // The numbers count signals, not rows. Removing the neighbours b and c is one rowsRemoved,
    // while two new rows give two rowsInserted even when they are adjacent, as in "from empty".
    struct Case {
        const char* name;
        std::vector<Row> before, after;
        int inserted, removed, moved;
    };
    // "all at once" traced: a and c are not neighbours, so they take two removals and leave b, d;
    // bringing d in front of b is one move; x between them is one insertion.
    const std::vector<Case> cases = {
        {"insert in the middle", rows({"a", "c"}), rows({"a", "b", "c"}), 1, 0, 0},
        {"insert at both ends", rows({"b"}), rows({"a", "b", "c"}), 2, 0, 0},
        {"remove a contiguous run", rows({"a", "b", "c", "d"}), rows({"a", "d"}), 0, 1, 0},
        {"remove apart", rows({"a", "b", "c", "d"}), rows({"b", "d"}), 0, 2, 0},
        {"move last to first", rows({"a", "b", "c"}), rows({"c", "a", "b"}), 0, 0, 1},
        {"swap", rows({"a", "b"}), rows({"b", "a"}), 0, 0, 1},
        {"all at once", rows({"a", "b", "c", "d"}), rows({"d", "x", "b"}), 1, 2, 1},
        {"to empty", rows({"a", "b"}), {}, 0, 1, 0},
        {"from empty", {}, rows({"a", "b"}), 2, 0, 0},
    };
    for (const Case& c : cases) {
        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->setItems(c.before);
        Spies spies(*model);
        model->setItems(c.after);
        std::vector<std::string> want;
        for (const Row& r : c.after) want.push_back(r.id);
        EXPECT_EQ(idsOf(*model), want) << c.name;
        EXPECT_EQ(spies.inserted.count(), c.inserted) << c.name;
        EXPECT_EQ(spies.removed.count(), c.removed) << c.name;
        EXPECT_EQ(spies.moved.count(), c.moved) << c.name;
        // Kept rows have value 0 before and after, so a dataChanged here would mean that a move or
        // an insertion was reported as a change of content.
        EXPECT_EQ(spies.changed.count(), 0) << c.name;
        EXPECT_EQ(spies.reset.count(), 0) << c.name;
    }
}

TEST(ListModel, ASelectedRowStaysWithItsItemAcrossUpdates) {
    auto model = makeModel();
    model->setItems(rows({"a", "b", "c", "d"}));
    // A persistent index follows its item through row-level signals, and selections are built on
    // the same mechanism. Here a goes to the end, b goes, x and d come in front, and c must still
    // be the item it points to; a plain reset would have invalidated it.
    QPersistentModelIndex selected(model->index(2));  // "c"
    model->setItems(rows({"x", "d", "c", "a"}));
    ASSERT_TRUE(selected.isValid());
    EXPECT_EQ(selected.data().toString(), "c");
    EXPECT_EQ(selected.row(), 2);
    EXPECT_EQ(model->rowOf("c"), 2);
    // The data function from makeModel has no case for this role, so the answer has to come from
    // the model's own key.
    EXPECT_EQ(model->index(2).data(Model::KeyRole).toString(), "c");
    // Removing the item must invalidate the index, not leave it pointing at whatever row took its
    // place.
    model->setItems(rows({"x"}));
    EXPECT_FALSE(selected.isValid());
}

TEST(ListModel, RandomUpdatesKeepTheModelConsistentAndNeverReset) {
    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    Spies spies(*model);
    // The fixed seed gives the same 200 lists on each run, so a failing round number can be
    // reproduced.
    QRandomGenerator random(13);
    for (int round = 0; round < 200; ++round) {
        std::vector<Row> next;
        // Each letter from a to l is considered once and kept about half the time, with a value
        // from 0 to 2. Keys are therefore unique, which the zero-reset check below depends on,
        // since a repeated key causes a reset.
        for (int k = 0; k < 12; ++k)
            if (random.bounded(2)) next.push_back({std::string(1, char('a' + k)), int(random.bounded(3))});
        // Shuffles in place from the back: bounded(i) gives 0 to i - 1, so an item may also stay
        // where it is. Stopping at i > 1 covers lists of no or one row.
        for (std::size_t i = next.size(); i > 1; --i) std::swap(next[i - 1], next[random.bounded(int(i))]);
        model->setItems(next);
        ASSERT_EQ(model->items(), next) << "round " << round;
    }
    EXPECT_EQ(spies.reset.count(), 0);
    EXPECT_EQ(spies.layout.count(), 0);
}

// Syncing to keys builds only the rows that are new or refused as they stand; the rest are neither built
// nor compared, and the signals stay row-level.
TEST(ListModel, SyncingBuildsOnlyNewAndRefusedRows) {
    // `keys` is the wanted list, against starting rows a, b, c with value 0. `built` is the exact
    // list of keys for which the builder may be called.
    struct Case {
        const char* name;
        std::vector<std::string> keys;
        std::set<std::string> refused;      // kept rows `stillRight` refuses
        std::map<std::string, int> values;  // what a built row holds (0 when not listed)
        std::vector<std::string> built;
        int inserted, removed, moved, changed;
    };
    // Being built and being changed are separate. In "one refused but equal" b is built again, but
    // 0 equals the old 0, so no dataChanged follows; in "moved and refused" c moves to the front
    // and its new value 2 differs from 0, giving one move and one change.
    const std::vector<Case> cases = {
        {"nothing refused", {"a", "b", "c"}, {}, {}, {}, 0, 0, 0, 0},
        {"one refused and different", {"a", "b", "c"}, {"b"}, {{"b", 7}}, {"b"}, 0, 0, 0, 1},
        {"one refused but equal", {"a", "b", "c"}, {"b"}, {}, {"b"}, 0, 0, 0, 0},
        {"a new key and a gone one", {"a", "x", "c"}, {}, {}, {"x"}, 1, 1, 0, 0},
        {"moved, not rebuilt", {"c", "a", "b"}, {}, {}, {}, 0, 0, 1, 0},
        {"moved and refused", {"c", "a", "b"}, {"c"}, {{"c", 2}}, {"c"}, 0, 0, 1, 1},
    };
    for (const Case& c : cases) {
        auto model = makeModel();
        QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
        model->setItems(rows({"a", "b", "c"}));
        Spies spies(*model);
        std::vector<std::string> built;
        // The first callback is asked whether a kept row may stay as it stands; returning false
        // has it built again. The second gets a position in `keys`, not a row number of the old
        // list.
        model->syncRows(
            c.keys, [&](const Row& r) { return !c.refused.count(r.id); },
            [&](std::size_t i) {
                built.push_back(c.keys[i]);
                auto v = c.values.find(c.keys[i]);
                return Row{c.keys[i], v == c.values.end() ? 0 : v->second};
            });
        EXPECT_EQ(idsOf(*model), c.keys) << c.name;
        EXPECT_EQ(built, c.built) << c.name;
        // Looks rows up by key because the case may have moved them.
        for (const auto& [id, value] : c.values) EXPECT_EQ(model->at(model->rowOf(id)).value, value) << c.name;
        EXPECT_EQ(spies.inserted.count(), c.inserted) << c.name;
        EXPECT_EQ(spies.removed.count(), c.removed) << c.name;
        EXPECT_EQ(spies.moved.count(), c.moved) << c.name;
        EXPECT_EQ(spies.changed.count(), c.changed) << c.name;
        EXPECT_EQ(spies.reset.count(), 0) << c.name;
    }
}

// With two rows under one key the model cannot tell which old row matches which new one, so
// row-level signals are given up for a single reset. Both rows must still be shown.
TEST(ListModel, ARepeatedKeyShowsTheListWithOneReset) {
    auto model = makeModel();
    QAbstractItemModelTester tester(model.get(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    model->setItems(rows({"a"}));
    Spies spies(*model);
    model->setItems(rows({"b", "b"}));
    EXPECT_EQ(spies.reset.count(), 1);
    EXPECT_EQ(model->rowCount(), 2);
}

namespace {
struct Loading {};
struct Loaded {
    std::vector<Row> rows;
};
using ListState = std::variant<Loading, Loaded>;
class ListCubit : public viewkit::Cubit<ListState> {
public:
    // Starts with a list, so bind has rows to show before anything is published.
    ListCubit() : Cubit(Loaded{rows({"a", "b"})}) {}
    using Cubit::publish;
};
// nullopt means that the state says nothing about the list, and the rows stay. An empty vector
// would be a list without rows and would remove them all.
std::optional<std::vector<Row>> selectRows(const ListState& s) {
    if (auto* loaded = std::get_if<Loaded>(&s)) return loaded->rows;
    return std::nullopt;
}
}  // namespace

// Both objects are held by pointer so that each can be destroyed first in turn: the cubit in one
// half, the model in the other.
TEST(ListModel, FollowsAStateHolderUntilEitherGoes) {
    auto cubit = std::make_unique<ListCubit>();
    auto model = makeModel();
    model->bind(*cubit, selectRows);
    EXPECT_EQ(idsOf(*model), (std::vector<std::string>{"a", "b"}));

    Spies spies(*model);
    cubit->publish(Loading{});  // no list in this state: the rows stay
    EXPECT_EQ(model->rowCount(), 2);
    // Against the rows shown, a has value 1 instead of 0, b is equal and c is new: one dataChanged
    // and one rowsInserted.
    auto next = rows({"a", "b"});
    next[0].value = 1;
    next.push_back({"c", 0});
    cubit->publish(Loaded{next});
    EXPECT_EQ(spies.changed.count(), 1);
    EXPECT_EQ(spies.inserted.count(), 1);
    EXPECT_EQ(spies.reset.count(), 0);

    cubit.reset();  // the state holder goes first: the model keeps its rows
    EXPECT_EQ(model->rowCount(), 3);

    auto other = std::make_unique<ListCubit>();
    model->bind(*other, selectRows);
    model.reset();  // the model goes first: publishing reaches nobody
    // The cubit is still alive and publishes into a binding whose model is gone; the call only has
    // to return without touching that model.
    other->publish(Loaded{rows({"z"})});
}
