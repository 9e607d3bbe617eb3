// The settings screen's pieces outside the page: the raw profile's text and the test tickets.

#include "features/settings/domain/test_tickets.h"
#include "features/settings/presentation/dialogs/raw_profile_dialog.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

namespace {

// Checks the text shown for a raw profile reply, then the sample sale and kitchen order and the
// bytes printed for each kind of test ticket.
TEST(RawProfileText, IndentsTheReplyKeepingItsKeyOrder) {
    const struct {
        const char* what;
        // No reply and an empty reply are different cases: the first gives a sentence, the second
        // "{}".
        std::optional<cloud::Map> reply;
        QString shown;
    } cases[] = {
        {"no reply", std::nullopt, "Sin payload disponible"},
        {"empty reply", cloud::Map{}, "{}"},
        {"nested reply, keys as they came",
         cloud::Map{{"uid", "u1"}, {"active", true}, {"branch", cloud::Map{{"name", "Centro"}, {"id", "b1"}}}},
         "{\n  \"uid\": \"u1\",\n  \"active\": true,\n  \"branch\": {\n    \"name\": \"Centro\",\n    \"id\": \"b1\"\n "
         " }\n}"},
    };
    // The nested case has uid before active and name before id, so output with sorted keys would
    // fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(RawProfileDialog::text(c.reply), c.shown);
    }
}

TEST(TestTickets, ASaleAndAKitchenOrderMarkedAsTests) {
    const Sale sale = testTicketSale();
    // rfind from position 0 can match only at the start, so 0 means the id has the prefix;
    // otherwise it gives npos.
    EXPECT_EQ(sale.id.rfind("test-", 0), 0u);
    ASSERT_EQ(sale.products.size(), 2u);
    EXPECT_DOUBLE_EQ(sale.total, 28.48);
    const SaleOrder order = testTicketOrder();
    EXPECT_EQ(order.orderNumber, 999);
    EXPECT_EQ(order.status, "pending");
    EXPECT_EQ(order.products.size(), sale.products.size());

    // The text is searched in the raw printer bytes, so the heading has to be there as one
    // unbroken run.
    const QByteArray kitchen = testsupport::await(testTicketBytes(TestTicket::Kitchen));
    EXPECT_TRUE(kitchen.contains("Orden Cocina # 999"));
    const QByteArray receipt = testsupport::await(testTicketBytes(TestTicket::Sale));
    EXPECT_TRUE(receipt.contains("Sucursal Prueba"));
    EXPECT_TRUE(receipt.contains("Av. Principal 123"));
    EXPECT_FALSE(receipt.contains("Orden Cocina"));
}

}  // namespace
