// The register documents as the terminal reads them: sessions, movements and transfers are read leniently
// (a missing value or one of another kind takes its default, nothing fails), and the open session is the
// first open one delivered.
#include "cloud/firestore.h"
#include "features/cajas/domain/register_ledger.h"

#include <gtest/gtest.h>

using cloud::Map;
using cloud::Value;

namespace {

// The instant 2025-03-05 09:07:00 UTC, in milliseconds since the epoch.
const cloud::Timestamp kOpened = cloud::Timestamp::fromMillis(1'741'165'620'000);

TEST(RegisterEntities, SessionFieldsOfEveryKind) {
    struct Case {
        const char* name;
        Map data;
        bool open;
        // Has no value when the document's time cannot be read, which keeps that apart from a time
        // of zero.
        std::optional<std::int64_t> openedAtMillis;
        bool openedAtIsTimestamp;
        std::string opener;
        double baseMXN;
    };
    // A blank name gives way to the employee id E7, a plain text is trimmed to "Luis", and with
    // nothing usable the label is "Desconocido". A time may be a Timestamp, an ISO text or whole
    // milliseconds; 1.5 and "ayer" give none. The ISO text carries no zone and is expected as
    // local time, so its milliseconds follow the machine's time zone and need not equal kOpened.
    const Case cases[] = {
        {"empty document", Map{}, false, std::nullopt, false, "Desconocido", 0},
        {"open, stamped, named",
         Map{{"status", "open"}, {"openedAt", kOpened}, {"openedBy", Map{{"name", "Ana"}}}, {"baseCashMXN", 500}}, true,
         kOpened.toMillis(), true, "Ana", 500},
        {"capitals, ISO text time, employee only",
         Map{{"status", "OPENED"},
             {"openedAt", "2025-03-05T09:07:00"},
             {"openedBy", Map{{"name", " "}, {"employeeId", "E7"}}},
             {"baseCashMXN", 12.5}},
         true, QDateTime(QDate(2025, 3, 5), QTime(9, 7)).toMSecsSinceEpoch(), false, "E7", 12.5},
        {"whole milliseconds, plain opener",
         Map{{"status", "Open"}, {"openedAt", std::int64_t{1'741'165'620'000}}, {"openedBy", "  Luis "}}, true,
         1'741'165'620'000, false, "Luis", 0},
        {"wrong kinds take the defaults",
         Map{{"status", true},
             {"openedAt", 1.5},
             {"openedBy", Value()},
             {"baseCashMXN", "500"},
             {"baseCashUSD", Map{}}},
         false, std::nullopt, false, "Desconocido", 0},
        {"unparsable time, closed", Map{{"status", "closed"}, {"openedAt", "ayer"}}, false, std::nullopt, false,
         "Desconocido", 0},
    };
    for (const auto& c : cases) {
        const RegisterSession s = RegisterSession::fromJson(c.data);
        EXPECT_EQ(s.isOpen(), c.open) << c.name;
        // Turns the optional timestamp into optional milliseconds, so that a missing time and a
        // present one go through the same expectation without dereferencing an empty value.
        EXPECT_EQ(s.openedAt ? std::optional(s.openedAt->toMillis()) : std::nullopt, c.openedAtMillis) << c.name;
        EXPECT_EQ(s.openedAtIsTimestamp, c.openedAtIsTimestamp) << c.name;
        EXPECT_EQ(registers::openedByLabel(s), c.opener) << c.name;
        EXPECT_EQ(s.baseCashMXN, c.baseMXN) << c.name;
        // The one dollar base in the table is a map, which is the wrong kind, so zero holds for
        // every row.
        EXPECT_EQ(s.baseCashUSD, 0) << c.name;
    }
}

TEST(RegisterEntities, MovementFieldsOfEveryKind) {
    struct Case {
        const char* name;
        Map data;
        std::string type;
        std::optional<std::string> category;
        double amount;
        std::optional<std::string> saleId;
        bool timed;
    };
    // An absent type is an empty text, but an absent category or sale id has no value at all. The
    // amounts 10 and 2.5 show that whole and fractional numbers are both read, while the text
    // "100" is not parsed and leaves 0.
    const Case cases[] = {
        {"empty document", Map{}, "", std::nullopt, 0, std::nullopt, false},
        {"a sale",
         Map{{"type", "sale"}, {"category", "sale"}, {"amount", 10}, {"saleId", "ORD-1"}, {"timestamp", kOpened}},
         "sale", "sale", 10, "ORD-1", true},
        // Only a stored text is a type; any value is a category or a sale id by its text form.
        {"numbers where texts go", Map{{"type", 3}, {"category", 7}, {"saleId", 42}, {"amount", 2.5}}, "", "7", 2.5,
         "42", false},
        {"an amount stored as text counts as none", Map{{"type", "income"}, {"amount", "100"}}, "income", std::nullopt,
         0, std::nullopt, false},
        {"a fractional time is no time", Map{{"timestamp", 1.5}}, "", std::nullopt, 0, std::nullopt, false},
        {"an ISO text time", Map{{"timestamp", "2025-03-05T09:07:00Z"}}, "", std::nullopt, 0, std::nullopt, true},
    };
    for (const auto& c : cases) {
        const RegisterMovement m = RegisterMovement::fromJson(c.data);
        EXPECT_EQ(m.type, c.type) << c.name;
        EXPECT_EQ(m.category, c.category) << c.name;
        EXPECT_EQ(m.amount, c.amount) << c.name;
        EXPECT_EQ(m.saleId, c.saleId) << c.name;
        // Checks presence only: the instant that was read is not compared here.
        EXPECT_EQ(m.timestamp.has_value(), c.timed) << c.name;
    }
}

TEST(RegisterEntities, TransferOriginAndBannerText) {
    struct Case {
        const char* name;
        Map data;
        const char* banner;
    };
    // A fromRegister that is a map decides the origin alone; with the text "Caja 3" in its place
    // the reading falls back to originCajaId, where the number 7 shows as "7". Amounts get two
    // decimals, so 0.8 prints as $0.80, and an amount stored as text counts as 0.
    const Case cases[] = {
        {"the origin register's name",
         Map{{"amount", 250}, {"fromRegister", Map{{"id", "caja-1"}, {"name", "Caja 1"}}}, {"originCajaId", "caja-1"}},
         "$250.00 MXN · Origen: Caja 1"},
        {"the origin id without a copied register", Map{{"amount", 0.8}, {"originCajaId", "caja-9"}},
         "$0.80 MXN · Origen: caja-9"},
        // A copied register without a name names no origin, even with an origin id.
        {"a copied register without a name",
         Map{{"amount", 5}, {"fromRegister", Map{{"id", "x"}}}, {"originCajaId", "caja-9"}}, "$5.00 MXN"},
        {"a copied register that is not a map", Map{{"amount", 5}, {"fromRegister", "Caja 3"}, {"originCajaId", 7}},
         "$5.00 MXN · Origen: 7"},
        {"no amount, no origin", Map{{"amount", "mucho"}}, "$0.00 MXN"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(registers::pendingTransferText(RegisterTransfer::fromJson(c.data)), c.banner) << c.name;
}

TEST(RegisterEntities, DocumentsKeepTheirIds) {
    // Movements and transfers are keyed by their document; a session keeps the id the function stored.
    const auto movements = registers::movementsOf({{"register-transactions/t1", Map{{"id", "otro"}, {"amount", 1}}}});
    ASSERT_EQ(movements.size(), 1u);
    // The last segment of the document path, t1, wins over the "otro" stored in the data.
    EXPECT_EQ(movements[0].id, "t1");
    EXPECT_EQ(registers::transfersOf({{"register-transfers/tr1", Map{}}})[0].id, "tr1");
    EXPECT_EQ(registers::sessionsOf({{"register-sessions/s1", Map{{"id", "s1"}}}})[0].id, "s1");
    // A session without a stored id keeps an empty one; the s2 of the path does not stand in for
    // it.
    EXPECT_EQ(registers::sessionsOf({{"register-sessions/s2", Map{}}})[0].id, "");
}

TEST(RegisterEntities, TheOpenSessionIsTheFirstOpenOneDelivered) {
    struct Case {
        const char* name;
        std::vector<const char*> statuses;
        std::optional<std::string> openId;
    };
    // Ids follow the position in the list, starting at s0, so the expected id tells which entry
    // was picked. With two open sessions the order of delivery decides and nothing fails.
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"only closed ones", {"closed", "cerrada"}, std::nullopt},
        {"capitals count", {"closed", "OPENED"}, "s1"},
        {"two open: the first delivered", {"open", "opened"}, "s0"},
    };
    for (const auto& c : cases) {
        std::vector<RegisterSession> sessions;
        for (std::size_t i = 0; i < c.statuses.size(); ++i)
            sessions.push_back(
                RegisterSession::fromJson(Map{{"id", "s" + std::to_string(i)}, {"status", c.statuses[i]}}));
        const auto open = registers::openSessionOf(sessions);
        EXPECT_EQ(open ? std::optional(open->id) : std::nullopt, c.openId) << c.name;
    }
}

}  // namespace
