/*
 * Checks how Scope makes, finds and tears down shared objects. put stores a finished object,
 * provide stores a factory that the first get runs, and a factory fetches what it needs from the
 * same scope. Repo and CounterCubit write to one journal, so the order of creation, closing and
 * destruction can be compared as a list.
 */
#include "viewkit/scope.h"

#include <QWidget>

#include <gtest/gtest.h>

#include <string>
#include <variant>
#include <vector>

namespace {

// Shared by the whole file, so a test that reads it clears it first.
std::vector<std::string> journal;

struct Repo {
    ~Repo() { journal.push_back("~Repo"); }
    int calls = 0;
};

struct Counter {};
class CounterCubit : public viewkit::Cubit<std::variant<Counter>> {
public:
    // Keeps a reference to the Repo, which therefore has to outlive the cubit.
    explicit CounterCubit(Repo& r) : Cubit(Counter{}), repo(r) { journal.push_back("CounterCubit"); }
    ~CounterCubit() override { journal.push_back("~CounterCubit"); }
    void close() override {
        journal.push_back("close CounterCubit");
        Cubit::close();
    }
    Repo& repo;
};

TEST(Scope, MakesProvidedObjectsOnFirstUseOnce) {
    journal.clear();
    viewkit::Scope scope;
    Repo& repo = scope.put(std::make_unique<Repo>());
    scope.provide<CounterCubit>([](viewkit::Scope& s) { return std::make_unique<CounterCubit>(s.get<Repo>()); });
    EXPECT_TRUE(journal.empty());
    // find only looks: it gives null for an object not made yet and does not run the factory.
    EXPECT_EQ(scope.find<CounterCubit>(), nullptr);
    CounterCubit& a = scope.get<CounterCubit>();
    CounterCubit& b = scope.get<CounterCubit>();
    EXPECT_EQ(&a, &b);
    EXPECT_EQ(&a.repo, &repo);
    EXPECT_EQ(journal, std::vector<std::string>{"CounterCubit"});
}

TEST(Scope, ClosesAndDestroysStateHoldersBeforeTheirRepositories) {
    journal.clear();
    {
        viewkit::Scope scope;
        scope.put(std::make_unique<Repo>());
        scope.provide<CounterCubit>([](viewkit::Scope& s) { return std::make_unique<CounterCubit>(s.get<Repo>()); });
        scope.get<CounterCubit>();
    }
    // The close entry comes before the destructor's, so close is called while the object is still
    // whole and its override can run. Repo was stored first and goes last.
    EXPECT_EQ(journal, (std::vector<std::string>{"CounterCubit", "close CounterCubit", "~CounterCubit", "~Repo"}));
}

TEST(Scope, UnknownTypeThrows) {
    viewkit::Scope scope;
    EXPECT_THROW(scope.get<Repo>(), std::logic_error);
}

TEST(Scope, ReachedFromAnyWidgetBelowItsRoot) {
    QWidget root;
    // Two levels below the root, so the scope has to be found by walking up through a parent that
    // has none of its own.
    auto* leaf = new QWidget(new QWidget(&root));
    viewkit::Scope scope;
    scope.attachTo(&root);
    viewkit::Scope other;  // newer, but not above the leaf
    EXPECT_EQ(&viewkit::Scope::of(leaf), &scope);
    QWidget loose;
    EXPECT_EQ(&viewkit::Scope::of(&loose), &other);  // detached views fall back to the newest scope
}

}  // namespace
