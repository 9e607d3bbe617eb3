// The invoice request page, opened from a paid order's card: the fiscal customers of the order's
// organisation, the options dialog, the invoice call on the local cloud and the invoice ticket.
#include "app/orders/orders_page_fixture.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"
#include "features/pos/printing/invoice_ticket.h"
#include "features/pos/printing/ticket_common.h"
#include "support/app_style.h"
#include "support/clipping.h"
#include "viewkit/dialog.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

using ordersview::Column;

// Matching looks for the query as a substring without regard to case, "ñ" included, and a contact
// whose hasFiscalData is false stays out whatever the query says.
TEST(InvoiceContactsFilter, OnlyFiscalContactsMatch) {
    // Legal name and tax id default to nullopt, so a contact built with the short form also checks
    // that the filter copes with the missing fields.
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
    // The texts overlap on purpose. "b" has "Norte" in its name but no fiscal data, "c" has no
    // legal name, and "a" and "d" both have legal names starting with "Comercial" in different
    // case.
    const std::vector<Contact> all{contact("a", "Comercial del Norte", true, "Comercial SA", "CNO010101AB1"),
                                   contact("b", "Norteño sin datos", false),
                                   contact("c", "Luis", true, std::nullopt, "LUI"),
                                   contact("d", "Peña", true, "COMERCIALIZADORA PEÑA SA DE CV", "CPE0101019Z1")};
    // Comparing id lists checks the order as well as the membership, so a filter that reorders its
    // input fails here.
    auto ids = [](const std::vector<Contact>& list) {
        std::vector<std::string> out;
        for (const auto& c : list) out.push_back(c.id);
        return out;
    };
    EXPECT_EQ(ids(filterInvoiceContacts(all, "")), (std::vector<std::string>{"a", "c", "d"}));
    // The name of "d" is just "Peña", so this match has to come from its upper-case legal name,
    // with "Ñ" folded to "ñ".
    EXPECT_EQ(ids(filterInvoiceContacts(all, "comercializadora peña")), (std::vector<std::string>{"d"}));
    EXPECT_EQ(ids(filterInvoiceContacts(all, "PEÑA")), (std::vector<std::string>{"d"}));
    EXPECT_EQ(ids(filterInvoiceContacts(all, "NORTE")), (std::vector<std::string>{"a"}));  // never "b"
    // The legal name of "d" runs on as "COMERCIALIZADORA", so it does not contain "comercial sa".
    // The name of "a" does not either, which leaves its legal name as the match.
    EXPECT_EQ(ids(filterInvoiceContacts(all, "comercial sa")), (std::vector<std::string>{"a"}));
    EXPECT_EQ(ids(filterInvoiceContacts(all, "lui")), (std::vector<std::string>{"c"}));
    EXPECT_TRUE(filterInvoiceContacts(all, " luis").empty());  // not trimmed
    // These counts pin the two option lists; adding or removing an entry there means changing the
    // number here.
    EXPECT_EQ(invoicePaymentForms().size(), 5u);
    EXPECT_EQ(invoiceUses().size(), 13u);
}

// The entrance: the content fades in (ease-in-out) while it slides up from 30 % of its height below
// (ease-out); card i fades in and rises 20 px over 0.1·i to 0.1·i + 0.3 of the entrance, cut at its end.
TEST(InvoiceEntrance, ContentAndCardsFollowTheirCurves) {
    struct Case {
        // Progress as a fraction of the entrance; a value above 1 must give the same pose as 1.
        double t;
        double opacity, lowered;  // of the content, 600 px high
    };
    // Half way: ease-in-out is at half, ease-out (0, 0, 0.58, 1) at about 0.685.
    for (const Case& c :
         std::vector<Case>{{0.0, 0.0, 180.0}, {0.5, 0.5, 180.0 * (1 - 0.685)}, {1.0, 1.0, 0.0}, {1.5, 1.0, 0.0}}) {
        SCOPED_TRACE(c.t);
        const auto pose = invoiceentrance::content(c.t, 600);
        // The tolerances are wide because the half-way figure is rounded: 180 * (1 - 0.685) is
        // about 56.7 px, and an error of 0.001 in the curve already moves it by 0.18 px.
        EXPECT_NEAR(pose.opacity, c.opacity, 0.01);
        EXPECT_NEAR(pose.lowered, c.lowered, 1.0);
    }
    // A linear fade would also pass the half-way case, so the quarter points are what tell the
    // curve apart: linear gives exactly 0.25 and 0.75.
    EXPECT_LT(invoiceentrance::content(0.25, 600).opacity, 0.25);      // eases in
    EXPECT_GT(invoiceentrance::content(0.75, 600).opacity, 0.75);      // and out
    EXPECT_LT(invoiceentrance::content(0.5, 600).lowered, 0.5 * 180);  // ease-out: most of the way at half time
    struct CardCase {
        double t;
        int index;
        double opacity, lowered;
    };
    // Card 2 moves from 0.2 to 0.5. Card 8 would run from 0.8 to 1.1 without the cut, and card 30
    // would not start until 3.0, so at 2.0 it is visible only because of the cut.
    const std::vector<CardCase> cards = {
        {0.0, 0, 0.0, 20.0}, {0.3, 0, 1.0, 0.0}, {0.2, 2, 0.0, 20.0}, {0.5, 2, 1.0, 0.0},
        {0.8, 8, 0.0, 20.0}, {1.0, 8, 1.0, 0.0},  // the span past the end is cut: in place when the entrance ends
        {2.0, 30, 1.0, 0.0},                      // a card shown after the entrance appears at once
    };
    for (const CardCase& c : cards) {
        SCOPED_TRACE(std::to_string(c.t) + " card " + std::to_string(c.index));
        const auto pose = invoiceentrance::card(c.t, c.index);
        EXPECT_NEAR(pose.opacity, c.opacity, 1e-9);
        EXPECT_NEAR(pose.lowered, c.lowered, 1e-9);
    }
    // 0.15 is the middle of card 0's span of 0 to 0.3. Opacity and offset must share one eased
    // progress: at opacity 0.6 the card would sit 8 px low.
    const auto half = invoiceentrance::card(0.15, 0);
    EXPECT_GT(half.opacity, 0.5);  // ease-out
    EXPECT_NEAR(half.lowered, 20 * (1 - half.opacity), 1e-9);
}

// A long legal name and e-mail end with "…" on a card that fits the window, at every size; no text of
// the page is cut otherwise.
TEST_F(OrdersPageTest, InvoicePageFitsEverySizeAndElidesLongTexts) {
    // Stored before the page opens. The organisation and hasFiscalData have to be right for the
    // contact to be listed, otherwise the label lookup further down finds nothing.
    cloud_.store->bulkSet({{"contacts/cli-larga",
                            cloud::Map{{"id", "cli-larga"},
                                       {"orgId", "org-demo"},
                                       {"name", "Distribuidora Larga"},
                                       {"legalName",
                                        "Distribuidora de Alimentos y Bebidas del Norte y Noroeste de la "
                                        "República Mexicana, Sociedad Anónima de Capital Variable"},
                                       {"taxId", "DAB010101AB1"},
                                       {"email",
                                        "facturacion.electronica.de.la.distribuidora.de.alimentos.y.bebidas.del.norte."
                                        "y.noroeste@correo-de-la-empresa-distribuidora.com.mx"},
                                       {"hasFiscalData", true}}}});
    const std::string id = placePaid(100);
    finish(id);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::paid));
    card(id)->findChild<QToolButton*>("invoiceButton")->click();
    SelectContactForInvoicePage* page = nullptr;
    // The cast gives null while another page is on top, and the count label may come later than
    // the page itself, so the wait asks for both.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            page = dynamic_cast<SelectContactForInvoicePage*>(nav_->top());
            return page && page->findChild<QLabel*>("invoiceContactCount");
        },
        10s));
    auto* list = page->findChild<QWidget*>("invoiceContactList");
    ASSERT_NE(list, nullptr);
    // Lets the entrance finish, so that the cards are measured and captured at rest and not while
    // still lowered.
    testsupport::spinFor(900ms);
    for (const QSize size : testsupport::kScreenSizes) {
        SCOPED_TRACE(size.width());
        host_.resize(size);
        // One layout pass can post further layout events, so several rounds run before anything is
        // measured.
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(testsupport::clippedWidgets(page), "");
        for (const char* name : {"invoiceContactLegalName", "invoiceContactEmail"}) {
            QLabel* label = nullptr;
            // The labels on different contact cards share an object name; the start of the text
            // picks out the long contact's.
            for (auto* l : page->findChildren<QLabel*>(name))
                if (l->text().startsWith("Distribuidora") || l->text().startsWith("facturacion")) label = l;
            ASSERT_NE(label, nullptr) << name;
            EXPECT_TRUE(label->property("elides").toBool()) << name;
            // Checked at the 800 px width alone, since a wider window may have room for the whole
            // text. A size hint larger than the width shows that the text does not fit.
            if (size.width() == 800) {
                EXPECT_GT(label->sizeHint().width(), label->width()) << name << ": drawn cut with …";
            }
            // text() stays complete even when the drawing is cut, and the tooltip must offer that
            // full text.
            EXPECT_EQ(label->toolTip(), label->text());
        }
        testsupport::saveScreen(&host_, testsupport::screenName("select_contact_for_invoice_page", size));
    }
}

TEST_F(OrdersPageTest, InvoiceFromAPaidOrder) {
    const std::string id = placePaid(100);
    finish(id);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::paid));
    // A copy taken before the invoice exists, because the order changes once it is invoiced and
    // the expected ticket below is built from this earlier state.
    const SaleOrder shown = card_(id);
    card(id)->findChild<QToolButton*>("invoiceButton")->click();
    SelectContactForInvoicePage* invoicePage = nullptr;
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            invoicePage = dynamic_cast<SelectContactForInvoicePage*>(nav_->top());
            return invoicePage && invoicePage->findChild<QLabel*>("invoiceContactCount");
        },
        10s));
    EXPECT_EQ(invoicePage->findChild<QLabel*>("invoiceContactCount")->text(), "1 clientes fiscales");
    EXPECT_EQ(invoicePage->findChild<QLabel*>("invoiceOrderNumber")->text(),
              "Orden #" + QString::number(*shown.orderNumber));
    testsupport::spinFor(900ms);  // the entrance has played
    testsupport::saveScreen(&host_, "select_contact_for_invoice_page_1280x720");

    auto* search = invoicePage->findChild<QLineEdit*>("invoiceSearchField");
    search->setText("zzz");
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return invoicePage->findChild<QLabel*>("invoiceEmptyTitle") != nullptr; }));
    EXPECT_EQ(invoicePage->findChild<QLabel*>("invoiceEmptyTitle")->text(), "No se encontraron contactos");
    // An empty query brings back the whole fiscal list; the wait covers the time until the
    // contact's button exists again.
    search->setText("");
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return invoicePage->findChild<QPushButton*>("invoiceContactButton") != nullptr; }));
    invoicePage->findChild<QPushButton*>("invoiceContactButton")->click();

    QDialog* options = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (QDialog* d : viewkit::openDialogs())
            if (d->objectName() == "InvoiceOptionsDialog" && d->isVisible()) options = d;
        return options != nullptr;
    }));
    auto* forms = options->findChild<QComboBox*>("invoicePaymentForm");
    auto* uses = options->findChild<QComboBox*>("invoiceUse");
    // The defaults are checked first, then replaced by other codes, so the stored invoice can show
    // that the choice was carried through and not the default.
    EXPECT_EQ(forms->currentData().toString(), "01");
    EXPECT_EQ(uses->currentData().toString(), "G03");
    EXPECT_EQ(options->findChild<QLabel*>("invoiceOptionsClient")->text(), "Cliente: Comercial del Norte");
    testsupport::saveScreen(options, "invoice_options_dialog");
    // findData returns -1 for a code that is not in the list, which would clear the selection and
    // surface as a wrong paymentForm in the stored invoice.
    forms->setCurrentIndex(forms->findData("28"));
    uses->setCurrentIndex(uses->findData("D01"));
    options->findChild<QPushButton*>("invoiceOptionsGenerate")->click();

    // The page closes by itself and confirms; the order carries the invoice.
    ASSERT_TRUE(testsupport::spinUntil([&] { return nav_->depth() == 1; }, 20s));
    ASSERT_TRUE(snackShows("✔ Factura creada exitosamente"));
    const auto invoices = cloud_.docs("invoices", {{"orderId", cloud::Op::Eq, id}});
    // Exactly one: a second invoice call for the same order would show up here. It also guards the
    // indexing below.
    ASSERT_EQ(invoices.size(), 1u);
    EXPECT_EQ(invoices[0].get("paymentForm"), cloud::Value("28"));
    EXPECT_EQ(invoices[0].get("invoiceUse"), cloud::Value("D01"));
    EXPECT_EQ(invoices[0].get("paymentMethod"), cloud::Value("PUE"));
    EXPECT_EQ(invoices[0].get("contactId"), cloud::Value("cli-0001"));
    // The card is looked up afresh on each try, and checked for null, because it can be replaced
    // while the order updates.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return card(id) && card(id)->findChild<QToolButton*>("viewInvoiceButton"); }, 10s));

    // The ticket carries the QR code of the verification address the function returned.
    ASSERT_EQ(spooler_.documents().size(), 1u);
    const cloud::Map data = invoices[0].get("data").asMap();
    // Compared byte for byte, so the arguments here must match what the page passes to the
    // builder, including the cashier name and the version label.
    const QByteArray expected =
        printing::buildInvoiceTicket(shown, data, std::nullopt, std::nullopt, std::string("Ana"), false, false,
                                     std::nullopt, printing::clientVersionLabel());
    EXPECT_EQ(spooler_.documents()[0].data, expected);
    // Both sides of the equality above come from the same builder, so it would hold even if the
    // builder ignored the address. Changing that one field and expecting different bytes proves
    // that the address reaches the ticket.
    cloud::Map otherAddress = data;
    otherAddress.set("verificationUrl", "https://verificacion.invalid/verify?id=otro");
    EXPECT_NE(spooler_.documents()[0].data,
              printing::buildInvoiceTicket(shown, otherAddress, std::nullopt, std::nullopt, std::string("Ana"), false,
                                           false, std::nullopt, printing::clientVersionLabel()));
}
