// The money and reading rules of the register panel: amounts typed by the cashier, the theoretical cash
// in whole cents, the session's movements, the transfer's breakdown and the texts of a movement row.
#include "common/money.h"
#include "features/cajas/domain/register_ledger.h"

#include <QDateTime>

#include <gtest/gtest.h>

using cloud::Map;
using cloud::Value;

namespace {

// The documents as the panel reads them: the rules run on the entities read from these maps.
RegisterSession session(const Map& data) { return RegisterSession::fromJson(data); }
// Rows keep the order they are given in. A key missing from a map is left for fromJson to settle,
// so the tables below can leave out a type or an amount on purpose.
std::vector<RegisterMovement> movements(const std::vector<Map>& rows) {
    std::vector<RegisterMovement> out;
    for (const auto& r : rows) out.push_back(RegisterMovement::fromJson(r));
    return out;
}
// Wraps the value in a session map with that single key, so a label is checked through the
// entity's own reading of text, map or null.
std::string openedBy(const Value& v) { return registers::openedByLabel(session(Map{{"openedBy", v}})); }

TEST(RegisterRules, AmountParsing) {
    // An empty want means the entry is refused, which is not the same as zero: "0" gives 0.0 while
    // "" and "." give nothing. A single comma works as the decimal point, and a sign is accepted,
    // so refusing negative amounts is left to whoever calls the parser. Exponents, "nan" and "inf"
    // are refused although general parsers of reals often take them.
    struct Case {
        const char* entry;
        std::optional<double> want;
    };
    const Case cases[] = {
        {"500", 500.0},        {" 12.30 ", 12.3},
        {"12,5", 12.5},        {"5.", 5.0},
        {".5", 0.5},           {"0", 0.0},
        {"-3", -3.0},          {"", std::nullopt},
        {"  ", std::nullopt},  {".", std::nullopt},
        {"1e3", std::nullopt}, {"nan", std::nullopt},
        {"inf", std::nullopt}, {"1.2.3", std::nullopt},
        {"12a", std::nullopt}, {"1,2,3", std::nullopt},
    };
    for (const auto& c : cases) {
        const auto got = registers::parseAmount(QString::fromUtf8(c.entry));
        // Both sides must agree on having a value before either is dereferenced; a mismatch ends
        // the test here.
        ASSERT_EQ(got.has_value(), c.want.has_value()) << "entry '" << c.entry << "'";
        if (got) {
            EXPECT_DOUBLE_EQ(*got, *c.want) << "entry '" << c.entry << "'";
        }
    }
}

TEST(RegisterRules, TheoreticalCashByKindInCents) {
    // The base of 500 pesos is where each sum starts, as 50000 cents.
    const RegisterSession open = session(Map{{"baseCashMXN", 500}, {"openedAt", Value()}});
    struct Case {
        const char* name;
        std::vector<Map> rows;
        // Base plus inflows minus outflows. The mixed-case inflows give 50000 + 1000 + 2050 + 100
        // = 53150. A row without a type counts as an outflow and one without an amount as zero, so
        // 50000 - 3000 - 2000 = 45000.
        std::int64_t cents;
    };
    const Case cases[] = {
        {"no movements", {}, 50000},
        {"inflow kinds in any case",
         {Map{{"type", "Deposit"}, {"amount", 10}}, Map{{"type", "SALE"}, {"amount", 20.5}},
          Map{{"type", "income"}, {"amount", 1}}},
         53150},
        {"outflows, an absent type and an absent amount",
         {Map{{"type", "withdrawal"}, {"amount", 30}}, Map{{"amount", 20}}, Map{{"type", "sale"}}},
         45000},
        {"transfers count by their type",
         {Map{{"type", "income"}, {"category", "transfer_in"}, {"amount", 100}},
          Map{{"type", "transfer_out"}, {"amount", 40}}},
         56000},
        {"below zero is kept", {Map{{"type", "withdrawal"}, {"amount", 520}}}, -2000},
        // 0.7 + 0.1 is 0.7999... as reals; in cents it is exactly 80.
        {"cents add exactly",
         {Map{{"type", "income"}, {"amount", 0.1}}, Map{{"type", "withdrawal"}, {"amount", 500}},
          Map{{"type", "sale"}, {"amount", 0.7}}},
         80},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(registers::theoreticalCashCents(open, movements(c.rows)), c.cents) << c.name;
    }
    // The theoretical figure may go negative, but the available one stops at zero.
    EXPECT_EQ(registers::availableCents(-2000), 0);
    EXPECT_EQ(registers::availableCents(80), 80);
}

TEST(RegisterRules, SessionScopingKeepsUnreadableTimes) {
    const QDateTime opened(QDate(2025, 3, 5), QTime(9, 0), Qt::LocalTime);
    const Value openedAt = cloud::Timestamp::fromDateTime(opened);
    // Times are offsets in seconds from the opening, so at(-1) falls just outside the session and
    // at(0) exactly on its edge.
    auto at = [&](int secs) { return Value(cloud::Timestamp::fromDateTime(opened.addSecs(secs))); };
    // The rows mix the forms a timestamp can arrive in. The ISO text carries no zone, so it has to
    // be read as local time to land 30 seconds after opening. The integer is milliseconds since
    // the epoch, an hour before opening. The real 1.5 counts as unreadable; taken as milliseconds
    // it would fall in 1970 and the row would be dropped.
    const std::vector<cloud::DocumentSnapshot> docs{
        {"register-transactions/before", Map{{"id", "before"}, {"timestamp", at(-1)}}},
        {"register-transactions/exact", Map{{"id", "exact"}, {"timestamp", at(0)}}},
        {"register-transactions/later", Map{{"id", "later"}, {"timestamp", at(60)}}},
        {"register-transactions/none", Map{{"id", "none"}}},
        {"register-transactions/garbled", Map{{"id", "garbled"}, {"timestamp", "ayer"}}},
        {"register-transactions/fraction", Map{{"id", "fraction"}, {"timestamp", 1.5}}},
        {"register-transactions/iso",
         Map{{"id", "iso"}, {"timestamp", opened.addSecs(30).toString(Qt::ISODate).toStdString()}}},
        {"register-transactions/millis",
         Map{{"id", "millis"}, {"timestamp", opened.addSecs(-3600).toMSecsSinceEpoch()}}},
    };
    auto ids = [](const std::vector<RegisterMovement>& rows) {
        std::vector<std::string> out;
        for (const auto& r : rows) out.push_back(r.id);
        return out;
    };
    auto openedFrom = [](const Value& v) { return session(Map{{"openedAt", v}}).openedAt; };
    // Sorting comes first, so the next check also proves that scoping keeps the order it receives.
    const auto sorted = registers::transactionsNewestFirst(registers::movementsOf(docs));
    // "before" and "millis" are dropped, while "exact" stays because the opening instant is
    // included. Rows without a readable time follow the dated ones in the order of the documents.
    EXPECT_EQ(ids(registers::scopeToSession(sorted, openedFrom(openedAt))),
              (std::vector<std::string>{"later", "iso", "exact", "none", "garbled", "fraction"}));
    // Without a readable opening time every movement stays.
    EXPECT_EQ(registers::scopeToSession(sorted, openedFrom(Value("no es fecha"))).size(), docs.size());
    EXPECT_EQ(registers::scopeToSession(sorted, openedFrom(Value())).size(), docs.size());
}

TEST(RegisterRules, TransferBreakdown) {
    struct Case {
        double amount;
        std::vector<std::int64_t> counts;  // 1000 500 200 100 50 20 10 5 2 1
    };
    // Cents are rounded to whole pesos, half up, and then split from the largest piece down: 2.5
    // becomes 3, a 2 and a 1, while 0.4 becomes nothing. For 3999.49 the 3999 pesos take three
    // 1000, one 500, two 200, one 50, two 20, one 5 and two 2.
    const Case cases[] = {
        {1888, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},    {0.4, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {2.5, {0, 0, 0, 0, 0, 0, 0, 0, 1, 1}},     {40, {0, 0, 0, 0, 0, 2, 0, 0, 0, 0}},
        {150.256, {0, 0, 0, 1, 1, 0, 0, 0, 0, 0}}, {0.8, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
        {3999.49, {3, 1, 2, 0, 1, 2, 0, 1, 2, 0}},
    };
    // Same order as the counts in each case, since the loop pairs them by index.
    const char* keys[] = {"bill1000", "bill500", "bill200", "bill100", "bill50",
                          "bill20",   "coin10",  "coin5",   "coin2",   "coin1"};
    for (const auto& c : cases) {
        const Map b = registers::breakdownForCents(corvane::money::toCents(c.amount));
        // Pieces with a count of zero are still written, so the map has ten keys even for 0.4.
        ASSERT_EQ(b.size(), 10u);
        for (int i = 0; i < 10; ++i)
            EXPECT_EQ(b.get(keys[i]).asInt(), c.counts[static_cast<std::size_t>(i)]) << c.amount << " " << keys[i];
    }
}

TEST(RegisterRules, MovementRows) {
    struct Case {
        Map row;
        registers::MovementKind kind;
        const char* title;
        const char* amount;
    };
    // A sale id is cut to its last five characters, so "ORD-123456" shows as 23456 and "abc"
    // whole. A transfer is recognised by its category or its type, yet its sign still follows the
    // type: income shows a plus, transfer_out a minus. A numeric reference is turned into text,
    // and a row with only an amount is an outflow.
    const Case cases[] = {
        {Map{{"type", "sale"}, {"category", "sale"}, {"saleId", "abc"}, {"amount", 10}},
         registers::MovementKind::Inflow, "Venta #abc", "+$10.00"},
        {Map{{"type", "sale"}, {"saleId", "ORD-123456"}, {"amount", 1234.5}}, registers::MovementKind::Inflow,
         "Venta #23456", "+$1234.50"},
        {Map{{"type", "withdrawal"}, {"category", "gasto"}, {"saleId", ""}, {"referenceId", "R1"}, {"amount", 3}},
         registers::MovementKind::Outflow, "Gasto", "-$3.00"},
        {Map{{"type", "withdrawal"}, {"referenceId", 42}, {"amount", 3}}, registers::MovementKind::Outflow, "Venta #42",
         "-$3.00"},
        {Map{{"type", "income"}, {"category", "transfer_in"}, {"amount", 100}}, registers::MovementKind::Transfer,
         "Transfer_in", "+$100.00"},
        {Map{{"type", "transfer_out"}, {"category", "transferencia enviada"}, {"amount", 5}},
         registers::MovementKind::Transfer, "Transferencia enviada", "-$5.00"},
        {Map{{"amount", 1}}, registers::MovementKind::Outflow, "Movimiento", "-$1.00"},
    };
    for (const auto& c : cases) {
        const auto row = registers::movementRow(RegisterMovement::fromJson(c.row));
        EXPECT_EQ(row.kind, c.kind) << c.title;
        EXPECT_EQ(row.title, c.title);
        EXPECT_EQ(row.amount, c.amount) << c.title;
    }
    // The dash stands in for the missing time.
    EXPECT_EQ(registers::movementRow(RegisterMovement::fromJson(Map{{"category", "sale"}})).subtitle, "Venta · —");
}

TEST(RegisterRules, LabelsAndFormats) {
    EXPECT_EQ(openedBy(Value("  Ana  ")), "Ana");
    EXPECT_EQ(openedBy(Value(Map{{"name", ""}, {"employeeId", "E7"}})), "E7");
    // A name inside a map keeps its spaces, unlike the plain text above, which is trimmed.
    EXPECT_EQ(openedBy(Value(Map{{"name", " Luis "}})), " Luis ");
    EXPECT_EQ(openedBy(Value(Map{})), "Desconocido");
    EXPECT_EQ(openedBy(Value()), "Desconocido");
    EXPECT_EQ(openedBy(Value("   ")), "Desconocido");
    EXPECT_EQ(registers::categoryLabel("SALE"), "Venta");
    EXPECT_EQ(registers::categoryLabel(""), "Movimiento");
    // Here the minus goes after the peso sign, whereas a movement row puts its sign before it.
    EXPECT_EQ(registers::money(-3), "$-3.00");
    EXPECT_EQ(registers::money(1234.5), "$1234.50");
    EXPECT_EQ(registers::formatDateTime(QDateTime(QDate(2025, 3, 5), QTime(9, 7), Qt::LocalTime)), "05/03/2025 09:07");
    EXPECT_EQ(registers::formatDateTime(std::nullopt), "—");
}

}  // namespace
