// The cancel dialog: the reasons, what each says it will do, and the payload it returns.
#include "features/pos/presentation/dialogs/cancel_order_dialog.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "viewkit/dialog.h"

#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

using cloud::Map;
using cloud::Value;

namespace {

// These four texts pair up with the four combinations of the two flags, money back and stock back,
// so each row of the table below can state its flags and the sentence that belongs to them.
const std::string kRefundAndStock = "Esta acción devolverá los artículos al inventario y reembolsará el dinero.";
const std::string kRefundOnly =
    "Esta acción reembolsará el dinero. Los artículos no volverán al inventario porque se registran como merma.";
const std::string kStockOnly = "Esta acción devolverá los artículos al inventario. No se realizará ningún reembolso.";
const std::string kNeither = "Esta acción cancelará la orden sin modificar caja ni inventario.";

}  // namespace

TEST(SaleCancellation, ReasonsSayWhatThePayloadAsks) {
    using R = SaleCancellationReason;
    // One row holds the inputs (reason and amount paid) and what must come out of both functions:
    // the two payload flags and the sentence for the cashier.
    struct Case {
        R reason;
        double totalPaid;
        bool cash, stock;
        std::string text;
    };
    // In these rows the amount counts only as paid or not paid: a normal return asks for the money
    // back at 150 and at 50, but not at 0. The reason can overrule it: an order not picked up
    // gives no refund even with 150 paid. Stock stays out only for the damaged product, whatever
    // was paid.
    const std::vector<Case> cases{
        {R::normalReturn, 150, true, true, kRefundAndStock}, {R::normalReturn, 50, true, true, kRefundAndStock},
        {R::captureError, 150, true, true, kRefundAndStock}, {R::damagedProduct, 150, true, false, kRefundOnly},
        {R::damagedProduct, 0, false, false, kNeither},      {R::normalReturn, 0, false, true, kStockOnly},
        {R::notPickedUp, 150, false, true, kStockOnly},      {R::paymentNotCompleted, 0, false, true, kStockOnly},
    };
    for (const Case& c : cases) {
        // The payload and the sentence come from two separate calls with the same reason and
        // amount. Checking both on every row keeps what the cashier reads in step with what the
        // request asks for; a rule changed in one function alone fails here.
        const Map p = buildSaleCancellationPayload("EMP-1", "Ana Demo", "caja-1", c.reason, "ord-1", c.totalPaid);
        EXPECT_EQ(p.get("reverseCash"), Value(c.cash)) << label(c.reason) << " " << c.totalPaid;
        EXPECT_EQ(p.get("reverseStock"), Value(c.stock)) << label(c.reason);
        EXPECT_EQ(cancellationExplanation(c.reason, c.totalPaid), c.text) << label(c.reason) << " " << c.totalPaid;
    }
}

TEST(SaleCancellation, PayloadKeysInOrder) {
    const Map p = buildSaleCancellationPayload("EMP-1", "Ana Demo", "caja-1",
                                               SaleCancellationReason::paymentNotCompleted, "ord-1", 80);
    // The whole key list is compared, so an added, a missing or a moved key fails. The expected
    // order is not alphabetical.
    EXPECT_EQ(p.keys(), (std::vector<std::string>{"action", "saleId", "cancelReason", "reverseCash", "reverseStock",
                                                  "currentRegisterId", "cancelledBy"}));
    EXPECT_EQ(p.get("action"), Value("cancel"));
    EXPECT_EQ(p.get("saleId"), Value("ord-1"));
    // The reason travels as its Spanish wording, not as the name of the enum value, so a change to
    // the wording also changes the payload.
    EXPECT_EQ(p.get("cancelReason"), Value("No completó pago"));
    EXPECT_EQ(p.get("currentRegisterId"), Value("caja-1"));
    // The first two arguments, the employee's id and name, end up in a nested map, while the
    // register id stays at the top level.
    EXPECT_EQ(p.get("cancelledBy").asMap().keys(), (std::vector<std::string>{"id", "name"}));
    EXPECT_EQ(p.get("cancelledBy")["id"], Value("EMP-1"));
    EXPECT_EQ(p.get("cancelledBy")["name"], Value("Ana Demo"));
}

TEST(CancelOrderDialogView, ChooseUnchooseConfirm) {
    QWidget host;
    host.resize(1280, 720);
    host.show();
    auto* dialog = new CancelOrderDialog("ord-1", "finished", 150, "caja-1", "EMP-1", "Ana Demo", &host);
    // The outer optional says whether showDialog has finished, the inner one whether it brought a
    // request. Both are needed to tell a dialog still open from one closed without a cancellation.
    std::optional<std::optional<SaleCancellationRequest>> result;
    // The coroutine takes what it uses as parameters and captures nothing: captures live in the
    // lambda object, not in the coroutine's frame. The result is held by reference, so it is
    // declared first and must outlive the run.
    auto run = [](CancelOrderDialog* d,
                  std::optional<std::optional<SaleCancellationRequest>>& out) -> QCoro::Task<void> {
        out = co_await viewkit::showDialog<SaleCancellationRequest>(d);
    };
    // The call comes back at the co_await, while the dialog is still open, so the rest of the test
    // can click through it and read the result later.
    auto task = run(dialog, result);
    ASSERT_TRUE(testsupport::spinUntil([&] { return dialog->isVisible(); }));

    auto* confirm = dialog->findChild<QPushButton*>("confirmCancelButton");
    auto* box = dialog->findChild<QFrame*>("cancelExplanationBox");
    auto* text = dialog->findChild<QLabel*>("cancelExplanation");
    ASSERT_TRUE(confirm && box && text);
    EXPECT_EQ(dialog->findChild<QLabel*>("cancelCurrentStatus")->text(), "Estado actual: finished");
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(box->isVisible());
    testsupport::saveScreen(dialog, "cancel_order_dialog_empty");

    // Chips are found by the index in their object name. In this test 3 is the capture error and 4
    // the damaged product.
    auto chip = [&](int i) { return dialog->findChild<QPushButton*>(QStringLiteral("cancelReasonChip_%1").arg(i)); };
    EXPECT_EQ(chip(4)->text(), "Producto dañado (Merma)");
    chip(3)->click();  // "Error de captura"
    EXPECT_TRUE(confirm->isEnabled());
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(text->text().toStdString(), kRefundAndStock);
    EXPECT_TRUE(box->property("refund").toBool());
    chip(3)->click();  // again: nothing chosen
    EXPECT_FALSE(confirm->isEnabled());
    EXPECT_FALSE(box->isVisible());

    chip(4)->click();
    EXPECT_EQ(text->text().toStdString(), kRefundOnly);
    EXPECT_TRUE(chip(4)->isChecked());
    EXPECT_FALSE(chip(3)->isChecked());
    // Lets pending layout and paint events run before the picture is taken.
    testsupport::spinFor(std::chrono::milliseconds(50));
    testsupport::saveScreen(dialog, "cancel_order_dialog_damaged");
    confirm->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
    // The inner optional must hold a request before the double dereference below.
    ASSERT_TRUE(result->has_value());
    EXPECT_EQ((**result).toJson().get("cancelReason"), Value("Producto dañado (Merma)"));
    // With 150 paid and a damaged product, the dialog must return the same flags as that row of
    // the table above: refund yes, stock no.
    EXPECT_EQ((**result).toJson().get("reverseCash"), Value(true));
    EXPECT_EQ((**result).toJson().get("reverseStock"), Value(false));
}

TEST(CancelOrderDialogView, AbortReturnsNothing) {
    QWidget host;
    host.show();
    // Nothing was paid on this order, so the explanation box must not be marked as a refund once a
    // reason is chosen.
    auto* dialog = new CancelOrderDialog("ord-1", "pending", 0, "caja-1", "EMP-1", "Ana", &host);
    std::optional<std::optional<SaleCancellationRequest>> result;
    auto run = [](CancelOrderDialog* d,
                  std::optional<std::optional<SaleCancellationRequest>>& out) -> QCoro::Task<void> {
        out = co_await viewkit::showDialog<SaleCancellationRequest>(d);
    };
    auto task = run(dialog, result);
    ASSERT_TRUE(testsupport::spinUntil([&] { return dialog->isVisible(); }));
    dialog->findChild<QPushButton*>("cancelReasonChip_2")->click();
    EXPECT_FALSE(dialog->findChild<QFrame*>("cancelExplanationBox")->property("refund").toBool());
    dialog->findChild<QPushButton*>("abortCancelButton")->click();
    ASSERT_TRUE(testsupport::spinUntil([&] { return result.has_value(); }));
    // A reason was chosen before aborting, and still no request comes back: the outer optional is
    // filled, the inner one is empty.
    EXPECT_FALSE(result->has_value());
}
