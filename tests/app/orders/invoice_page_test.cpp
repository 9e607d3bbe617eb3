// The invoice request page, opened from a paid order's card: the fiscal customers of the order's
// organisation, the options dialog, the invoice call on the local cloud and the invoice ticket.
#include "orders_page_fixture.h"

#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/ticket_common.h"
#include "viewkit/dialog.h"
#include "support/app_style.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using ordersview::Column;

TEST(InvoiceContactsFilter, OnlyFiscalContactsMatch) {
    // The legal name and the tax id stay unset unless given, so a contact can be fiscal with only
    // part of its data.
    auto contact = [](std::string id, std::string name, bool fiscal, std::optional<std::string> legal = std::nullopt,
                      std::optional<std::string> rfc = std::nullopt) {
        Contact c;
        c.id = std::move(id);
        c.name = std::move(name);
        c.hasFiscalData = fiscal;
        c.legalName = std::move(legal);
        c.taxId = std::move(rfc);
        return c;
    };
    // Each contact is there for one rule. "b" has "Norte" in its name but no fiscal data, "c" has
    // no legal name, and "d" has a short name while the longer text is only in its legal name.
    const std::vector<Contact> all{contact("a", "Comercial del Norte", true, "Comercial SA", "CNO010101AB1"),
                                   contact("b", "Norteño sin datos", false),
                                   contact("c", "Luis", true, std::nullopt, "LUI"),
                                   contact("d", "Peña", true, "COMERCIALIZADORA PEÑA SA DE CV", "CPE0101019Z1")};
    auto ids = [](const std::vector<Contact>& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(c.id);
        return out;
    };
    // An empty search drops only the contact without fiscal data and keeps the others in the order
    // they were given.
    EXPECT_EQ(ids(filterInvoiceContacts(all, "")), (std::vector<std::string>{"a", "c", "d"}));
    // Found through the legal name, which is in capitals: the comparison ignores case for "ñ" too,
    // not just for plain ASCII letters.
    EXPECT_EQ(ids(filterInvoiceContacts(all, "comercializadora peña")), (std::vector<std::string>{"d"}));
    EXPECT_EQ(ids(filterInvoiceContacts(all, "PEÑA")), (std::vector<std::string>{"d"}));
    EXPECT_EQ(ids(filterInvoiceContacts(all, "NORTE")), (std::vector<std::string>{"a"}));  // never "b"
    // The search text must appear as one piece. The legal name of "d" also starts with "COMERCIAL"
    // and contains "SA", but not side by side, so it does not match.
    EXPECT_EQ(ids(filterInvoiceContacts(all, "comercial sa")), (std::vector<std::string>{"a"}));
    // "c" has no legal name, and that must neither fail nor hide it.
    EXPECT_EQ(ids(filterInvoiceContacts(all, "lui")), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(filterInvoiceContacts(all, " luis").empty());  // not trimmed
    EXPECT_EQ(invoicePaymentForms().size(), 5u);
    EXPECT_EQ(invoiceUses().size(), 13u);
}

// Runs the whole path in the order a cashier would: paid card, contact, options, invoice, ticket.
// Each wait is for something the step before it causes, so the steps cannot be swapped.
TEST_F(OrdersPageTest, InvoiceFromAPaidOrder) {
    // The order is paid and finished before the page opens, and must then have its card in the
    // paid column.
    const std::string id = placePaid(100);
    finish(id);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::paid));
    // A copy of the order as it is before the invoice exists. The expected ticket is built from it
    // at the end, when the card's order has already changed.
    const SaleOrder shown = card_(id);
    card(id)->findChild<QToolButton*>("invoiceButton")->click();
    SelectContactForInvoicePage* invoicePage = nullptr;
    // The cast gives null until the invoice page is on top, and the count label is awaited as
    // well, so the checks below never use a page that has not shown its contacts.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        invoicePage = dynamic_cast<SelectContactForInvoicePage*>(nav_->top());
        return invoicePage && invoicePage->findChild<QLabel*>("invoiceContactCount");
    }, 10s));
    EXPECT_EQ(invoicePage->findChild<QLabel*>("invoiceContactCount")->text(), "1 clientes fiscales");
    EXPECT_EQ(invoicePage->findChild<QLabel*>("invoiceOrderNumber")->text(),
              "Orden #" + QString::number(*shown.orderNumber));
    testsupport::spinFor(900ms);  // the entrance has played
    testsupport::saveScreen(&host_, "select_contact_for_invoice_page_1280x720");

    auto* search = invoicePage->findChild<QLineEdit*>("invoiceSearchField");
    // A text that matches nobody must swap the contacts for the empty notice, and clearing it must
    // bring them back. The widgets are looked up again in each wait instead of keeping pointers
    // across a search.
    search->setText("zzz");
    ASSERT_TRUE(testsupport::spinUntil([&] { return invoicePage->findChild<QLabel*>("invoiceEmptyTitle") != nullptr; }));
    EXPECT_EQ(invoicePage->findChild<QLabel*>("invoiceEmptyTitle")->text(), "No se encontraron contactos");
    search->setText("");
    ASSERT_TRUE(testsupport::spinUntil([&] { return invoicePage->findChild<QPushButton*>("invoiceContactButton") != nullptr; }));
    invoicePage->findChild<QPushButton*>("invoiceContactButton")->click();

    QDialog* options = nullptr;
    // The dialog is picked out of the open ones by its object name, and only once it is visible,
    // so that its fields can be read and photographed.
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (QDialog* d : viewkit::openDialogs())
            if (d->objectName() == "InvoiceOptionsDialog" && d->isVisible()) options = d;
        return options != nullptr;
    }));
    auto* forms = options->findChild<QComboBox*>("invoicePaymentForm");
    auto* uses = options->findChild<QComboBox*>("invoiceUse");
    // The codes are read from the item data, not from the visible text. These two are the
    // preselected values.
    EXPECT_EQ(forms->currentData().toString(), "01");
    EXPECT_EQ(uses->currentData().toString(), "G03");
    EXPECT_EQ(options->findChild<QLabel*>("invoiceOptionsClient")->text(), "Cliente: Comercial del Norte");
    testsupport::saveScreen(options, "invoice_options_dialog");
    // Both choices differ from the preselected ones, so the stored invoice below proves that the
    // selection was sent and not the defaults. findData gives -1 for an unknown code, which would
    // leave the box with nothing selected.
    forms->setCurrentIndex(forms->findData("28"));
    uses->setCurrentIndex(uses->findData("D01"));
    options->findChild<QPushButton*>("invoiceOptionsGenerate")->click();

    // The page closes by itself and confirms; the order carries the invoice.
    ASSERT_TRUE(testsupport::spinUntil([&] { return nav_->depth() == 1; }, 20s));
    ASSERT_TRUE(snackShows("✔ Factura creada exitosamente"));
    // Looked up by order, so a second invoice for the same order would show as a size of 2. The
    // size is asserted because the first element is used right after.
    const auto invoices = cloud_.docs("invoices", {{"orderId", cloud::Op::Eq, id}});
    ASSERT_EQ(invoices.size(), 1u);
    EXPECT_EQ(invoices[0].get("paymentForm"), cloud::Value("28"));
    EXPECT_EQ(invoices[0].get("invoiceUse"), cloud::Value("D01"));
    EXPECT_EQ(invoices[0].get("paymentMethod"), cloud::Value("PUE"));
    // The page counted a single fiscal client, so the first contact button found can only be this
    // one.
    EXPECT_EQ(invoices[0].get("contactId"), cloud::Value("cli-0001"));
    // The card is fetched anew on each try and tested for null, because the list may replace it
    // when the order changes.
    ASSERT_TRUE(testsupport::spinUntil([&] { return card(id) && card(id)->findChild<QToolButton*>("viewInvoiceButton"); }, 10s));

    // The ticket carries the QR code of the verification address the function returned.
    ASSERT_EQ(spooler_.documents().size(), 1u);
    const cloud::Map data = invoices[0].get("data").asMap();
    // Built with the printing function itself from the copied order and the stored invoice data,
    // then compared byte by byte. Every argument must match what the page passes, including the
    // name "Ana" and the version label.
    const QByteArray expected = printing::buildInvoiceTicket(shown, data, std::nullopt, std::nullopt, std::string("Ana"),
                                                             false, false, std::nullopt, printing::clientVersionLabel());
    EXPECT_EQ(spooler_.documents()[0].data, expected);
    // The counter-check: the same ticket with only the address changed must differ. Without it,
    // the equality above would also hold if the builder ignored the address.
    cloud::Map otherAddress = data;
    otherAddress.set("verificationUrl", "https://verificacion.invalid/verify?id=otro");
    EXPECT_NE(spooler_.documents()[0].data,
              printing::buildInvoiceTicket(shown, otherAddress, std::nullopt, std::nullopt, std::string("Ana"), false, false,
                                           std::nullopt, printing::clientVersionLabel()));
}
