// Contacts: the reader's rules, the repository and state holder on a real store, and the invoice request's
// outcomes through a scripted invoice client.
#include "common/app_exception.h"
#include "features/contacts/data/firebase_contact_repo.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/contacts/presentation/pages/select_contact_page.h"
#include "features/sales/domain/repos/sale_repo.h"
#include "platform/clock.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/store_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using cloud::List;
using cloud::Map;
using cloud::Value;

namespace {

// Counted in microseconds: 2025-01-01 12:00:00.123456 UTC. The last three digits are finer than
// the milliseconds a QDateTime holds, so a detour through one would show in the comparisons of
// micros below.
const cloud::Timestamp kStored{1'735'732'800'123'456};  // a stored cloud timestamp

TEST(ContactReader, FieldRules) {
    const QDateTime pinned = QDateTime::fromString("2025-03-01T09:05:03", Qt::ISODate);
    // The clock stays pinned until the test ends, which lets the ISO timestamp case compare the
    // time of reading with an exact value instead of a range.
    corvane::ScopedClock clock(pinned);
    struct Case {
        const char* what;
        Map doc;
        // Each row checks only the field it is about; the other fields of its mostly empty
        // document are left unchecked.
        std::function<void(const Contact&)> check;
    };
    const std::vector<Case> cases = {
        {"camelCase empty lets the twin through", Map{{"legalName", ""}, {"legal_name", "ACME SA"}},
         [](const Contact& c) { EXPECT_EQ(c.legalName, "ACME SA"); }},
        {"camelCase wins when both hold text", Map{{"taxId", "AAA010101AAA"}, {"tax_id", "BBB010101BBB"}},
         [](const Contact& c) { EXPECT_EQ(c.taxId, "AAA010101AAA"); }},
        {"a number under the camelCase key is skipped",
         Map{{"legalName", 12}, {"legal_name", "Twin SA"}, {"tax_system", "601"}},
         [](const Contact& c) {
             // The 12 is passed over, not turned into "12" as a numeric telephone would be. The
             // tax system has no camelCase key here at all, so its twin is read directly.
             EXPECT_EQ(c.legalName, "Twin SA");
             EXPECT_EQ(c.taxSystem, "601");
         }},
        {"no twin qualifies: absent", Map{{"legalName", ""}, {"legal_name", Value()}},
         [](const Contact& c) { EXPECT_FALSE(c.legalName.has_value()); }},
        {"type missing, null or empty gives Customer", Map{{"type", ""}},
         [](const Contact& c) { EXPECT_EQ(c.type, "Customer"); }},
        {"type null", Map{{"type", Value()}}, [](const Contact& c) { EXPECT_EQ(c.type, "Customer"); }},
        {"a telephone stored as a number gives its digits", Map{{"telephone", std::int64_t{8180000000}}},
         [](const Contact& c) { EXPECT_EQ(c.telephone, "8180000000"); }},
        {"texts are not trimmed", Map{{"name", "  Ana  "}}, [](const Contact& c) { EXPECT_EQ(c.name, "  Ana  "); }},
        {"hasFiscalData only for the boolean true", Map{{"hasFiscalData", "true"}},
         [](const Contact& c) { EXPECT_FALSE(c.hasFiscalData); }},
        {"hasFiscalData 1", Map{{"hasFiscalData", 1}}, [](const Contact& c) { EXPECT_FALSE(c.hasFiscalData); }},
        {"hasFiscalData true", Map{{"hasFiscalData", true}}, [](const Contact& c) { EXPECT_TRUE(c.hasFiscalData); }},
        {"an ISO timestamp reads as the time of reading", Map{{"timestamp", "2020-01-01T00:00:00Z"}},
         [pinned](const Contact& c) { EXPECT_EQ(c.timestamp.toQDateTime(), pinned); }},
        {"a cloud timestamp is kept", Map{{"timestamp", kStored}},
         [](const Contact& c) { EXPECT_EQ(c.timestamp.toTimestamp().micros, kStored.micros); }},
        {"no id field gives an empty id", Map{{"name", "Sin id"}}, [](const Contact& c) { EXPECT_EQ(c.id, ""); }},
        {"facturapiCustomerId number gives its text", Map{{"facturapiCustomerId", 77}},
         [](const Contact& c) { EXPECT_EQ(c.facturapiCustomerId, "77"); }},
        {"fiscal_address null gives none", Map{{"fiscal_address", Value()}},
         [](const Contact& c) { EXPECT_FALSE(c.fiscalAddress.has_value()); }},
        {"fiscal_address parts keep empty text",
         Map{{"fiscal_address", Map{{"street", "Av. Juárez"}, {"interior", ""}}}},
         [](const Contact& c) {
             // A failed ASSERT returns from this lambda only, which is enough to keep the lines
             // below from reading an absent address.
             ASSERT_TRUE(c.fiscalAddress);
             // Empty and missing are kept apart: interior was stored as "" and stays a text, while
             // zip was never stored and has no value.
             EXPECT_EQ(c.fiscalAddress->interior, "");
             EXPECT_FALSE(c.fiscalAddress->zip.has_value());
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.check(Contact::fromJson(c.doc));
    }
}

// Unlike the contact's own texts, where a number is skipped or turned into digits, the address is
// strict: a plain text in place of the map, or a numeric zip inside it, throws. The fetch of an
// unreadable document further down relies on this.
TEST(ContactReader, AddressOfTheWrongKindFailsTheRead) {
    EXPECT_THROW(Contact::fromJson(Map{{"fiscal_address", "Av. Juárez"}}), cloud::TypeError);
    EXPECT_THROW(Contact::fromJson(Map{{"fiscal_address", Map{{"zip", 64000}}}}), cloud::TypeError);
}

// Parts come out in a fixed order, joined by a comma and a space, with "Ext.", "Int." and "CP"
// before the two numbers and the zip. A part that is empty or absent leaves neither label nor
// comma, and equal parts are not merged: Monterrey as city and as municipality is printed twice.
TEST(FiscalAddressText, JoinsTheNonEmptyParts) {
    struct Case {
        FiscalAddress a;
        const char* text;
    };
    const std::vector<Case> cases = {
        {FiscalAddress{.street = "Av. Juárez", .zip = "64000"}, "Av. Juárez, CP 64000"},
        {FiscalAddress{.street = "", .exterior = "", .zip = ""}, ""},
        {FiscalAddress{}, ""},
        {FiscalAddress{.street = "Morelos",
                       .exterior = "245",
                       .interior = "B",
                       .neighborhood = "Centro",
                       .city = "Monterrey",
                       .municipality = "Monterrey",
                       .state = "NL",
                       .country = "México",
                       .zip = "64010"},
         "Morelos, Ext. 245, Int. B, Centro, Monterrey, Monterrey, NL, México, CP 64010"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.a.toString(), c.text);
}

TEST(ContactWriter, FixedKeysWithoutTwins) {
    // The tax id comes in under its snake_case key, so finding it under taxId below shows that
    // writing does not depend on the key it was read from.
    Contact c = Contact::fromJson(Map{{"id", "c1"}, {"tax_id", "XAXX010101000"}, {"timestamp", kStored}});
    const Map m = c.toJson();
    // The keys are compared as a sequence, so their order counts as well as their names, and a
    // leftover tax_id or legal_name would fail the test.
    std::vector<std::string> keys;
    for (const auto& [k, v] : m) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "orgId", "type", "name", "telephone", "email", "imageUrl",
                                              "timestamp", "legalName", "taxId", "taxSystem", "facturapiCustomerId",
                                              "hasFiscalData", "fiscal_address"}));
    EXPECT_EQ(m.get("taxId").asString(), "XAXX010101000");
    // The key is written even when there is no address, holding null; the key list above proves it
    // is there.
    EXPECT_TRUE(m.get("fiscal_address").isNull());
    EXPECT_EQ(m.get("timestamp").asTimestamp().micros, kStored.micros);
}

// A store of our own with a few contacts.
using ContactStoreTest = StoreTest;

// Stands in for the invoice client. The call is noted before the answer runs, so an answer that
// throws still leaves its call behind. An answer must be set before createInvoice is used, since
// calling an empty std::function throws; the fetch tests leave it unset because they request no
// invoice.
struct ScriptedInvoices : InvoiceRepo {
    std::function<cloud::Map()> answer;
    std::vector<std::string> calls;
    QCoro::Task<cloud::Map> createInvoice(std::string contactId, std::string invoiceUse, std::string orderId,
                                          std::string paymentForm, std::string paymentMethod) override {
        calls.push_back(contactId + "|" + invoiceUse + "|" + orderId + "|" + paymentForm + "|" + paymentMethod);
        // What answer() throws is kept in the task and thrown again where the task is awaited, so
        // a scripted error reaches the caller as a real client's would.
        co_return answer();
    }
};

TEST_F(ContactStoreTest, FetchLoadsTheOrganisationsContacts) {
    // Beto belongs to another organisation and must be left out. Carla has only the snake_case
    // legal name, which shows that stored documents go through the same reader rules as above.
    store->bulkSet(
        {{"contacts/a", Map{{"id", "a"}, {"orgId", "org-1"}, {"name", "Ana"}}},
         {"contacts/b", Map{{"id", "b"}, {"orgId", "org-2"}, {"name", "Beto"}}},
         {"contacts/c", Map{{"id", "c"}, {"orgId", "org-1"}, {"name", "Carla"}, {"legal_name", "CARLA SA"}}}});
    FirebaseContactRepo repo(*db);
    ScriptedInvoices invoices;
    ContactCubit cubit(repo, invoices);
    std::vector<std::string> seen;
    // States are noted by their position in the variant. The starting state is not reported, so
    // one fetch gives exactly "1", "2".
    auto sub = cubit.listen([&](const ContactState& s) { seen.push_back(std::to_string(s.index())); });
    testsupport::await(cubit.fetchContactsByOrgId("org-1"));
    ASSERT_TRUE(cubit.is<ContactsLoaded>());
    const auto& list = cubit.as<ContactsLoaded>()->contacts;
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].legalName, "CARLA SA");
    EXPECT_EQ(seen, (std::vector<std::string>{"1", "2"}));  // loading, loaded

    // An organisation without contacts is a normal result: loaded with an empty list, not an
    // error.
    testsupport::await(cubit.fetchContactsByOrgId("org-none"));
    ASSERT_TRUE(cubit.is<ContactsLoaded>());
    EXPECT_TRUE(cubit.as<ContactsLoaded>()->contacts.empty());
}

TEST_F(ContactStoreTest, OneUnreadableDocumentFailsTheWholeFetch) {
    // Document a reads well, but the numeric zip in z throws. The result is an error state, not a
    // list holding Ana alone.
    store->bulkSet({{"contacts/a", Map{{"id", "a"}, {"orgId", "org-1"}, {"name", "Ana"}}},
                    {"contacts/z", Map{{"id", "z"}, {"orgId", "org-1"}, {"fiscal_address", Map{{"zip", 64000}}}}}});
    FirebaseContactRepo repo(*db);
    ScriptedInvoices invoices;
    ContactCubit cubit(repo, invoices);
    testsupport::await(cubit.fetchContactsByOrgId("org-1"));
    ASSERT_TRUE(cubit.is<ContactsError>());
    // rfind from position 0 finds the text only at the very start, so this is a prefix test. What
    // follows the prefix is the reader's own error text, which is not pinned.
    EXPECT_EQ(
        cubit.as<ContactsError>()->message.rfind("Failed to fetch contacts: Exception: Error fetching Contacts: ", 0),
        0u)
        << cubit.as<ContactsError>()->message;
}

TEST_F(ContactStoreTest, InvoiceRequestOutcomes) {
    FirebaseContactRepo repo(*db);
    ScriptedInvoices invoices;
    // One cubit serves all the cases, so each starts from the state the previous one ended in.
    ContactCubit cubit(repo, invoices);
    struct Case {
        const char* what;
        std::function<cloud::Map()> answer;
        std::function<void(const ContactCubit&)> check;
    };
    const std::vector<Case> cases = {
        {"success with data",
         [] {
             return Map{{"success", true}, {"data", Map{{"invoiceId", "inv-1"}}}};
         },
         [](const ContactCubit& c) {
             ASSERT_TRUE(c.is<ContactInvoiceSuccess>());
             EXPECT_EQ(c.as<ContactInvoiceSuccess>()->message, "Factura creada exitosamente");
             EXPECT_EQ(c.as<ContactInvoiceSuccess>()->data.get("invoiceId").asString(), "inv-1");
         }},
        {"success without data is a failure",
         [] {
             // The success flag alone is not enough: without data the cubit ends in the error
             // state.
             return Map{{"success", true}};
         },
         [](const ContactCubit& c) {
             ASSERT_TRUE(c.is<ContactsError>());
             EXPECT_EQ(c.as<ContactsError>()->message.rfind("Error al crear factura: ", 0), 0u);
         }},
        {"the client's error", []() -> cloud::Map { throw AppException("Cliente no encontrado"); },
         [](const ContactCubit& c) {
             ASSERT_TRUE(c.is<ContactsError>());
             // The client's message is kept whole, behind the cubit's prefix and the "Exception: "
             // that comes with the exception's text.
             EXPECT_EQ(c.as<ContactsError>()->message, "Error al crear factura: Exception: Cliente no encontrado");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        invoices.answer = c.answer;
        std::vector<size_t> seen;
        auto sub = cubit.listen([&](const ContactState& s) { seen.push_back(s.index()); });
        testsupport::await(cubit.createInvoice("cli-1", "G03", "ord-1", "01"));
        // In the second and third cases the cubit still holds the earlier outcome when listening
        // begins, so 4 coming first also shows that a new listener is not handed the current
        // state.
        EXPECT_EQ(seen.front(), 4u);  // uploading first
        c.check(cubit);
    }
    // The request passes four values; PUE, the payment method, is filled in by default. The cases
    // all send the same values, so looking at the first call is enough.
    EXPECT_EQ(invoices.calls.front(), "cli-1|G03|ord-1|01|PUE");
}

TEST(ContactFilter, SearchesNameEmailTelephoneLegalNameAndTaxId) {
    auto contact = [](std::string id, std::string name, std::string email, std::string phone,
                      std::optional<std::string> legal, std::optional<std::string> tax) {
        Contact c;
        c.id = std::move(id);
        c.name = std::move(name);
        c.email = std::move(email);
        c.telephone = std::move(phone);
        c.legalName = std::move(legal);
        c.taxId = std::move(tax);
        return c;
    };
    const std::vector<Contact> all = {
        contact("1", "Ana", "VENTAS@ACME.TEST", "", std::nullopt, std::nullopt),
        contact("2", "Beto", "", "8112", std::nullopt, "XVEN010101AAA"),
        contact("3", "Carla", "", "", "Comercial Norte", std::nullopt),
        contact("4", "Dora", "", "", std::nullopt, std::nullopt),
    };
    // Joins the one-character ids, so a single text shows both which contacts were kept and that
    // they stayed in list order.
    auto ids = [](const std::vector<Contact>& cs) {
        std::string out;
        for (const auto& c : cs) out += c.id;
        return out;
    };
    struct Case {
        const char* search;
        const char* ids;
    };
    const std::vector<Case> cases = {
        {"", "1234"}, {"ve", "12"}, {"811", "2"}, {"norte", "3"}, {" ana", ""}, {"zzz", ""}, {"A", "1234"},
    };
    // An empty search keeps the whole list, "1234".
    for (const auto& c : cases) EXPECT_EQ(ids(SelectContactPage::filterContacts(all, c.search)), c.ids) << c.search;
}

}  // namespace
