// createInvoiceHttp reads a contact's fiscal keys as the terminal does (the camel-case key, else its
// snake-case twin), on either store: a contact the invoice page offers as fiscal can be invoiced.
#include "localcloud/conformance/store_targets.h"
#include "localcloud/functions/sales_endpoints.h"
#include "remote_fixture.h"

namespace {

class InvoiceFiscalKeys : public remotetest::OnEachStore {};

TEST_P(InvoiceFiscalKeys, TheTerminalsTwinKeysAreRead) {
    remotetest::ServedCloud s(remotetest::ServedCloud::NoServer{}, storeAddress());
    cloud::Firestore db(s.store);
    struct Case {
        const char* contact;
        cloud::Map keys;
        int status;
        std::string taxId;  // on the issued invoice
    };
    const std::vector<Case> cases{
        {"cli-camel", cloud::Map{{"hasFiscalData", true}, {"taxId", "CAM010101AA1"}, {"legalName", "CAMEL SA"}}, 200,
         "CAM010101AA1"},
        {"cli-snake",
         cloud::Map{{"hasFiscalData", true},
                    {"tax_id", "TEG0202029A2"},
                    {"legal_name", "TAQUERIA EL GUERO"},
                    {"tax_system", "601"}},
         200, "TEG0202029A2"},
        {"cli-both", cloud::Map{{"hasFiscalData", true}, {"taxId", "CAM010101AA1"}, {"tax_id", "SNA010101BB2"}}, 200,
         "CAM010101AA1"},
        {"cli-empty-camel", cloud::Map{{"hasFiscalData", true}, {"taxId", ""}, {"tax_id", "SNA010101BB2"}}, 200,
         "SNA010101BB2"},
        {"cli-number", cloud::Map{{"hasFiscalData", true}, {"taxId", 5}, {"tax_id", "SNA010101BB2"}}, 200,
         "SNA010101BB2"},
        {"cli-no-tax", cloud::Map{{"hasFiscalData", true}, {"tax_id", ""}}, 409, ""},
        {"cli-not-fiscal", cloud::Map{{"hasFiscalData", false}, {"tax_id", "SNA010101BB2"}}, 409, ""},
    };
    const cloud::Timestamp now = cloud::Timestamp::now();
    for (const Case& c : cases) {
        const std::string order = std::string("o-") + c.contact;
        cloud::Map contact{{"id", c.contact}, {"orgId", "org-demo"}, {"name", c.contact}};
        for (const auto& [k, v] : c.keys) contact.set(k, v);
        s.bulkSet({{std::string("contacts/") + c.contact, contact},
                   {"orders/" + order, cloud::Map{{"id", order},
                                                  {"orgId", "org-demo"},
                                                  {"branchId", "suc-centro"},
                                                  {"status", "finished"},
                                                  {"total", 50.0},
                                                  {"totalPaid", 50.0},
                                                  {"paymentStatus", "paid"},
                                                  {"timestamp", now},
                                                  {"orderNumber", 7}}}});
        localcloud::FunctionContext ctx{{s.cashier.uid, s.cashier.email}, db, *s.provider, {}};
        const localcloud::Json body{{"orderId", order},
                                    {"contactId", c.contact},
                                    {"paymentForm", "04"},
                                    {"paymentMethod", "PUE"},
                                    {"invoiceUse", "G03"}};
        const localcloud::FunctionReply reply = testsupport::await(localcloud::createInvoiceHttp(ctx, body));
        EXPECT_EQ(reply.status, c.status) << c.contact << " " << reply.body.dump();
        const auto stored = s.store->get("orders/" + order);
        ASSERT_TRUE(stored.has_value());
        const cloud::Value& invoiceId = stored->get("invoiceId");
        if (c.status != 200) {
            EXPECT_EQ(reply.body.value("message", ""), "El cliente no tiene datos fiscales.") << c.contact;
            EXPECT_TRUE(invoiceId.isNull()) << c.contact;
            continue;
        }
        ASSERT_TRUE(invoiceId.isString()) << c.contact;
        const auto invoice = s.store->get("invoices/" + invoiceId.asString());
        ASSERT_TRUE(invoice.has_value()) << c.contact;
        EXPECT_EQ(invoice->get("taxId").stringOr(""), c.taxId) << c.contact;
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, InvoiceFiscalKeys, ::testing::ValuesIn(conformance::storeKinds()),
                         [](const ::testing::TestParamInfo<std::string>& info) { return info.param; });

}  // namespace
