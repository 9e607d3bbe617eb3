// The orders view on the real local cloud: orders placed through the sale function land in their
// columns and move as the functions and other terminals change them; the card actions pay, cancel,
// print and show invoices; a change rebuilds only its own card.
#include "features/pos/presentation/dialogs/cancel_order_dialog.h"
#include "orders_page_fixture.h"
#include "support/app_style.h"
#include "support/clipping.h"
#include "viewkit/dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QtTest/QTest>

using ordersview::Column;

// Walks orders through each column: pending ones stay in progress whatever was paid, finishing
// splits them by balance, a payment settles one, and a second connection moves another. The order
// of steps matters, since each column check relies on the status or balance the step before it
// left.
TEST_F(OrdersPageTest, ColumnsFollowTheFunctionsAndOtherTerminals) {
    const std::string mesa = placePending(114, "Mesa 4");
    const std::string llevar = placePending(89, {}, true);
    const std::string paid = placePaid(200);
    openPage();
    ASSERT_TRUE(cardIn(mesa, Column::inProgress));
    ASSERT_TRUE(cardIn(llevar, Column::inProgress));
    ASSERT_TRUE(cardIn(paid, Column::inProgress));
    EXPECT_EQ(page_->findChild<QLabel*>("inProgressCount")->text(), "3");
    EXPECT_EQ(column(Column::inProgress), (std::vector<std::string>{mesa, llevar, paid}));  // oldest first
    EXPECT_EQ(card(mesa)->findChild<QLabel*>("orderTable")->text(), "Mesa / Cliente: Mesa 4");
    // The dollar figure is the pesos divided by the exchange rate: 114 at 17.5 is 6.514, shown as
    // $6.51.
    EXPECT_EQ(card(mesa)->findChild<QLabel*>("orderPending")->text(), "Pendiente: $114.00 MXN  /  $6.51 USD");

    // Finished: the one that owes waits for payment, the paid one is done.
    finish(mesa);
    finish(paid);
    ASSERT_TRUE(cardIn(mesa, Column::toPay));
    ASSERT_TRUE(cardIn(paid, Column::paid));
    // Both orders were finished, but mesa still owes its 114 and paid owes nothing, so each column
    // counts one; llevar was not finished and stays out of both counts.
    EXPECT_EQ(page_->findChild<QLabel*>("toPayCount")->text(), "1");
    EXPECT_EQ(page_->findChild<QLabel*>("paidCount")->text(), "1");
    // The buttons follow the column: a card waiting for payment offers to pay and names the sum in
    // its tooltip, a paid one offers an invoice.
    EXPECT_TRUE(button(card(mesa), "payOrderButton"));
    EXPECT_EQ(button(card(mesa), "payOrderButton")->toolTip(), "Pagar Orden: $114.00");
    EXPECT_TRUE(button(card(paid), "invoiceButton"));

    // The payment function settles the balance: the card moves to "Pagadas".
    FunctionResult r = testsupport::await(sales().createPayment(cloud::Map{{"orgId", "org-demo"},
                                                                           {"branchId", "suc-centro"},
                                                                           {"saleId", mesa},
                                                                           {"registerId", "tarjeta-1"},
                                                                           {"amount", 114.0},
                                                                           {"paymentForm", "04"},
                                                                           {"paymentMethod", "card"},
                                                                           {"changeGiven", 0.0},
                                                                           {"cardType", "credit"},
                                                                           {"referenceNumber", "V-1"}}));
    // The amount of 114 covers the whole balance, which is what lets the next check expect the
    // paid column. The reply is streamed so a refusal shows its reason in the test log.
    ASSERT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
    ASSERT_TRUE(cardIn(mesa, Column::paid));
    // The order's own time decides the place, not the moment of payment: mesa was paid last, yet
    // it was placed first and so stands below paid.
    EXPECT_EQ(column(Column::paid), (std::vector<std::string>{paid, mesa}));  // newest first

    // Another terminal (its own connection to the same store file) finishes and then cancels an order.
    auto otherStore = localcloud::openDocumentStore(cloud_.storeFile());
    cloud::Firestore other(otherStore);
    // Only the status field changes here. The 89 pesos are still owed, so a finished llevar
    // belongs in the column to pay.
    testsupport::await(other.collection("orders").doc(llevar).update(cloud::Map{{"status", "finished"}}));
    ASSERT_TRUE(cardIn(llevar, Column::toPay));
    testsupport::await(other.collection("orders").doc(llevar).update(cloud::Map{{"status", "cancelada"}}));
    // An empty column means the card must stand in none of the three. The Spanish status
    // "cancelada" counts as cancelled just like the "cancelled" that the cancel function stores.
    ASSERT_TRUE(cardIn(llevar, std::nullopt));
    EXPECT_EQ(page_->findChild<QLabel*>("toPayCount")->text(), "0");
}

TEST_F(OrdersPageTest, CancelWithEachKindOfReason) {
    const std::string paidReturn = placePaid(300);     // refund and stock back
    const std::string unpaidMerma = placePending(90);  // neither
    const std::string paidNotPicked = placePaid(100);  // stock back, no refund
    openPage();
    ASSERT_TRUE(cardIn(paidNotPicked, Column::inProgress));

    // Each case ties a reason to its expected outcome: chip is the number at the end of the reason
    // button's object name, the two flags are what the stored order must record, and refund is the
    // expected growth of the order's cash rows in pesos.
    struct Case {
        std::string id;
        int chip;
        bool reverseCash, reverseStock;
        double refund;
    };
    // The cases cover three flag pairs: cash and stock back, neither, and stock alone. The last
    // order was paid 100 yet expects a refund of 0, so the reason decides the refund and not the
    // fact that money was taken.
    for (const Case& c : {Case{paidReturn, 2, true, true, 300}, Case{unpaidMerma, 4, false, false, 0},
                          Case{paidNotPicked, 0, false, true, 0}}) {
        // Rows already booked for this order must not count as a refund, so the sum is taken
        // before the cancellation and subtracted from the later one.
        const double refundedBefore = sumOfRows(cloud_, "orderRef", c.id);
        button(card(c.id), "cancelOrderButton")->click();
        CancelOrderDialog* dialog = nullptr;
        ASSERT_TRUE(testsupport::spinUntil([&] {
            // The cast leaves dialog null for any other kind of dialog, so the search goes on
            // until a cancel dialog turns up, and the wait ends once that one is visible. The
            // surrounding assertion keeps the later lines from using a null pointer.
            for (QDialog* d : viewkit::openDialogs())
                if ((dialog = dynamic_cast<CancelOrderDialog*>(d))) return dialog->isVisible();
            return false;
        }));
        dialog->findChild<QPushButton*>(QStringLiteral("cancelReasonChip_%1").arg(c.chip))->click();
        dialog->findChild<QPushButton*>("confirmCancelButton")->click();
        // The card leaves at once, with the progress notice, before the function answers.
        ASSERT_TRUE(snackShows("La cancelación se está procesando.")) << c.id;
        EXPECT_EQ(card(c.id), nullptr);
        // The progress notice is dismissed before waiting for the result, so the two are checked
        // as separate notices.
        viewkit::SnackBarHost::of(page_)->hideCurrent();
        ASSERT_TRUE(snackShows("Orden cancelada correctamente.")) << c.id;
        // The order is read back after the success notice, when the function has answered; read
        // earlier, it could still carry its old status.
        const cloud::Map o = stored(c.id);
        EXPECT_EQ(o.get("status"), cloud::Value("cancelled"));
        EXPECT_EQ(o.get("reverseCash"), cloud::Value(c.reverseCash)) << c.id;
        EXPECT_EQ(o.get("reverseStock"), cloud::Value(c.reverseStock)) << c.id;
        // Comparing the growth isolates this cancellation: for the first case the sum must rise by
        // 300, for the other two it must not move.
        EXPECT_DOUBLE_EQ(sumOfRows(cloud_, "orderRef", c.id) - refundedBefore, c.refund) << c.id;
        EXPECT_TRUE(cardIn(c.id, std::nullopt));
        // A notice left over from this round could satisfy the next round's wait too early, as the
        // texts are the same for every case.
        viewkit::SnackBarHost::of(page_)->clear();
    }
    EXPECT_TRUE(cloud_.docs("warehouse-stock").empty());  // the local cloud moves no stock; it records the flag
}

// The card is hidden as soon as the cancellation is confirmed, so a refusal has to lift that
// hiding again. The order is removed and later written back to make this visible.
TEST_F(OrdersPageTest, ARefusedCancellationBringsTheCardBack) {
    const std::string id = placePending(50);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::inProgress));
    button(card(id), "cancelOrderButton")->click();
    CancelOrderDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (QDialog* d : viewkit::openDialogs())
            if ((dialog = dynamic_cast<CancelOrderDialog*>(d))) return dialog->isVisible();
        return false;
    }));
    // The order is removed while the dialog is open: the function answers "La orden no existe.".
    const cloud::Map before = stored(id);
    // The copy in before must be taken ahead of this removal, since it is what gets written back
    // at the end. While the document is missing the card would be absent anyway, so only its
    // return can show that the id is no longer hidden.
    testsupport::await(cloud_.db->collection("orders").doc(id).remove());
    dialog->findChild<QPushButton*>("cancelReasonChip_1")->click();
    dialog->findChild<QPushButton*>("confirmCancelButton")->click();
    ASSERT_TRUE(snackShows("La cancelación se está procesando."));
    viewkit::SnackBarHost::of(page_)->hideCurrent();
    ASSERT_TRUE(snackShows("La orden no existe."));
    // Put back, the order shows again: its id is no longer hidden.
    cloud_.store->bulkSet({{"orders/" + id, before}});
    EXPECT_TRUE(cardIn(id, Column::inProgress));
}

// One order per column, because the print action differs: a kitchen ticket while in progress, the
// bill while money is owed, and the order itself once paid. Each has its own notice.
TEST_F(OrdersPageTest, PrintButtonsAndTheirNotices) {
    const std::string kitchen = placePending(60);
    const std::string owing = placePending(80);
    const std::string paid = placePaid(100);
    finish(owing);
    finish(paid);
    openPage();
    ASSERT_TRUE(cardIn(owing, Column::toPay));
    ASSERT_TRUE(cardIn(paid, Column::paid));
    ASSERT_TRUE(cardIn(kitchen, Column::inProgress));

    button(card(kitchen), "kitchenTicketButton")->click();
    ASSERT_TRUE(snackShows("Orden enviada a cocina."));
    // Notices are cleared between prints so that each wait sees the notice of its own click.
    viewkit::SnackBarHost::of(page_)->clear();
    button(card(owing), "printOrderButton")->click();
    ASSERT_TRUE(snackShows("Cuenta enviada a la impresora de ventas."));
    viewkit::SnackBarHost::of(page_)->clear();
    button(card(paid), "printOrderButton")->click();
    ASSERT_TRUE(snackShows("Orden enviada a la impresora de ventas."));
    // Each print was confirmed by its notice before the next click, so the spooled documents can
    // be checked by position: kitchen ticket, bill, paid order.
    const auto docs = spooler_.documents();
    ASSERT_EQ(docs.size(), 3u);
    EXPECT_EQ(docs[0].printer, "Cocina");
    EXPECT_EQ(docs[1].printer, "Caja");
    // The bill may carry its heading in capitals or mixed case; on failure the whole document is
    // printed to the log.
    EXPECT_TRUE(docs[1].data.contains("CUENTA") || docs[1].data.contains("Cuenta")) << docs[1].data.toStdString();
    EXPECT_EQ(docs[2].printer, "Caja");

    // No sales printer chosen: "Imprimir" says why in red.
    viewkit::SnackBarHost::of(page_)->clear();
    // This comes last because the earlier prints need the printers chosen in this configuration.
    PrinterConfigService::resetForTests();
    button(card(paid), "printOrderButton")->click();
    // Only the fixed beginning is compared, as the rest of the message carries the reason.
    ASSERT_TRUE(testsupport::spinUntil([&] { return snack().startsWith("No se pudo imprimir la orden: "); }, 10s));
}

TEST_F(OrdersPageTest, InvoiceInfoDialog) {
    const std::string id = placePaid(100);
    finish(id);
    openPage();
    ASSERT_TRUE(cardIn(id, Column::paid));
    // The invoice is added after the card is on screen, so this also checks that a shown card
    // swaps its button when the order gains an invoice.
    testsupport::await(cloud_.db->collection("orders").doc(id).update(
        cloud::Map{{"invoiceId", "INV-77"}, {"invoiceStatus", "issued"}}));
    ASSERT_TRUE(testsupport::spinUntil([&] { return button(card(id), "viewInvoiceButton") != nullptr; }, 10s));
    // The two buttons exclude each other: once an invoice exists, the one that asks for it must be
    // gone.
    EXPECT_EQ(button(card(id), "invoiceButton"), nullptr);
    button(card(id), "viewInvoiceButton")->click();
    QDialog* dialog = nullptr;
    ASSERT_TRUE(testsupport::spinUntil([&] {
        for (QDialog* d : viewkit::openDialogs())
            if (d->objectName() == "InvoiceInfoDialog" && d->isVisible()) dialog = d;
        return dialog != nullptr;
    }));
    QStringList values;
    for (auto* l : dialog->findChildren<QLabel*>("invoiceInfoValue")) values << l->text();
    // The values are compared in the order shown: order number, invoice id, total, status. The
    // number is read from the stored order because the test did not choose it.
    EXPECT_EQ(values, (QStringList{"#" + QString::number(stored(id).get("orderNumber").asInt()), "INV-77", "$100.00",
                                   "issued"}));
    testsupport::saveScreen(dialog, "invoice_info_dialog");
    dialog->findChild<QPushButton*>("downloadInvoicePdfButton")->click();
    ASSERT_TRUE(snackShows("Descarga de PDF próximamente"));
}

TEST_F(OrdersPageTest, AChangedOrderRebuildsOnlyItsCard) {
    // 500 orders of the day, written as the functions write them.
    std::vector<std::pair<std::string, cloud::Map>> batch;
    // The view shows the orders of one day, so the batch must be dated today or no card would
    // appear.
    const QDateTime now = QDateTime::currentDateTime();
    // Starting one second after midnight and adding up to 499 seconds ends at 00:08:20, so the
    // whole batch stays within today and no two orders share a time.
    const QDateTime start(now.date(), QTime(0, 0, 1), Qt::LocalTime);
    for (int i = 0; i < 500; ++i) {
        const std::string id = "bulk-" + std::to_string(1000 + i);
        const char* status = i % 3 == 0 ? "pending" : "finished";
        // Together with the status this fills all three columns. Multiples of 3 are pending (167);
        // of the rest, even numbers have paid all 50 (166) and odd ones have paid 20 and owe 30
        // (167).
        const double paidAmount = i % 2 == 0 ? 50.0 : 20.0;
        batch.emplace_back(
            "orders/" + id,
            cloud::Map{{"id", id},
                       {"orderNumber", i + 1},
                       {"orgId", "org-demo"},
                       {"branchId", "suc-centro"},
                       {"status", status},
                       {"products",
                        cloud::List{cloud::Map{
                            {"id", "prod-hamburguesa"}, {"name", "Hamburguesa"}, {"price", 50.0}, {"quantity", 1}}}},
                       {"total", 50.0},
                       {"totalPaid", paidAmount},
                       {"change", 0.0},
                       {"source", "POS"},
                       {"timestamp", cloud::Timestamp::fromDateTime(start.addSecs(i))},
                       {"isTakeaway", i % 5 == 0},
                       {"isDriveThru", false},
                       {"changeRemaining", 0.0}});
    }
    cloud_.store->bulkSet(batch);
    openPage();
    // Counts the cards in all three columns, so a card that is lost or shown twice changes the
    // sum.
    auto shown = [&] {
        return page_->cardsOf(Column::inProgress).size() + page_->cardsOf(Column::toPay).size() +
               page_->cardsOf(Column::paid).size();
    };
    ASSERT_TRUE(testsupport::spinUntil([&] { return shown() == 500u; }, 30s));
    testsupport::spinFor(200ms);  // categories, inventory and organisation settle
    // The baseline is read after the pause because data arriving late could still rebuild cards
    // and be mistaken for the effect of the updates below.
    const int built = page_->cardsBuilt();

    // One order moves column; one changes in place.
    testsupport::await(cloud_.db->collection("orders").doc("bulk-1000").update(cloud::Map{{"status", "finished"}}));
    // bulk-1000 was pending but had already paid its 50, so finishing it sends it straight to the
    // paid column.
    ASSERT_TRUE(cardIn("bulk-1000", Column::paid));
    // Exactly one more card was built: the moved one. Its 499 neighbours must keep their widgets.
    EXPECT_EQ(page_->cardsBuilt(), built + 1);
    // bulk-1001 is finished and owes 30. A note changes neither status nor balance, so its card is
    // replaced within the column to pay.
    testsupport::await(cloud_.db->collection("orders").doc("bulk-1001").update(cloud::Map{{"notes", "sin cebolla"}}));
    ASSERT_TRUE(testsupport::spinUntil(
        [&] { return card("bulk-1001") && card("bulk-1001")->findChild<QLabel*>("orderNotes"); }, 10s));
    // The count is measured from the same baseline, so 2 means one build for the move and one for
    // the note.
    EXPECT_EQ(page_->cardsBuilt(), built + 2);
    EXPECT_EQ(shown(), 500u);
}

TEST_F(OrdersPageTest, Screens) {
    // The orders are chosen for varied pictures: a table with a long note, a takeaway, a named
    // customer who still owes, and two paid orders.
    const std::string a = placePending(114, "Mesa 4");
    const std::string b = placePending(89, {}, true);
    const std::string c = placePending(139, "Carro rojo");
    const std::string d = placePaid(200);
    const std::string e = placePaid(300);
    finish(c);
    finish(d);
    finish(e);
    testsupport::await(
        cloud_.db->collection("orders").doc(a).update(cloud::Map{{"notes", "Sin cebolla, extra salsa"}}));
    openPage();
    ASSERT_TRUE(cardIn(a, Column::inProgress));
    ASSERT_TRUE(cardIn(c, Column::toPay));
    ASSERT_TRUE(cardIn(e, Column::paid));
    // Gives layout and painting time to settle before the picture; the same holds for the pauses
    // after each resize.
    testsupport::spinFor(300ms);
    testsupport::saveScreen(&host_, "orders_pos_page_1280x720");
    host_.resize(1920, 1080);
    testsupport::spinFor(300ms);
    testsupport::saveScreen(&host_, "orders_pos_page_1920x1080");
    // The cards with their actions and lines fit at every size.
    for (const QSize size : testsupport::kScreenSizes) {
        host_.resize(size);
        testsupport::spinFor(100ms);
        testsupport::saveScreen(&host_, testsupport::screenName("orders_pos_page_with_orders", size));
        EXPECT_LE(page_->width(), size.width()) << "the page is wider than the window";
        // Both helpers answer with a text naming what does not fit, so an empty string means
        // success and a failure tells which widget to look at.
        EXPECT_EQ(testsupport::windowOverflow(&host_, size), "");
        const std::string cut = testsupport::clippedWidgets(page_);
        EXPECT_EQ(cut, "") << size.width();
    }
    EXPECT_FALSE(b.empty());
}

// A finish the store refuses (the order went meanwhile, while the change was counted) is told in Spanish;
// the columns and the other orders stay, and no raw failure text takes the view's place.
TEST_F(OrdersPageTest, ARefusedFinishIsToldAndTheColumnsStay) {
    const std::string kept = placePending(60);
    const std::string gone = placePending(75);
    // Change still owed to the customer is what makes the finish button open the counting dialog,
    // and that dialog gives the test time to remove the order.
    testsupport::await(cloud_.db->collection("orders").doc(gone).update(cloud::Map{{"changeRemaining", 5.0}}));
    openPage();
    ASSERT_TRUE(cardIn(gone, Column::inProgress));
    // The click must wait until the view's own order carries the 5 pesos; otherwise the finish
    // could start without the dialog.
    ASSERT_TRUE(testsupport::spinUntil([&] { return card_(gone).changeRemaining == 5.0; }, 10s));
    // The number is taken while the order is still in the view; after the removal there is nothing
    // left to read it from, yet the notice must name it.
    const std::string number = ordersview::orderNumberText(card_(gone));
    button(card(gone), "finishOrderButton")->click();
    QDialog* back = openDialogNamed("ChangeBreakdownDialog");
    ASSERT_NE(back, nullptr);
    // Another terminal removes the order while the change is counted.
    testsupport::await(cloud_.db->collection("orders").doc(gone).remove());
    // Makes sure the view has already dropped the order before the dialog is confirmed, so the
    // finish meets a missing order for certain.
    ASSERT_TRUE(cardIn(gone, std::nullopt));
    // One press on the 5 counter matches the 5.0 of change still owed.
    back->findChild<QPushButton*>("CountPlus_5")->click();
    back->findChild<QPushButton*>("ConfirmButton")->click();
    ASSERT_TRUE(snackShows(QString::fromStdString("No se pudo finalizar la orden " + number +
                                                  ". Revisa la conexión e inténtalo de nuevo.")));
    // The failure must stay a notice: the error panel remains hidden, the other order keeps its
    // card and the orders state is still the loaded one.
    EXPECT_FALSE(page_->findChild<QWidget*>("ordersError")->isVisible());
    EXPECT_TRUE(cardIn(kept, Column::inProgress));
    EXPECT_TRUE(orders().is<OrdersLoaded>());
    testsupport::saveScreen(&host_, "orders_pos_page_refused_finish_1280x720");
}
