/*
 * Checks how a Caja is read from a stored map and written back, and how the register ledger works
 * out the cash of an open session. Readings go through Caja::fromJson on a small base map with a
 * key or two added, so an expectation hangs on those keys alone. Some fields fall back to a
 * default on a value of the wrong kind while others throw cloud::TypeError, and the tests pin
 * which does which. The ledger test runs snapshots through the whole chain: choose the open
 * session, sort and scope its movements, then add them up.
 */
#include "features/cajas/domain/entities/caja.h"
#include "features/cajas/domain/register_ledger.h"

#include <gtest/gtest.h>

using cloud::Map;
using cloud::Value;

namespace {
Map base() { return Map{{"orgId", "org"}, {"branchId", "b"}}; }
// Takes the map by value and hands back the changed copy, so calls can be nested to add several
// keys to one base.
Map with(Map m, const std::string& k, Value v) {
    m.set(k, std::move(v));
    return m;
}
}  // namespace

TEST(CajaRead, IdsAndTexts) {
    EXPECT_EQ(Caja::fromJson(with(base(), "id", 42)).id, "42");
    EXPECT_EQ(Caja::fromJson(with(base(), "id", "")).id, "");
    // A missing id becomes an empty text, while a missing description stays without a value; the
    // two absences must not be merged.
    EXPECT_EQ(Caja::fromJson(base()).id, "");
    EXPECT_FALSE(Caja::fromJson(base()).description.has_value());
    EXPECT_EQ(Caja::fromJson(with(base(), "description", 7)).description, "7");
}

TEST(CajaRead, FlagDefaultsAndStrictness) {
    const Caja c = Caja::fromJson(base());
    EXPECT_EQ(c.llevarPorDefault, true);
    EXPECT_EQ(c.showOutOfStock, true);
    EXPECT_EQ(c.isDriveThru, false);
    // The text "true" is not a boolean: isHub and requireCashBreakdown take it as false and isCash
    // as unset, whereas the three flags in the loop below reject a text by throwing.
    EXPECT_FALSE(Caja::fromJson(with(base(), "isHub", "true")).isHub);
    EXPECT_FALSE(Caja::fromJson(with(base(), "requireCashBreakdown", "true")).requireCashBreakdown);
    EXPECT_FALSE(Caja::fromJson(with(base(), "isCash", "true")).isCash.has_value());
    for (const char* key : {"isDriveThru", "llevarPorDefault", "showOutOfStock"})
        EXPECT_THROW(Caja::fromJson(with(base(), key, "no")), cloud::TypeError) << key;
    EXPECT_THROW(Caja::fromJson(with(base(), "limite", "5000")), cloud::TypeError);
    EXPECT_THROW(Caja::fromJson(with(base(), "cashBreakdown", "x")), cloud::TypeError);
    EXPECT_EQ(Caja::fromJson(with(base(), "limite", 5000)).limite, 5000.0);
}

TEST(CajaRead, Dates) {
    // Unreadable text, a missing key and a plain number give a zero timestamp instead of failing.
    EXPECT_EQ(Caja::fromJson(with(base(), "lastUpdated", "no date")).lastUpdated.micros, 0);
    EXPECT_EQ(Caja::fromJson(base()).createdAt.micros, 0);
    EXPECT_EQ(Caja::fromJson(with(base(), "lastUpdated", 1234)).lastUpdated.micros, 0);
    const cloud::Timestamp ts = cloud::Timestamp::fromMillis(1'740'000'000'123);
    EXPECT_EQ(Caja::fromJson(with(base(), "lastUpdated", ts)).lastUpdated.micros, ts.micros);
}

TEST(CajaFlags, CashRegisterAndCashCount) {
    struct Case {
        const char* name;
        Map doc;
        bool cash;
        bool count;
    };
    // The blank in front of " efectivo" is not trimmed, so that form is not cash. The card row
    // asks for a count and still gets false, because the count applies to cash registers alone.
    const std::vector<Case> cases{
        {"type CASH", with(base(), "type", "CASH"), true, false},
        {"form Efectivo", with(base(), "payment_form", "Efectivo"), true, false},
        {"form with blank", with(base(), "payment_form", " efectivo"), false, false},
        {"isCash true", with(base(), "isCash", true), true, false},
        {"cash needing count", with(with(base(), "isCash", true), "requireCashBreakdown", true), true, true},
        {"card needing count", with(with(base(), "type", "card"), "requireCashBreakdown", true), false, false},
    };
    for (const auto& c : cases) {
        const Caja caja = Caja::fromJson(c.doc);
        EXPECT_EQ(caja.isCashRegister(), c.cash) << c.name;
        EXPECT_EQ(caja.requiresCashBreakdown(), c.count) << c.name;
    }
}

TEST(CajaWrite, SixteenKeysInOrder) {
    Caja c = Caja::fromJson(with(base(), "cashBreakdown", Map{{"bill100", 2}}));
    const Map m = c.toJson();
    const std::vector<std::string> keys{
        "id",           "orgId",  "branchId",    "description",         "lastUpdated",    "cashBreakdown",
        "createdAt",    "limite", "isDriveThru", "llevarPorDefault",    "showOutOfStock", "isHub",
        "payment_form", "type",   "isCash",      "requireCashBreakdown"};
    EXPECT_EQ(m.keys(), keys);
    EXPECT_TRUE(m.get("lastUpdated").isString());
    EXPECT_EQ(m.get("lastUpdated").asString().find('Z'), std::string::npos);
    EXPECT_TRUE(m.get("limite").isNull());
    EXPECT_EQ(m.get("cashBreakdown")["bill100"].asInt(), 2);
    // The source had neither date, so this round trip also shows that zero dates survive being
    // written as text.
    EXPECT_EQ(Caja::fromJson(m), c);
}

TEST(RegisterLedger, OpenSessionScopeAndTheoreticalCash) {
    const cloud::Timestamp opened = cloud::Timestamp::fromMillis(1'740'000'000'000);
    const auto at = [&](int minutes) { return cloud::Timestamp::fromMillis(opened.toMillis() + minutes * 60'000LL); };
    const std::vector<cloud::DocumentSnapshot> sessions{
        {"register-sessions/a", Map{{"status", "closed"}}},
        {"register-sessions/b", Map{{"status", "Opened"}, {"openedAt", opened}, {"baseCashMXN", 500.0}}},
    };
    auto session = registers::openSessionOf(registers::sessionsOf(sessions));
    ASSERT_TRUE(session.has_value());
    const std::vector<cloud::DocumentSnapshot> rows{
        {"register-transactions/1", Map{{"type", "sale"}, {"amount", 100.0}, {"timestamp", at(5)}}},
        {"register-transactions/2", Map{{"type", "refund"}, {"amount", 30.0}, {"timestamp", at(9)}}},
        {"register-transactions/3", Map{{"type", "sale"}, {"amount", 999.0}, {"timestamp", at(-5)}}},
        {"register-transactions/4", Map{{"type", "INCOME"}, {"amount", 20}, {"timestamp", "garbage"}}},
        {"register-transactions/5", Map{{"type", "transfer_out"}, {"amount", 50.0}, {"timestamp", at(7)}}},
    };
    auto scoped =
        registers::scopeToSession(registers::transactionsNewestFirst(registers::movementsOf(rows)), session->openedAt);
    // The sale at -5 minutes precedes the opening and drops out; the row with the unreadable time
    // stays, which leaves four of five.
    ASSERT_EQ(scoped.size(), 4u);
    EXPECT_EQ(scoped.front().type, "refund");  // newest first
    EXPECT_EQ(scoped.back().type, "INCOME");   // unreadable time last
    // The base cash takes part and INCOME counts as an inflow despite its capitals, 540 in all.
    // With the early sale of 999 left in, it would be 1539.
    EXPECT_DOUBLE_EQ(registers::theoreticalCash(*session, scoped), 500 + 100 - 30 + 20 - 50);
    EXPECT_DOUBLE_EQ(registers::availableAmount(-20), 0.0);
    EXPECT_FALSE(registers::openSessionOf(registers::sessionsOf({{"register-sessions/c", Map{{"status", "closed"}}}}))
                     .has_value());
}
