// Registers over the real SQLite store: reading one, taking change out of its cash, changing its flags.
#include "features/cajas/data/firebase_register_repo.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "localcloud/store/document_store.h"
#include "support/event_loop.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using cloud::Map;
using namespace std::chrono_literals;
using cloud::Value;

namespace {

class CajaRepo : public ::testing::Test {
protected:
    CajaRepo()
        : store_(localcloud::openDocumentStore(dir_.filePath("s.sqlite"))), db_(store_), repo_(db_), cubit_(repo_) {
        // Three bill500 and two coin5 are the whole cash of caja-1; the subtraction tests below
        // count down from these.
        CashBreakdown held;
        held.bill500 = 3;
        held.coin5 = 2;
        // Three registers for three situations: caja-1 is complete, sin has a numeric id of its
        // own and no cash breakdown, and mal holds a text where a boolean belongs, so the document
        // exists but cannot be read as a register.
        store_->bulkSet({{"registers/caja-1", Map{{"orgId", "org"},
                                                  {"branchId", "b"},
                                                  {"description", "Caja 1"},
                                                  {"cashBreakdown", held.toJson()},
                                                  {"isCash", true}}},
                         {"registers/sin", Map{{"orgId", "org"}, {"id", 42}}},
                         {"registers/mal", Map{{"isDriveThru", "no"}}}});
    }
    // Runs the task to its end and returns the error text, or an empty text on success, so both
    // outcomes can be compared in one line.
    std::string failure(QCoro::Task<void>&& task) {
        try {
            testsupport::await(std::move(task));
            return "";
        } catch (const std::exception& e) {
            return e.what();
        }
    }

    // The order of these members matters. Each is built from the one before it, and they are
    // destroyed in reverse, so the state holder goes before the repository it refers to and the
    // store closes before its directory is removed.
    QTemporaryDir dir_;
    std::shared_ptr<localcloud::SqliteDocumentStore> store_;
    cloud::Firestore db_;
    FirebaseCajasRepo repo_;
    CajaCubit cubit_;
};

}  // namespace

TEST_F(CajaRepo, ReadsWithTheDocumentIdUnlessOneIsStored) {
    EXPECT_EQ(testsupport::await(repo_.getCajaByCajaId("caja-1")).id, "caja-1");
    // The stored id is the number 42; it wins over the document name and is read as text.
    EXPECT_EQ(testsupport::await(repo_.getCajaByCajaId("sin")).id, "42");
    try {
        testsupport::await(repo_.getCajaByCajaId("nada"));
        FAIL();
    } catch (const std::exception& e) {
        // Reading puts a prefix before the error. Taking out cash reports the same missing
        // register as plain "Caja not found", as checked further down.
        EXPECT_EQ(std::string(e.what()), "Error fetching caja: Caja not found");
    }
}

TEST_F(CajaRepo, CubitStates) {
    std::vector<std::size_t> states;
    auto sub = cubit_.listen([&](const CajaState& s) { states.push_back(s.index()); });
    testsupport::await(cubit_.fetchCajasByCajaId("caja-1"));
    ASSERT_TRUE(cubit_.is<CajaLoaded>());
    EXPECT_EQ(cubit_.as<CajaLoaded>()->cajas.size(), 1u);
    testsupport::await(cubit_.fetchCajasByCajaId("mal"));
    EXPECT_TRUE(cubit_.is<CajaError>());
    testsupport::await(cubit_.updateCaja("caja-1", Map{{"llevarPorDefault", false}}));
    ASSERT_TRUE(cubit_.is<CajaLoaded>());
    EXPECT_EQ(cubit_.as<CajaLoaded>()->cajas[0].llevarPorDefault, false);
    // Each number is the position of the state in the variant, where 2 is CajaLoaded and 4 is
    // CajaError. Reading caja-1 gives 1 then 2, reading mal gives 1 then 4, and the update gives 3
    // then 2. Reordering the variant's types would change these numbers.
    EXPECT_EQ(states, (std::vector<std::size_t>{1, 2, 1, 4, 3, 2}));
    testsupport::await(cubit_.updateCaja("nada", Map{{"showOutOfStock", false}}));
    EXPECT_TRUE(cubit_.is<CajaError>());
    // A failed update must not create the register: the document is still absent afterwards.
    EXPECT_FALSE(store_->get("registers/nada").has_value());
}

TEST_F(CajaRepo, UpdateFailureText) {
    EXPECT_EQ(failure(repo_.updateCaja("nada", Map{{"isDriveThru", true}})).rfind("Error updating caja: ", 0), 0u);
}

// Three coin5 are asked for and two are held. The three bill500 in the register do not help,
// because no denomination is broken up to cover another.
TEST_F(CajaRepo, EachDenominationMustCoverItself) {
    CashBreakdown three5;
    three5.coin5 = 3;
    const Map before = *store_->get("registers/caja-1");
    EXPECT_EQ(failure(repo_.subtractCashFromCaja(three5, "caja-1")),
              "No hay suficiente efectivo en la caja para entregar el cambio");
    // A refusal must leave the stored document as it was, including its other fields.
    EXPECT_EQ(*store_->get("registers/caja-1"), before);

    CashBreakdown all;
    all.bill500 = 3;
    all.coin5 = 2;
    // Taking exactly what is held is allowed, and leaves a breakdown equal to an empty one.
    EXPECT_EQ(failure(repo_.subtractCashFromCaja(all, "caja-1")), "");
    const Map after = *store_->get("registers/caja-1");
    EXPECT_EQ(CashBreakdown::fromJson(after.get("cashBreakdown").asMap()), CashBreakdown{});
    EXPECT_TRUE(after.get("lastUpdated").isString());

    EXPECT_EQ(failure(repo_.subtractCashFromCaja(all, "sin")), "La caja no tiene desglose de efectivo");
    EXPECT_EQ(failure(repo_.subtractCashFromCaja(all, "nada")), "Caja not found");

    // The register is empty by now, so the same amount is refused. The state holder turns the
    // error into a state, and awaiting it does not throw.
    testsupport::await(cubit_.subtractCashFromCaja(all, "caja-1"));
    EXPECT_TRUE(cubit_.is<CajaError>());
}

// A screen that goes while its register change is being written (the settings page closed mid-save) takes
// its state holder with it, and often the repository too: once the write is done, nothing reaches them.
TEST_F(CajaRepo, AChangeFinishingAfterItsCubitWentReadsNothingMore) {
    // Counts the reads that go through the virtual method and passes them on to the real one, so
    // behaviour stays the same while a late read becomes visible.
    struct CountingRepo : FirebaseCajasRepo {
        using FirebaseCajasRepo::FirebaseCajasRepo;
        QCoro::Task<Caja> getCajaByCajaId(std::string cajaId) override {
            ++reads;
            return FirebaseCajasRepo::getCajaByCajaId(std::move(cajaId));
        }
        int reads = 0;
    };
    CashBreakdown one5;
    one5.coin5 = 1;
    struct Case {
        const char* name;
        std::function<QCoro::Task<void>(CajaCubit&)> change;
        // Looks at the store and not at the state holder, which is already gone when this is
        // asked.
        std::function<bool()> written;
    };
    const std::vector<Case> cases{
        {"field update",
         [](CajaCubit& c) {
             return c.updateCaja("caja-1", Map{{"llevarPorDefault", true}});
         },
         [&] { return store_->get("registers/caja-1")->get("llevarPorDefault") == Value(true); }},
        {"change taken out", [&](CajaCubit& c) { return c.subtractCashFromCaja(one5, "caja-1"); },
         [&] {
             // Two coin5 were held and one is taken, so one is left once the write has landed.
             return CashBreakdown::fromJson(store_->get("registers/caja-1")->get("cashBreakdown").asMap()).coin5 == 1;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CountingRepo repo(db_);
        auto cubit = std::make_unique<CajaCubit>(repo);
        // The task starts at once and runs to its first suspension. The state holder is then
        // destroyed while the change is under way, before the event loop gets to run again.
        auto running = c.change(*cubit);
        cubit.reset();
        // Shows that the write still completes and is not dropped together with the state holder.
        ASSERT_TRUE(testsupport::spinUntil(c.written));
        // Waiting for the end lets the code after the write run. Without it a count of zero could
        // merely mean that the late read had not come yet.
        testsupport::await(std::move(running));
        EXPECT_EQ(repo.reads, 0);
    }
}

// The register read last is followed: a change another terminal writes to it is published at once; the
// register followed before is let go.
TEST_F(CajaRepo, TheRegisterReadLastIsFollowedLive) {
    // A second store on the same database file plays the other terminal. It shares no object with
    // the fixture's store, so its changes can only arrive through the file.
    auto otherStore = localcloud::openDocumentStore(dir_.filePath("s.sqlite"));
    cloud::Firestore other(otherStore);
    // Looks up the state anew on each call and returns a copy, since a pointer into an earlier
    // state would not survive the next one.
    auto heldRegister = [&]() -> std::optional<Caja> {
        const auto* loaded = cubit_.as<CajaLoaded>();
        if (!loaded || loaded->cajas.empty()) return std::nullopt;
        return loaded->cajas.front();
    };
    testsupport::await(cubit_.fetchCajasByCajaId("caja-1"));
    ASSERT_TRUE(heldRegister());
    EXPECT_FALSE(heldRegister()->requiresCashBreakdown());

    struct Change {
        const char* what;
        Map fields;
        std::function<bool(const Caja&)> shows;
    };
    // In each round the field is written by the other terminal and nothing is fetched again here,
    // so the new value can only come from following the register.
    for (const Change& c : std::vector<Change>{
             {"a count required", Map{{"requireCashBreakdown", true}},
              [](const Caja& r) { return r.requiresCashBreakdown(); }},
             {"a flag", Map{{"isDriveThru", true}}, [](const Caja& r) { return r.isDriveThru.value_or(false); }},
             {"the limit", Map{{"limite", 750.0}}, [](const Caja& r) { return r.limite == 750.0; }},
         }) {
        SCOPED_TRACE(c.what);
        testsupport::await(other.doc("registers/caja-1").update(c.fields));
        EXPECT_TRUE(testsupport::spinUntil([&] { return heldRegister() && c.shows(*heldRegister()); }, 10s));
    }

    // Another register read: the first one's changes no longer reach the state holder.
    testsupport::await(cubit_.fetchCajasByCajaId("sin"));
    ASSERT_TRUE(heldRegister());
    EXPECT_EQ(heldRegister()->id, "42");
    std::vector<std::size_t> states;
    // The list starts empty although a register is already loaded: listening reports later states
    // and not the current one.
    auto sub = cubit_.listen([&](const CajaState& s) { states.push_back(s.index()); });
    // The released register is written first and the followed one second. Once the second change
    // has shown up, the single entry in the list tells that the first was not published.
    testsupport::await(other.doc("registers/caja-1").update(Map{{"limite", 10.0}}));
    testsupport::await(other.doc("registers/sin").update(Map{{"limite", 20.0}}));
    EXPECT_TRUE(testsupport::spinUntil([&] { return heldRegister() && heldRegister()->limite == 20.0; }, 10s));
    EXPECT_EQ(heldRegister()->id, "42");
    EXPECT_EQ(states, (std::vector<std::size_t>{2}));  // one CajaLoaded, for its own change
}
