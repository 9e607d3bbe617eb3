// The open-session flag that enables "Pagar", on the real store's live query.

#include "features/pos/presentation/checkout/sales_checkout.h"
#include "functions/local_cloud_fixture.h"

#include <gtest/gtest.h>

namespace {

// The two inputs act separately. The button needs both a register id and an open session, and an
// empty id counts as no register. The tooltip follows the flag alone, so the row with an empty id
// and an open session is disabled yet still says "Cobrar venta".
TEST(PayButton, LookFollowsTheRegisterAndTheFlag) {
    struct Case {
        std::optional<std::string> cash;
        bool open;
        bool enabled;
        const char* tooltip;
    } cases[] = {
        {std::string("caja-1"), true, true, "Cobrar venta"},
        {std::string("caja-1"), false, false, "Abre la caja para habilitar pagos en efectivo"},
        {std::string(""), true, false, "Cobrar venta"},
        {std::nullopt, false, false, "Abre la caja para habilitar pagos en efectivo"},
    };
    for (const auto& c : cases) {
        const PayButtonLook look = payButtonLook(c.cash, c.open);
        EXPECT_EQ(look.enabled, c.enabled);
        EXPECT_EQ(look.tooltip, c.tooltip);
    }
}

TEST(RegisterOpenWatch, FollowsTheSessionsOfTheRegister) {
    testcloud::LocalCloud cloud;
    RegisterOpenWatch watch;
    std::vector<bool> seen;
    // Connected before watch() so that no change is missed.
    QObject::connect(&watch, &RegisterOpenWatch::openChanged, [&](bool open) { seen.push_back(open); });
    watch.watch("caja-1");
    // Closed is also the state before any data arrives; waiting for the snapshot makes the next
    // check speak about the store's real content.
    ASSERT_TRUE(testsupport::spinUntil([&] { return watch.hasSnapshot(); }));
    EXPECT_FALSE(watch.isOpen());

    // Steps build on each other, since earlier documents stay in the store: s4 opens the register,
    // the next step closes it, and s5 opens it again.
    struct Step {
        const char* doc;
        cloud::Map data;
        bool open;
    } steps[] = {
        {"register-sessions/s1", cloud::Map{{"registerId", "caja-1"}, {"status", "closed"}}, false},
        {"register-sessions/s2", cloud::Map{{"registerId", "caja-1"}}, false},                       // no status
        {"register-sessions/s3", cloud::Map{{"registerId", "caja-2"}, {"status", "open"}}, false},    // another register
        {"register-sessions/s4", cloud::Map{{"registerId", "caja-1"}, {"status", "OPENED"}}, true},   // any letter case
        {"register-sessions/s4", cloud::Map{{"registerId", "caja-1"}, {"status", "closed"}}, false},
        {"register-sessions/s5", cloud::Map{{"registerId", "caja-1"}, {"status", "Open"}}, true},
    };
    for (const auto& s : steps) {
        // Taken before the write because the signal may already arrive while the write is awaited.
        // The wait needs a new entry even where the flag stays the same, as in the first step, so
        // openChanged must come with each snapshot.
        const std::size_t before = seen.size();
        testsupport::await(cloud.db->doc(s.doc).set(s.data));
        if (s.data.get("registerId").stringOr("") == "caja-1")
            ASSERT_TRUE(testsupport::spinUntil([&] { return seen.size() > before; })) << s.doc;
        else
            testsupport::spinFor(std::chrono::milliseconds(150));  // another register's session: no snapshot
        EXPECT_EQ(watch.isOpen(), s.open) << s.doc;
    }
    // Moving to another register starts from closed again.
    watch.watch("caja-2");
    // Session s3 of caja-2 has been open since the third step, yet the flag is false until the
    // first snapshot for that register arrives.
    EXPECT_FALSE(watch.isOpen());
    ASSERT_TRUE(testsupport::spinUntil([&] { return watch.isOpen(); }));
    // An empty id leaves no register to follow, and the flag drops at once.
    watch.watch("");
    EXPECT_FALSE(watch.isOpen());
}

}  // namespace
