// The light payment modal and the two cash count dialogs, driven through their real widgets offscreen.

#include "components/pos_numpad_widget.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "organization_scope.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "viewkit/dialog.h"
#include "viewkit/scope.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Where `collect` leaves a dialog's result. `done` is kept apart from `value` because a cancelled
// dialog finishes with an empty value: by `value` alone, a test could not tell a cancelled dialog
// from one still open.
template <typename T>
struct Awaited {
    bool done = false;
    std::optional<T> value;
};

// Runs a dialog's task in the background of a test. A QCoro task starts at once, so the dialog is
// opening when this returns, and the test goes on to click in it. `out` is held by reference and
// must live until the dialog closes. The value is stored before `done` is set, so a test that
// waits for `done` can read it.
template <typename T>
QCoro::Task<void> collect(QCoro::Task<std::optional<T>> task, Awaited<T>& out) {
    out.value = co_await std::move(task);
    out.done = true;
}

// The tests share one course: start a dialog through `collect`, fetch its widget with
// `openDialog`, work its children by object name, then spin the event loop until `done` and look
// at the value. An empty value means that the cashier gave up.
class PaymentDialogs : public ::testing::Test {
protected:
    void SetUp() override {
        window_.setObjectName("SalesWindow");
        window_.resize(1280, 720);
        window_.setStyleSheet("#SalesWindow { background: #ECEFF1; }");
        window_.show();
    }
    // A failed ASSERT leaves a test early, with its dialog possibly still open. `openDialog` takes
    // the last open dialog whatever test opened it, so leftovers are closed here and the loop is
    // spun for their closing to be handled.
    void TearDown() override {
        for (QDialog* d : viewkit::openDialogs()) d->reject();
        testsupport::spinFor(std::chrono::milliseconds(20));
    }

    // Waits for some dialog to be open and answers the last one in the list. The cast gives null
    // when that dialog is of another type, so callers assert the pointer before they use it.
    template <typename D>
    D* openDialog() {
        EXPECT_TRUE(testsupport::spinUntil([] { return !viewkit::openDialogs().isEmpty(); }));
        auto dialogs = viewkit::openDialogs();
        return dialogs.isEmpty() ? nullptr : dynamic_cast<D*>(dialogs.back());
    }
    // The search goes through the whole tree below `d`, not only its direct children. A missing
    // name is reported with the name itself, since the failure alone would not tell which widget
    // was meant.
    template <typename W = QWidget>
    static W* child(QWidget* d, const QString& name) {
        auto* w = d->findChild<W*>(name);
        EXPECT_NE(w, nullptr) << name.toStdString();
        return w;
    }
    static QString textOf(QWidget* d, const QString& name) { return child<QLabel>(d, name)->text(); }
    // Qt ignores click() on a disabled button, so a test would go on as if it had been pressed.
    // The assertion reports that here; it leaves only this helper, not the calling test.
    static void click(QWidget* d, const QString& name) {
        auto* b = child<QPushButton>(d, name);
        ASSERT_TRUE(b->isEnabled()) << name.toStdString();
        b->click();
    }
    // The point lies 3 pixels from the dialog's corner, within the 24 that the light modal's card
    // keeps from the edges, so the tap lands beside the card. The spin gives a close the chance to
    // happen before a test checks that none did.
    static void tapBarrier(QDialog* d) {
        QTest::mouseClick(d, Qt::LeftButton, {}, QPoint(3, 3));
        testsupport::spinFor(std::chrono::milliseconds(20));
    }
    // Keys are named by their digit, or "Action" and "Dot". The pad is asked for again on each
    // call, so tests need not keep a key's pointer across a change of method.
    static QPushButton* padKey(LightPaymentModal* m, const QString& name) {
        auto* b = m->pad()->findChild<QPushButton*>("NumpadKey_" + name);
        EXPECT_NE(b, nullptr) << name.toStdString();
        return b;
    }
    // Each character is taken as a key's whole name, which suits digits. "Action" and "Dot" have
    // to be pressed through `padKey`.
    static void pressKeys(LightPaymentModal* m, const QString& keys) {
        for (QChar c : keys) padKey(m, QString(c))->click();
    }

    QWidget window_;
};

// ---- the light payment modal ------------------------------------------------------------------------

TEST_F(PaymentDialogs, LightCashExactAndQuickAmounts) {
    Awaited<LightPaymentResult> got;
    auto t = collect(showLightPaymentModal(&window_, 17.5, 149.99), got);
    auto* m = openDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    // Cash drops the centavos of 149.99, and the dollar line follows the reduced total: 149 / 17.5
    // is 8.51, where 149.99 would give 8.57.
    EXPECT_EQ(textOf(m, "TotalMxn"), "$149.00 MXN");
    EXPECT_EQ(textOf(m, "TotalUsd"), "≈ $8.51 USD");
    QStringList labels;
    for (int i = 0; i < 4; ++i) labels << child<QPushButton>(m, QString("QuickAmount_%1").arg(i))->text();
    // $100 is offered although it does not cover the total of 149. Only "Exacto" depends on the
    // total's exact value: it enters 149 further down.
    EXPECT_EQ(labels, (QStringList{"Exacto", "$100", "$200", "$500"}));
    EXPECT_TRUE(child<QPushButton>(m, "QuickAmountOther"));
    EXPECT_FALSE(child<QPushButton>(m, "ConfirmButton")->isEnabled());
    EXPECT_EQ(textOf(m, "ReceivedDisplay"), "0");
    EXPECT_EQ(textOf(m, "ReceivedLabel"), "MONTO RECIBIDO (MXN)");

    click(m, "QuickAmount_2");  // $200
    EXPECT_EQ(textOf(m, "ReceivedDisplay"), "200");
    EXPECT_EQ(textOf(m, "ChangeDisplay"), "$51.00");
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(m->isTwoColumn());
    EXPECT_TRUE(testsupport::saveScreen(m->grabWithOpener(), "light_payment_modal_cash_1280x720"));

    click(m, "QuickAmount_0");  // "Exacto"
    EXPECT_EQ(textOf(m, "ReceivedDisplay"), "149");
    EXPECT_EQ(textOf(m, "ChangeDisplay"), "$0.00");
    click(m, "ConfirmButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
    ASSERT_TRUE(got.value);
    EXPECT_EQ(got.value->method, LightPaymentMethod::cash);
    // The amount charged is the whole-peso 149, not the 149.99 that the modal was opened with.
    EXPECT_DOUBLE_EQ(got.value->amount, 149);
    EXPECT_DOUBLE_EQ(got.value->received, 149);
    EXPECT_DOUBLE_EQ(got.value->change, 0);
    EXPECT_EQ(got.value->paymentForm(), "01");
}

TEST_F(PaymentDialogs, LightCashInDollarsOnThePad) {
    Awaited<LightPaymentResult> got;
    auto t = collect(showLightPaymentModal(&window_, 17.25, 149), got);
    auto* m = openDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    EXPECT_EQ(padKey(m, "Action")->text(), "MXN");
    // The "1" is typed while the pad is on pesos and the "0" after the switch to dollars. The
    // switch converts nothing: the digits stay and the whole entry, 10, is read as dollars, worth
    // 10 x 17.25 = 172.50 pesos.
    pressKeys(m, "1");
    padKey(m, "Action")->click();  // read the digits as dollars from now on
    testsupport::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(padKey(m, "Action")->text(), "USD");
    pressKeys(m, "0");
    EXPECT_EQ(textOf(m, "ReceivedLabel"), "MONTO RECIBIDO (USD)");
    EXPECT_EQ(textOf(m, "ReceivedDisplay"), "10");
    EXPECT_TRUE(child<QLabel>(m, "ReceivedPesosLine")->isVisibleTo(m));
    EXPECT_EQ(textOf(m, "ReceivedPesosLine"), "≈ $172.50 MXN");
    EXPECT_EQ(textOf(m, "ChangeDisplay"), "$24.00");  // 23.50 rounded up to whole pesos

    // Another method and back keeps the amount and its currency.
    click(m, "MethodChip_card");
    EXPECT_EQ(textOf(m, "TotalMxn"), "$149.00 MXN");
    click(m, "MethodChip_cash");
    EXPECT_EQ(textOf(m, "ReceivedDisplay"), "10");
    EXPECT_EQ(textOf(m, "ReceivedLabel"), "MONTO RECIBIDO (USD)");
    testsupport::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(padKey(m, "Action")->text(), "USD");

    click(m, "ConfirmButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
    ASSERT_TRUE(got.value);
    // What was received keeps its centavos while the change is rounded up, so the two do not have
    // to differ by the amount: 172.50 - 24 is 148.50, not 149.
    EXPECT_DOUBLE_EQ(got.value->received, 172.5);
    EXPECT_DOUBLE_EQ(got.value->change, 24);
    EXPECT_DOUBLE_EQ(got.value->amount, 149);
    EXPECT_EQ(got.value->receivedDollars, 10.0);
}

TEST_F(PaymentDialogs, LightCardCreditAndTransferReference) {
    Awaited<LightPaymentResult> got;
    auto t = collect(showLightPaymentModal(&window_, 17.5, 149.99), got);
    auto* m = openDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    click(m, "MethodChip_card");
    // A card is charged the total with its centavos, 149.99, where cash showed 149.00 for the same
    // sale.
    EXPECT_EQ(textOf(m, "TotalMxn"), "$149.99 MXN");
    // The card's reference is optional, so the payment can be confirmed with nothing typed. A
    // transfer, further down, stays blocked until its reference has digits.
    EXPECT_TRUE(child<QPushButton>(m, "ConfirmButton")->isEnabled());
    EXPECT_EQ(textOf(m, "CardReferenceLabel"), "Voucher / Autorización (opcional)");
    EXPECT_EQ(textOf(m, "CardReferenceDisplay"), "—");
    EXPECT_EQ(padKey(m, "Action")->text(), "Acción");
    // The reference is made of digits alone, so the currency key and the point are off while it is
    // being typed.
    EXPECT_FALSE(padKey(m, "Action")->isEnabled());
    EXPECT_FALSE(padKey(m, "Dot")->isEnabled());
    click(m, "CardType_credit");
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(testsupport::saveScreen(m->grabWithOpener(), "light_payment_modal_card_1280x720"));

    click(m, "MethodChip_transfer");
    EXPECT_EQ(textOf(m, "TransferReferenceLabel"), "Referencia de transferencia");
    EXPECT_FALSE(child<QPushButton>(m, "ConfirmButton")->isEnabled());
    // The leading zeros must survive to the result: the reference is text, and reading it as a
    // number would leave 123.
    pressKeys(m, "00123");
    EXPECT_EQ(textOf(m, "TransferReferenceDisplay"), "00123");
    EXPECT_TRUE(child<QPushButton>(m, "ConfirmButton")->isEnabled());
    // The reference is shared: card shows it too; credit stays selected.
    click(m, "MethodChip_card");
    EXPECT_EQ(textOf(m, "CardReferenceDisplay"), "00123");
    click(m, "ConfirmButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
    ASSERT_TRUE(got.value);
    EXPECT_EQ(got.value->method, LightPaymentMethod::card);
    EXPECT_EQ(got.value->cardType, std::optional<std::string>("Crédito"));
    // The payment form follows the card type picked before the visit to the transfer method, so
    // this also shows that the choice of credit was kept.
    EXPECT_EQ(got.value->paymentForm(), "04");
    EXPECT_EQ(got.value->referenceNumber, std::optional<std::string>("00123"));
    EXPECT_DOUBLE_EQ(got.value->received, 149.99);
}

// Neither a tap beside the card nor Escape may end the payment. Cancel does end it, and then the
// task finishes without a value.
TEST_F(PaymentDialogs, LightModalClosesOnlyThroughItsButtons) {
    Awaited<LightPaymentResult> got;
    auto t = collect(showLightPaymentModal(&window_, 0, 100), got);
    auto* m = openDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    EXPECT_EQ(textOf(m, "TotalUsd"), "≈ $100.00 USD");  // a price of 0 counts as 1
    tapBarrier(m);
    QTest::keyClick(m, Qt::Key_Escape);
    testsupport::spinFor(std::chrono::milliseconds(20));
    // Checked after the spin, so that a close set off by the tap or by Escape would already have
    // been seen.
    EXPECT_FALSE(got.done);
    EXPECT_TRUE(m->isVisible());
    click(m, "CancelButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
    EXPECT_FALSE(got.value);
}

TEST_F(PaymentDialogs, LightModalPadBesideDetailsFrom760) {
    Awaited<LightPaymentResult> got;
    auto t = collect(showLightPaymentModal(&window_, 17.5, 100), got);
    auto* m = openDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    auto* content = child<QWidget>(m, "LightPaymentContent");
    // The card keeps 24 from the window's edges and has 24 of padding: content = window - 96.
    for (const auto& [width, two] : {std::pair{855, false}, std::pair{856, true}, std::pair{855, false}}) {
        m->resize(width, 720);
        testsupport::spinFor(std::chrono::milliseconds(30));
        EXPECT_EQ(content->width(), width - 96);
        EXPECT_EQ(m->isTwoColumn(), two) << width;
    }
    EXPECT_TRUE(testsupport::saveScreen(m->grab(), "light_payment_modal_one_column_855x720"));
    // Still usable after switching arrangements.
    click(m, "QuickAmount_0");
    EXPECT_EQ(textOf(m, "ReceivedDisplay"), "100");
    click(m, "CancelButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
}

// The window keeps its modal: shown again for another payment, it starts and looks as one built anew.
TEST_F(PaymentDialogs, LightModalShownAgainIsAsNew) {
    // The first payment changes every part: dollars on the cash pad, then a transfer and its reference.
    Awaited<LightPaymentResult> first;
    auto t = collect(showLightPaymentModal(&window_, 17.5, 100), first);
    // Kept after the modal closes, to be compared with the pointer that each later showing
    // returns.
    auto* kept = openDialog<LightPaymentModal>();
    ASSERT_TRUE(kept);
    pressKeys(kept, "1");
    padKey(kept, "Action")->click();
    click(kept, "MethodChip_transfer");
    pressKeys(kept, "77");
    click(kept, "ConfirmButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return first.done; }));
    ASSERT_TRUE(first.value);
    EXPECT_EQ(first.value->referenceNumber, std::optional<std::string>("77"));

    // Four quick amounts and "Otro" where there were three, then three again.
    for (double total : {149.99, 100.0}) {
        Awaited<LightPaymentResult> again;
        // The price differs from the first showing's 17.5 as well, so a dollar line left over from
        // that payment would show in the picture compared below.
        auto t2 = collect(showLightPaymentModal(&window_, 20, total), again);
        auto* m = openDialog<LightPaymentModal>();
        // The same object must come back. Otherwise the checks below would pass on a newly built
        // modal and say nothing about what a used one keeps.
        ASSERT_EQ(m, kept) << total;
        EXPECT_EQ(padKey(m, "Action")->text(), "MXN");
        EXPECT_EQ(textOf(m, "ReceivedDisplay"), "0");
        EXPECT_EQ(textOf(m, "TransferReferenceDisplay"), "—");
        EXPECT_FALSE(child<QPushButton>(m, "ConfirmButton")->isEnabled());
        testsupport::spinFor(std::chrono::milliseconds(30));
        // Taken before the modal is cancelled, then compared pixel by pixel with a modal built
        // directly for the same price and total. Any trace of the earlier payment that can be seen
        // makes the two pictures differ, even where no check names the widget.
        const QImage reused = m->grabWithOpener().toImage();
        click(m, "CancelButton");
        ASSERT_TRUE(testsupport::spinUntil([&] { return again.done; }));
        EXPECT_FALSE(again.value);

        Awaited<LightPaymentResult> fresh;
        auto* built = new LightPaymentModal(&window_, 20, total);
        auto t3 = collect(viewkit::showDialog<LightPaymentResult>(built), fresh);
        testsupport::spinFor(std::chrono::milliseconds(30));
        EXPECT_TRUE(reused == built->grabWithOpener().toImage()) << total;
        built->reject();
        ASSERT_TRUE(testsupport::spinUntil([&] { return fresh.done; }));
    }
}

// ---- the count dialogs ------------------------------------------------------------------------------

// While the organisation has not loaded its dollar price, no dialog takes dollars at a made-up one: the
// count's dollar row and the light payment's USD key are off, and each says why.
TEST_F(PaymentDialogs, NoDollarsWhileTheOrganisationHasNotLoaded) {
    // Unlike OrganizationScope, this scope never fetches: the cubit exists but holds no
    // organisation. That differs from having no organisation scope at all, where the count dialog
    // falls back to $20.00.
    viewkit::Scope scope;
    scope.put<OrganizationRepo>(std::make_unique<FixedOrganizationRepo>(17.5));
    scope.provide<OrganizationCubit>(
        [](viewkit::Scope& s) { return std::make_unique<OrganizationCubit>(s.get<OrganizationRepo>()); });
    scope.attachTo(&window_);
    (void)scope.get<OrganizationCubit>();  // made, never loaded

    {
        Awaited<CashBreakdown> got;
        auto t = collect(showCashBreakdownDialog(&window_, 149), got);
        auto* d = openDialog<CashCountDialog>();
        ASSERT_TRUE(d);
        EXPECT_FALSE(child<QPushButton>(d, "CountPlus_dollar1")->isEnabled());
        EXPECT_FALSE(child<QLineEdit>(d, "CountField_dollar1")->isEnabled());
        // isHidden() tells whether the label itself was hidden. isVisible() would be false here
        // too while another tab is in front, even with the notice switched on.
        EXPECT_FALSE(child<QLabel>(d, "DollarUnavailable")->isHidden());  // on the "Dólares" tab
        EXPECT_EQ(textOf(d, "DollarUnavailable"), kNoDollarPrice);
        d->reject();
        ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
    }
    Awaited<LightPaymentResult> got;
    // The modal is handed a price of 17.25 and still must refuse dollars, because the organisation
    // has not loaded.
    auto t = collect(showLightPaymentModal(&window_, 17.25, 149), got);
    auto* m = openDialog<LightPaymentModal>();
    ASSERT_TRUE(m);
    padKey(m, "Action")->click();  // stays on pesos
    testsupport::spinFor(std::chrono::milliseconds(20));
    EXPECT_EQ(padKey(m, "Action")->text(), "MXN");
    // The reason is added to the label of the received amount, so a cashier who presses the key
    // sees why the pad stayed on pesos.
    EXPECT_EQ(textOf(m, "ReceivedLabel"), QStringLiteral("MONTO RECIBIDO (MXN) · ") + kNoDollarPrice);

    // Once it loads, dollars are taken again.
    testsupport::await(scope.get<OrganizationCubit>().fetchMyOrganization("org-1"));
    // The light modal is still open at this point and has to go before the next dialog is opened.
    // Its task is not waited for here but together with the last one, at the end of the test.
    m->reject();
    Awaited<CashBreakdown> again;
    auto t2 = collect(showCashBreakdownDialog(&window_, 149), again);
    auto* d = openDialog<CashCountDialog>();
    ASSERT_TRUE(d);
    EXPECT_TRUE(child<QPushButton>(d, "CountPlus_dollar1")->isEnabled());
    EXPECT_TRUE(child<QLabel>(d, "DollarUnavailable")->isHidden());
    d->reject();
    ASSERT_TRUE(testsupport::spinUntil([&] { return again.done && got.done; }));
}

TEST_F(PaymentDialogs, CashReceivedWithPesosAndDollars) {
    OrganizationScope org(&window_, 17.5);
    Awaited<CashBreakdown> got;
    auto t = collect(showCashBreakdownDialog(&window_, 149), got);
    auto* d = openDialog<CashCountDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(textOf(d, "DollarPriceLine"), "Precio del dólar: $17.50");
    EXPECT_EQ(textOf(d, "UsdLine"), "≈ $8.51 USD");
    EXPECT_FALSE(child<QPushButton>(d, "ConfirmButton")->isEnabled());

    // Eight dollars at 17.50 are 140, which leaves 9 of the 149 missing. The ninth makes 157.50,
    // credited as 158, so the 9 pesos missing turn into 9 pesos of change.
    for (int i = 0; i < 8; ++i) click(d, "CountPlus_dollar1");
    EXPECT_EQ(textOf(d, "DifferenceLine"), "Faltan: $9.00");
    EXPECT_FALSE(child<QPushButton>(d, "ConfirmButton")->isEnabled());
    click(d, "CountPlus_dollar1");
    EXPECT_EQ(textOf(d, "EnteredTotal"), "$158.00");  // 9 dollars at 17.50, 157.50 rounded up
    EXPECT_EQ(textOf(d, "DollarsLine"), "$9 ($158.00)");
    EXPECT_EQ(textOf(d, "DifferenceLine"), "Cambio: $9.00");
    EXPECT_TRUE(child<QPushButton>(d, "ConfirmButton")->isEnabled());

    // Typed counts: a negative one is ignored, a cleared field counts 0.
    auto* field = child<QLineEdit>(d, "CountField_100");
    field->setFocus();
    QTest::keyClicks(field, "12");
    EXPECT_EQ(d->count().count("100"), 12);
    QGuiApplication::clipboard()->setText("-3");  // pasted at once: a negative count is ignored
    field->selectAll();
    field->paste();
    EXPECT_EQ(d->count().count("100"), 12);
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(d->count().count("100"), 0);
    QTest::keyClicks(field, "1");
    // Nine dollars become eight. With the single 100 typed above, the count mixes a typed row and
    // a clicked one.
    click(d, "CountMinus_dollar1");
    EXPECT_EQ(textOf(d, "PesosLine"), "$100.00");
    EXPECT_EQ(textOf(d, "EnteredTotal"), "$240.00");  // 100 + 8 x 17.50 (140, whole)
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(testsupport::saveScreen(d->grabWithOpener(), "cash_breakdown_dialog_1280x720"));

    click(d, "ConfirmButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
    ASSERT_TRUE(got.value);
    // The whole breakdown is compared, so the 12 bills typed and then cleared must have left
    // nothing behind.
    CashBreakdown want;
    want.bill100 = 1;
    want.dollar1 = 8;
    EXPECT_EQ(*got.value, want);
}

// The dollar part is credited rounded up to whole pesos: two dollars at 17.30 count 35, so 100 pesos and two
// dollars paying 120 leave 15 back; an amount with centavos leaves its change rounded up.
TEST_F(PaymentDialogs, DollarsCountRoundedUpToWholePesos) {
    // 17.3 makes the order of rounding visible: two dollars are 34.60, rounded once to 35.
    // Rounding each dollar to 18 first would credit 36.
    OrganizationScope org(&window_, 17.3);
    Awaited<CashBreakdown> got;
    auto t = collect(showCashBreakdownDialog(&window_, 120), got);
    auto* d = openDialog<CashCountDialog>();
    ASSERT_TRUE(d);
    click(d, "CountPlus_100");
    click(d, "CountPlus_dollar1");
    click(d, "CountPlus_dollar1");
    EXPECT_EQ(textOf(d, "DollarsLine"), "$2 ($35.00)");
    EXPECT_EQ(textOf(d, "EnteredTotal"), "$135.00");
    EXPECT_EQ(textOf(d, "DifferenceLine"), "Cambio: $15.00");
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(testsupport::saveScreen(d->grabWithOpener(), "cash_breakdown_dialog_dollars_rounded_up_1280x720"));
    click(d, "ConfirmButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
    ASSERT_TRUE(got.value);

    Awaited<CashBreakdown> centavos;
    // Here the centavos are in the amount and not in the dollars: 150 - 149.50 leaves 0.50, which
    // the dialog gives back as a whole peso.
    auto t2 = collect(showCashBreakdownDialog(&window_, 149.5), centavos);
    auto* e = openDialog<CashCountDialog>();
    ASSERT_TRUE(e);
    click(e, "CountPlus_100");
    click(e, "CountPlus_50");
    EXPECT_EQ(textOf(e, "DifferenceLine"), "Cambio: $1.00");  // 0.50 rounded up
    click(e, "CancelButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return centavos.done; }));
}

TEST_F(PaymentDialogs, CashReceivedGivesUpOnCancelOrBarrierAndStartsFromZero) {
    // The first pass gives up with Cancel, the second with a tap on the barrier. The second also
    // shows that the count of the first is not carried over, as it must open at zero again.
    for (int way = 0; way < 2; ++way) {
        Awaited<CashBreakdown> got;
        auto t = collect(showCashBreakdownDialog(&window_, 149), got);
        auto* d = openDialog<CashCountDialog>();
        ASSERT_TRUE(d);
        EXPECT_EQ(d->count().enteredCents(20), 0);                            // nothing pre-filled
        EXPECT_EQ(textOf(d, "DollarPriceLine"), "Precio del dólar: $20.00");  // no organisation
        // 500 covers the 149, so giving up has to discard even a count that could have been
        // confirmed.
        click(d, "CountPlus_500");
        if (way == 0)
            click(d, "CancelButton");
        else
            tapBarrier(d);
        ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
        EXPECT_FALSE(got.value);
    }
}

TEST_F(PaymentDialogs, ChangeMustBeCountedExactly) {
    OrganizationScope org(&window_, 17);
    Awaited<CashBreakdown> got;
    auto t = collect(showChangeBreakdownDialog(&window_, 51), got);
    auto* d = openDialog<CashCountDialog>();
    ASSERT_TRUE(d);
    EXPECT_EQ(textOf(d, "ChangeToGive"), "$51.00");
    EXPECT_EQ(child<QPushButton>(d, "CloseButton")->toolTip(), "Cancelar devolución de cambio");
    // 50 is 1 short of the 51 and 52 is 1 over, and both keep the confirmation off. The dialog for
    // cash received differs: there a surplus is accepted and shown as change.
    click(d, "CountPlus_50");
    EXPECT_EQ(textOf(d, "StatusLine"), "Faltan $1.00");
    click(d, "CountPlus_1");
    click(d, "CountPlus_1");
    EXPECT_EQ(textOf(d, "StatusLine"), "Sobra $1.00");
    EXPECT_FALSE(child<QPushButton>(d, "ConfirmButton")->isEnabled());
    click(d, "CountMinus_1");
    EXPECT_EQ(textOf(d, "StatusLine"), "Listo para entregar $0.00");
    EXPECT_TRUE(child<QPushButton>(d, "ConfirmButton")->isEnabled());
    tapBarrier(d);  // a tap outside does nothing here
    EXPECT_FALSE(got.done);
    testsupport::spinFor(std::chrono::milliseconds(30));
    EXPECT_TRUE(testsupport::saveScreen(d->grabWithOpener(), "change_breakdown_dialog_1280x720"));

    // Three dollars at 17 count exactly 51 too.
    click(d, "CountMinus_50");
    click(d, "CountMinus_1");
    // The peso rows are back at zero, so the 51 comes from the dollars alone: 3 x 17.
    for (int i = 0; i < 3; ++i) click(d, "CountPlus_dollar1");
    EXPECT_EQ(textOf(d, "EnteredTotal"), "$51.00");
    click(d, "ConfirmButton");
    ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
    ASSERT_TRUE(got.value);
    EXPECT_EQ(got.value->dollar1, 3);
    EXPECT_EQ(got.value->bill50, 0);
}

TEST_F(PaymentDialogs, ChangeOfZeroAndTheCloseButton) {
    {
        Awaited<CashBreakdown> got;
        auto t = collect(showChangeBreakdownDialog(&window_, 0), got);
        auto* d = openDialog<CashCountDialog>();
        ASSERT_TRUE(d);
        EXPECT_EQ(textOf(d, "StatusLine"), "Listo para entregar $0.00");
        // Nothing has to be counted for a change of zero, so it can be confirmed at once. The
        // result is an empty breakdown and not a missing value, which would mean that the cashier
        // gave up.
        click(d, "ConfirmButton");
        ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
        ASSERT_TRUE(got.value);
        EXPECT_EQ(*got.value, CashBreakdown{});
    }
    {
        // A change with centavos is never asked for (the change is rounded up to whole pesos); given one, no
        // count makes it, as the dialog's rule says: it can only be closed with nothing.
        Awaited<CashBreakdown> got;
        auto t = collect(showChangeBreakdownDialog(&window_, 0.5), got);
        auto* d = openDialog<CashCountDialog>();
        ASSERT_TRUE(d);
        EXPECT_EQ(textOf(d, "StatusLine"), "Faltan $0.50");
        EXPECT_FALSE(child<QPushButton>(d, "ConfirmButton")->isEnabled());
        // One peso jumps from 0.50 short to 0.50 over. The smallest step passes the amount without
        // meeting it, so the confirmation stays off on both sides.
        click(d, "CountPlus_1");
        EXPECT_EQ(textOf(d, "StatusLine"), "Sobra $0.50");
        EXPECT_FALSE(child<QPushButton>(d, "ConfirmButton")->isEnabled());
        click(d, "CloseButton");
        ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
        EXPECT_FALSE(got.value);
    }
    {
        Awaited<CashBreakdown> got;
        auto t = collect(showChangeBreakdownDialog(&window_, 51.5), got);
        auto* d = openDialog<CashCountDialog>();
        ASSERT_TRUE(d);
        // Escape must leave the change dialog open. The loop is spun before `done` is checked, so
        // that a close would have had time to arrive, and only then does the close button end it
        // without a value.
        QTest::keyClick(d, Qt::Key_Escape);
        testsupport::spinFor(std::chrono::milliseconds(20));
        EXPECT_FALSE(got.done);
        click(d, "CloseButton");
        ASSERT_TRUE(testsupport::spinUntil([&] { return got.done; }));
        EXPECT_FALSE(got.value);
    }
}

}  // namespace
