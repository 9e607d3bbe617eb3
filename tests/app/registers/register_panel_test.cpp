// The register panel, the cash count and the transfers to a hub, driven offscreen on the real local cloud:
// the store, the auth provider and the register function behind its HTTP server.
#include "features/cajas/presentation/dialogs/transfer_dialog.h"
#include "features/cajas/presentation/pages/cash_close_widget.h"
#include "features/cajas/presentation/pages/register_details_widget.h"
#include "support/app_style.h"
#include "support/clipping.h"
#include "support/dialogs.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "support/test_cloud.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testcloud::Json;

namespace {

// Drives the register screens as a cashier or supervisor would, against a seeded local cloud, and
// checks both the widgets and the documents left in the store. Tests prepare registers through the
// server function or by writing to the store, sign in the user, push a panel on the navigator and
// press its buttons. The panel follows the store live, so outcomes are awaited by spinning the
// event loop, and messages are collected in snacks_ as they appear. The cloud outlives the window,
// and the window must be shown because the lookups accept visible widgets only. Sign in before
// opening a panel for that user.
class RegisterPanel : public ::testing::Test {
protected:
    // A plain widget is the navigator's home, so panels are pushed above it and pop() has
    // something to return to.
    void SetUp() override {
        cloud_.seed();
        cloud_.signIn(cloud_.cashier);
        window_ = std::make_unique<QWidget>();
        auto* l = new QVBoxLayout(window_.get());
        l->setContentsMargins(0, 0, 0, 0);
        nav_ = new viewkit::Navigator(window_.get());
        nav_->setHome(new QWidget);
        l->addWidget(nav_);
        window_->resize(1280, 720);
        window_->show();
        auto* host = viewkit::SnackBarHost::of(window_.get());
        // Messages are noted when they appear, since a bar may be gone by the time a test looks.
        // The host is also the context object, so the connection ends with it.
        QObject::connect(host, &viewkit::SnackBarHost::shown, host, [this](QFrame* bar) {
            if (auto* label = bar->findChild<QLabel*>("SnackBarMessage")) snacks_.push_back(label->text());
        });
    }
    void TearDown() override {
        // A test that stops at a failed assertion can leave a dialog open; it is rejected before
        // the window beneath it goes.
        for (auto* d : viewkit::openDialogs()) d->reject();
        window_.reset();
    }

    RegisterDetailsConfig configFor(const std::string& registerId, const testcloud::Cashier& who) {
        RegisterDetailsConfig c;
        c.registerId = registerId;
        c.orgId = "org-demo";
        c.branchId = "suc-centro";
        c.employeeId = who.employeeId;
        // Pesos per dollar. The cash count relies on it: one dollar adds 17.50 to the total.
        c.exchangeRate = 17.5;
        c.latitude = 25.67;
        c.longitude = -100.3;
        return c;
    }
    RegisterDetailsWidget* openPanel(const std::string& registerId, const testcloud::Cashier& who) {
        auto* panel = new RegisterDetailsWidget(configFor(registerId, who));
        nav_->push(panel);
        // Expects instead of asserting, because gtest's fatal assertions cannot be used in a
        // function that returns a value. When the wait fails, the test goes on with a panel that
        // has no figures.
        EXPECT_TRUE(testsupport::spinUntil([&] { return panel->figuresShown(); }, 10s));
        return panel;
    }

    template <typename T = QWidget>
    T* find(QWidget* in, const char* name) {
        for (auto* w : in->findChildren<T*>(name))
            if (w->isVisible()) return w;
        ADD_FAILURE() << "no visible " << name;
        return nullptr;
    }
    // The same search without recording a failure, for polling, where not finding the widget yet
    // is normal.
    QWidget* visible(QWidget* in, const char* name) {
        for (auto* w : in->findChildren<QWidget*>(name))
            if (w->isVisible()) return w;
        return nullptr;
    }
    QString text(QWidget* in, const char* name) {
        auto* l = find<QLabel>(in, name);
        return l ? l->text() : QString();
    }
    bool sawSnack(const QString& s) { return std::find(snacks_.begin(), snacks_.end(), s) != snacks_.end(); }
    // Looks through the whole history, so a text already shown earlier in the test satisfies it
    // immediately. Wait for a different message at each step.
    bool waitSnack(const QString& s) {
        return testsupport::spinUntil([&] { return sawSnack(s); }, 25s);
    }

    // The token belongs to the given user, whoever is signed in on the terminal. The fatal
    // assertion leaves this helper only; the calling test carries on.
    void post(const std::string& fn, const Json& body, const testcloud::Cashier& who) {
        const auto r = cloud_.post(fn, body, cloud_.tokenOf(who));
        ASSERT_EQ(r.status, 200) << fn << " " << r.json.dump();
    }
    void openViaFunction(const std::string& registerId, double base, const testcloud::Cashier& who) {
        post("updateRegisterOnCall",
             testcloud::registerOp("open", registerId, {{"baseCashMXN", base}, {"baseCashUSD", 0}}), who);
    }
    // Pays 178 with one 200 bill. The drawer's movement is the 178 of the sale and not the 200
    // handed over, so each call raises the theoretical cash by 17800 cents.
    void cashSale(const std::string& id) {
        post("createSaleHttp", testcloud::countedCashSale(id, 178.0, 200.0, testcloud::breakdown({{"bill200", 1}})),
             cloud_.cashier);
    }

    void grab(QWidget* w, const QString& name) {
        // The picture is of the whole window that holds the widget, whichever child is passed.
        testsupport::spinFor(80ms);  // pending layouts first
        w->window()->grab().save(testsupport::screensDir() + "/" + name + ".png");
    }

    testcloud::LocalCloud cloud_;
    std::unique_ptr<QWidget> window_;
    viewkit::Navigator* nav_ = nullptr;
    std::vector<QString> snacks_;
};

TEST_F(RegisterPanel, OpensWithTheOpeningCashAndFollowsTheSessionAndItsSales) {
    auto* panel = openPanel("caja-1", cloud_.cashier);
    EXPECT_EQ(panel->currentView(), "closed");
    EXPECT_EQ(text(panel, "RegisterStatusChip"), "🔒 Caja Cerrada");
    EXPECT_EQ(text(panel, "RegisterCashFigure"), "$0.00 MXN");
    EXPECT_EQ(text(panel, "RegisterDollarFigure"), "$0.00 USD");
    EXPECT_EQ(text(panel, "RegisterOpeningDisplay"), "$ 0.00");
    grab(panel, "register_details_widget_closed_1280x720");

    // A blank or bare-point entry is refused before anything is posted.
    auto* entry = panel->findChild<QLineEdit*>("RegisterOpeningEntry");
    entry->setText(".");
    find<QPushButton>(panel, "RegisterOpenButton")->click();
    EXPECT_TRUE(waitSnack("Ingresa un monto inicial válido."));
    // The refusal has to happen on the terminal: the message alone would not show that no session
    // was created.
    EXPECT_TRUE(cloud_.docs("register-sessions").empty());

    // The refused point is still in the entry; without clearing it the keys would be added after
    // it.
    entry->clear();
    for (const char* key : {"NumpadKey_5", "NumpadKey_00", "NumpadKey_Dot", "NumpadKey_5"})
        panel->findChild<QPushButton*>(key)->click();
    EXPECT_EQ(text(panel, "RegisterOpeningDisplay"), "$ 500.5");
    find<QPushButton>(panel, "RegisterOpenButton")->click();
    ASSERT_TRUE(waitSnack("Caja abierta correctamente."));
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->currentView() == "open"; }, 10s));
    // The entry is emptied on success, so the amount is not waiting there when the panel shows its
    // opening view again.
    EXPECT_TRUE(entry->text().isEmpty());
    const auto sessions = cloud_.docs("register-sessions");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].get("baseCashMXN").toDouble(), 500.5);
    EXPECT_EQ(sessions[0].get("deviceLocation.latitude").toDouble(), 25.67);
    EXPECT_EQ(text(panel, "RegisterStatusChip"), "🟢 Caja Abierta");
    EXPECT_EQ(text(panel, "RegisterCashFigure"), "$500.50 MXN");
    const QString opener = text(panel, "RegisterOpenedBy");
    EXPECT_TRUE(opener.startsWith("Abierta por Ana EMP-0001 · ")) << opener.toStdString();
    // The opening time is the moment of the run, so its length is compared with that of a sample.
    // A missing part of the date or an unpadded number would make it differ.
    EXPECT_EQ(opener.size(), QString("Abierta por Ana EMP-0001 · 05/03/2025 09:07").size());
    ASSERT_TRUE(testsupport::spinUntil([&] { return visible(panel, "RegisterMovementsEmpty") != nullptr; }, 5s));

    // A counted-cash sale posts its movement; the panel lists it and moves the theoretical cash.
    cashSale("1700000000501");
    // 500.50 of opening cash plus the sale of 178.00 makes 678.50, or 67850 cents.
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->theoreticalCents() == 67850; }, 10s));
    EXPECT_EQ(text(panel, "RegisterCashFigure"), "$678.50 MXN");
    const auto rows = panel->findChildren<QFrame*>("MovementRow");
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->property("kind").toString(), "inflow");
    EXPECT_EQ(rows[0]->findChild<QLabel*>("MovementAmount")->text(), "+$178.00");

    // Masking hides the two figures only.
    auto* eye = find<QToolButton>(panel, "RegisterMaskToggle");
    EXPECT_EQ(eye->toolTip(), "Ocultar saldos");
    eye->click();
    EXPECT_EQ(text(panel, "RegisterCashFigure"), "•••••• MXN");
    EXPECT_EQ(text(panel, "RegisterDollarFigure"), "•••••• USD");
    EXPECT_EQ(eye->toolTip(), "Mostrar saldos");
    EXPECT_EQ(rows[0]->findChild<QLabel*>("MovementAmount")->text(), "+$178.00");
    eye->click();
}

// A new movement adds its row at the top; the rows already shown stay the same widgets, and the one that
// was first gains its rule and the height that goes with it.
TEST_F(RegisterPanel, NewMovementsArriveRowByRow) {
    openViaFunction("caja-1", 100, cloud_.cashier);
    cashSale("1700000000701");
    auto* panel = openPanel("caja-1", cloud_.cashier);
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->findChildren<QFrame*>("MovementRow").size() == 1; }, 10s));
    QFrame* first = panel->findChildren<QFrame*>("MovementRow")[0];
    EXPECT_FALSE(first->property("divided").toBool());
    // Taken while the row is alone and undivided, as the measure for both rows later.
    const int plainHeight = first->height();

    testsupport::spinFor(5ms);  // the next sale is strictly newer
    cashSale("1700000000702");
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->theoreticalCents() == 10000 + 2 * 17800; }, 10s));
    // The figure and the rows are awaited separately, so the test does not depend on both changing
    // in the same step.
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->findChildren<QFrame*>("MovementRow").size() == 2; }, 10s));
    auto* rows = panel->findChild<QWidget*>("RegisterMovementRows");
    ASSERT_NE(rows, nullptr);
    testsupport::spinFor(50ms);  // the layout settles
    QList<QFrame*> ordered = panel->findChildren<QFrame*>("MovementRow");
    // findChildren follows the order of the object tree, where a row inserted at the top need not
    // come first, so the rows are sorted by position on screen.
    std::sort(ordered.begin(), ordered.end(), [](QFrame* a, QFrame* b) { return a->y() < b->y(); });
    // Compares pointers: a list rebuilt from scratch would show the same text but fail here.
    EXPECT_EQ(ordered[1], first);  // kept, now second
    EXPECT_FALSE(ordered[0]->property("divided").toBool());
    EXPECT_TRUE(first->property("divided").toBool());
    EXPECT_EQ(ordered[0]->height(), plainHeight);
    EXPECT_EQ(first->height(), plainHeight + 1);  // the rule above it
    EXPECT_EQ(first->y(), ordered[0]->y() + plainHeight);
}

TEST_F(RegisterPanel, MovementsOfEarlierSessionsStayOut) {
    // The first session takes in 100 + 178 = 278 and is closed with a count of 200. The close is
    // accepted all the same, so a difference does not block it.
    openViaFunction("caja-1", 100, cloud_.cashier);
    cashSale("1700000000601");
    post("updateRegisterOnCall",
         testcloud::registerOp("close", "caja-1", {{"cashBreakdown", testcloud::breakdown({{"bill200", 1}})}}),
         cloud_.cashier);
    testsupport::spinFor(5ms);  // the next session opens strictly later
    openViaFunction("caja-1", 50, cloud_.cashier);
    auto* panel = openPanel("caja-1", cloud_.cashier);
    EXPECT_EQ(panel->currentView(), "open");
    // Only the new base of 50. The earlier sale is on the same register, so letting it in would
    // give 22800.
    EXPECT_EQ(panel->theoreticalCents(), 5000);
    EXPECT_TRUE(panel->findChildren<QFrame*>("MovementRow").isEmpty());
}

// Movements of the session that the time query cannot see: one without a stored time (listed last) and one
// whose time is stored as ISO text. Both are listed and counted; another session's stay out.
TEST_F(RegisterPanel, MovementsWithoutAStoredTimeAreListedAndCounted) {
    openViaFunction("caja-1", 100, cloud_.cashier);
    const auto sessions = cloud_.docs("register-sessions");
    ASSERT_EQ(sessions.size(), 1u);
    // The function chooses the session's id, so it is read back for the rows to name it.
    const std::string session = sessions[0].get("id").stringOr("");
    ASSERT_FALSE(session.empty());
    // One hour ahead, so that once the text is understood as a time this row sorts above the one
    // stamped now.
    const QString later = QDateTime::currentDateTime().addSecs(3600).toString(Qt::ISODate);
    auto row = [&](const char* type, double amount, const std::string& sessionId) {
        return cloud::Map{
            {"registerId", "caja-1"}, {"sessionId", sessionId}, {"type", type}, {"category", type}, {"amount", amount}};
    };
    cloud::Map timed = row("sale", 50, session);
    timed.set("timestamp", cloud::Timestamp::now());
    cloud::Map text = row("sale", 7, session);
    text.set("timestamp", later.toStdString());
    // t4 has no time and names another session, so neither the time nor the session can bring it
    // in; counting it would add 100000 cents.
    cloud_.store->bulkSet({{"register-transactions/t1", timed},
                           {"register-transactions/t2", row("income", 20, session)},
                           {"register-transactions/t3", text},
                           {"register-transactions/t4", row("income", 1000, "sesion-anterior")}});
    auto* panel = openPanel("caja-1", cloud_.cashier);
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->findChildren<QFrame*>("MovementRow").size() == 3; }, 10s))
        << panel->findChildren<QFrame*>("MovementRow").size();
    // 100 + 50 + 20 + 7 pesos, 17700 cents.
    EXPECT_EQ(panel->theoreticalCents(), 10000 + 5000 + 2000 + 700);
    QStringList amounts;
    for (auto* r : panel->findChildren<QFrame*>("MovementRow"))
        amounts << r->findChild<QLabel*>("MovementAmount")->text();
    EXPECT_EQ(amounts, (QStringList{"+$7.00", "+$50.00", "+$20.00"}));
}

TEST_F(RegisterPanel, CountsThenClosesAndReturnsToTheClosedPanel) {
    openViaFunction("caja-1", 100, cloud_.cashier);
    auto* panel = openPanel("caja-1", cloud_.cashier);
    ASSERT_EQ(panel->currentView(), "open");
    find<QPushButton>(panel, "RegisterCashCloseButton")->click();
    auto* page = qobject_cast<CashCloseWidget*>(nav_->top());
    ASSERT_NE(page, nullptr);

    auto* thousand = page->findChild<QLineEdit*>("CountRow1000Field");
    thousand->setText("3");
    // setText() does not emit textEdited in Qt, so the signal a typing user would cause is emitted
    // by hand; otherwise the page would not see the count.
    emit thousand->textEdited("3");
    auto* two = page->findChild<QLineEdit*>("CountRow2Field");
    two->setText("12345");
    emit two->textEdited("12345");
    EXPECT_EQ(two->text(), "0");  // past the bound of the $2 coins: refused, and said
    EXPECT_TRUE(waitSnack("Máximo 9999 monedas de $2."));
    two->setText("7");
    emit two->textEdited("7");
    page->findChild<QPushButton*>("CountRowUSD1Plus")->click();
    // Three bills of 1000 and seven coins of 2: 3000 + 14. The refused 12345 has left nothing
    // behind.
    EXPECT_EQ(text(page, "CashClosePesos"), "$3014.00");
    // 3014.00 plus one dollar at 17.50.
    EXPECT_EQ(text(page, "CashCloseTotal"), "$3031.50");  // one dollar at 17.50, to the cent
    EXPECT_EQ(text(page, "CashCloseDollars"), "$1 ($17.50)");
    grab(page, "cash_close_widget_1280x720");

    // "Revisar" sends nothing.
    page->findChild<QPushButton*>("CashCloseButton")->click();
    auto* confirm = testsupport::waitForDialog<QDialog>();
    ASSERT_NE(confirm, nullptr);
    EXPECT_EQ(confirm->findChild<QLabel*>("CashCloseConfirmText")->text(),
              "Se registrarán $3014.00 MXN y $1.00 USD antes de cerrar.");
    confirm->findChild<QPushButton*>("CashCloseReview")->click();
    // Gives a request sent by mistake time to reach the store, so the empty collection means
    // something.
    testsupport::spinFor(50ms);
    EXPECT_TRUE(cloud_.docs("register-balances").empty());

    page->findChild<QPushButton*>("CashCloseButton")->click();
    confirm = testsupport::waitForDialog<QDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>("CashCloseConfirmGo")->click();
    ASSERT_TRUE(waitSnack("Arqueo registrado y caja cerrada."));
    // The same panel object has to be back on top, and it turns to closed by following the store,
    // which may happen after the message.
    ASSERT_TRUE(testsupport::spinUntil([&] { return nav_->top() == panel && panel->currentView() == "closed"; }, 10s));

    const auto balances = cloud_.docs("register-balances");
    ASSERT_EQ(balances.size(), 1u);
    EXPECT_EQ(balances[0].get("reported.cashBreakdown.MXN.b1000").asInt(), 3);
    // The balance groups coins under one entry that holds how many there are, 7, and not their
    // value of 14 pesos. The session below keeps them by denomination.
    EXPECT_EQ(balances[0].get("reported.cashBreakdown.MXN.coins").asInt(), 7);
    EXPECT_EQ(balances[0].get("reported.cashBreakdown.USD.b1").asInt(), 1);
    const auto sessions = cloud_.docs("register-sessions");
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0].get("status").asString(), "closed");
    EXPECT_EQ(sessions[0].get("countedBreakdown.coin2").asInt(), 7);
    // Pesos alone; the counted dollar is not converted into this figure.
    EXPECT_EQ(sessions[0].get("clientCountedCashMXN").toDouble(), 3014.0);
    // "balance" went first: the balance was recorded before the session closed.
    EXPECT_LE(balances[0].get("createdAt").asTimestamp(), sessions[0].get("closedAt").asTimestamp());
}

TEST_F(RegisterPanel, AFailedCloseAfterAGoodBalanceShowsTheErrorAndKeepsTheCount) {
    openViaFunction("caja-1", 300, cloud_.cashier);
    // A transfer still pending keeps the register from closing.
    post("updateRegisterOnCall",
         testcloud::registerOp(
             "transfer-create", "caja-1",
             {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", 50.0}, {"notes", "x"}}),
         cloud_.cashier);
    auto* panel = openPanel("caja-1", cloud_.cashier);
    find<QPushButton>(panel, "RegisterCashCloseButton")->click();
    auto* page = qobject_cast<CashCloseWidget*>(nav_->top());
    ASSERT_NE(page, nullptr);
    page->findChild<QPushButton*>("CountRow100Plus")->click();
    page->findChild<QPushButton*>("CashCloseButton")->click();
    auto* confirm = testsupport::waitForDialog<QDialog>();
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>("CashCloseConfirmGo")->click();
    ASSERT_TRUE(waitSnack("La caja tiene transferencias pendientes de autorización."));
    // The message can appear while the page is still finishing its work, so the checks wait until
    // it is no longer busy.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !page->isBusy(); }, 5s));
    EXPECT_EQ(nav_->top(), page);
    // The count survives the failure, so the cashier can try again without counting the drawer a
    // second time.
    EXPECT_EQ(page->findChild<QLineEdit*>("CountRow100Field")->text(), "1");
    // Closing takes two steps, and the first stays done: the balance remains recorded although the
    // session is still open.
    EXPECT_EQ(cloud_.docs("register-balances").size(), 1u);
    EXPECT_EQ(cloud_.docs("register-sessions")[0].get("status").asString(), "open");
}

TEST_F(RegisterPanel, TransfersEverythingToTheHubWhichApprovesAndRejects) {
    // Added as doubles, 0.7 + 0.1 gives 0.7999999999999999, just under 0.8. Working in cents gives
    // 70 + 10 = 80, so the offered amount and the limit agree.
    openViaFunction("caja-1", 0.7, cloud_.cashier);
    openViaFunction("hub-1", 1000, cloud_.supervisor);
    // 0.7 + 0.1: "TODO" must offer exactly what the check accepts.
    post("updateRegisterOnCall",
         testcloud::registerOp("transfer-create", "caja-1",
                               {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", 0.7}}),
         cloud_.cashier);
    cloud_.signIn(cloud_.supervisor);
    auto* setupHub = openPanel("hub-1", cloud_.supervisor);
    ASSERT_TRUE(testsupport::spinUntil([&] { return visible(setupHub, "PendingTransferBanner") != nullptr; }, 10s));
    find<QPushButton>(setupHub, "PendingTransferReject")->click();
    ASSERT_TRUE(waitSnack("Transferencia rechazada correctamente."));
    // Leaves the hub's panel before the user changes, so the next panel is opened for the cashier.
    nav_->pop();

    // Carries no session id and is written straight to the store; its time, after the opening, is
    // what puts it in the session.
    cloud_.store->bulkSet({{"register-transactions/extra", cloud::Map{{"registerId", "caja-1"},
                                                                      {"type", "deposit"},
                                                                      {"amount", 0.1},
                                                                      {"timestamp", cloud::Timestamp::now()}}}});
    cloud_.signIn(cloud_.cashier);
    auto* panel = openPanel("caja-1", cloud_.cashier);
    // 70 + 10 cents. The rejected transfer of 0.70 has left the drawer as it was.
    ASSERT_TRUE(testsupport::spinUntil([&] { return panel->theoreticalCents() == 80; }, 10s));
    find<QPushButton>(panel, "RegisterTransferButton")->click();
    auto* dialog = testsupport::waitForDialog<TransferDialog>();
    ASSERT_NE(dialog, nullptr);
    // The hubs are loaded after the dialog opens; submitting before one is selected would have no
    // destination.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            auto* list = dialog->findChild<QComboBox*>("TransferHubList");
            return list && list->currentIndex() == 0;
        },
        10s));
    EXPECT_EQ(dialog->findChild<QComboBox*>("TransferHubList")->currentText(),
              "Caja concentradora · Sucursal: suc-centro");
    dialog->findChild<QPushButton*>("NumpadKey_Action")->click();
    EXPECT_EQ(dialog->findChild<QLineEdit*>("TransferAmountEntry")->text(), "0.80");
    EXPECT_EQ(dialog->findChild<QLabel*>("TransferBalance")->text(),
              "Saldo disponible: 0.80 MXN\nSaldo restante: 0.00 MXN");
    grab(dialog, "transfer_dialog_1280x720");
    dialog->findChild<QPushButton*>("TransferSubmit")->click();
    ASSERT_TRUE(waitSnack(
        "✅ Transferencia de $0.80 MXN sometida a Caja concentradora. Queda pendiente de autorización; el saldo se "
        "actualizará cuando sea aprobada."));
    // The rejected transfer is still in the collection, so the filter is needed to find the new
    // one.
    auto pending = cloud_.docs("register-transfers", {{"status", cloud::Op::Eq, "pending"}});
    ASSERT_EQ(pending.size(), 1u);
    EXPECT_EQ(pending[0].get("amount").toDouble(), 0.8);
    // 0.80 cannot be made of whole pesos, so the breakdown is rounded to one coin of 1 while the
    // amount keeps its cents. The books further down follow from this.
    EXPECT_EQ(pending[0].get("cashBreakdown.coin1").asInt(), 1);
    nav_->pop();

    // The hub's own user decides, on the hub's panel.
    cloud_.signIn(cloud_.supervisor);
    auto* hub = openPanel("hub-1", cloud_.supervisor);
    ASSERT_TRUE(testsupport::spinUntil([&] { return visible(hub, "PendingTransferBanner") != nullptr; }, 10s));
    EXPECT_EQ(text(hub, "PendingTransferAmount"), "$0.80 MXN · Origen: Caja 1");
    auto* approve = find<QPushButton>(hub, "PendingTransferApprove");
    approve->click();
    // Checked right after the click with no spinning: both buttons must be off before the request
    // is answered, or a second decision could be sent.
    EXPECT_FALSE(approve->isEnabled());
    EXPECT_FALSE(hub->findChild<QPushButton*>("PendingTransferReject")->isEnabled());
    ASSERT_TRUE(waitSnack("Transferencia aprobada correctamente."));
    ASSERT_TRUE(
        testsupport::spinUntil([&] { return hub->findChild<QWidget*>("PendingTransferBanner")->isHidden(); }, 10s));
    // What moves is the breakdown, one peso coin: each drawer's books take the 0.20 between as a rounding.
    ASSERT_TRUE(testsupport::spinUntil([&] { return hub->theoreticalCents() == 100100; }, 10s));
    nav_->pop();
    cloud_.signIn(cloud_.cashier);
    auto* again = openPanel("caja-1", cloud_.cashier);
    // The drawer held 80 cents and gave up a coin of 100, which leaves -20; the hub went from
    // 100000 to 100100.
    ASSERT_TRUE(testsupport::spinUntil([&] { return again->theoreticalCents() == -20; }, 10s));
    bool sawTransferRow = false;
    for (auto* r : again->findChildren<QFrame*>("MovementRow"))
        sawTransferRow |= r->property("kind").toString() == "transfer";
    EXPECT_TRUE(sawTransferRow);
}

TEST_F(RegisterPanel, TwoHubPanelsApprovingAtOnceDecideOnce) {
    openViaFunction("caja-1", 500, cloud_.cashier);
    openViaFunction("hub-1", 0, cloud_.supervisor);
    post("updateRegisterOnCall",
         testcloud::registerOp("transfer-create", "caja-1",
                               {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", 120.0}}),
         cloud_.cashier);
    cloud_.signIn(cloud_.supervisor);
    auto* first = openPanel("hub-1", cloud_.supervisor);
    // Not pushed on the navigator, so it is a window of its own with its own message host, and the
    // two panels' messages can be told apart.
    auto* second = new RegisterDetailsWidget(configFor("hub-1", cloud_.supervisor));
    second->resize(1280, 656);
    second->show();  // a second terminal's panel on the same store
    // The second panel has no parent to delete it, so the pointer owns it until the test ends.
    std::unique_ptr<QWidget> keep(second);
    std::vector<QString> secondSnacks;
    auto* secondHost = viewkit::SnackBarHost::of(second);
    QObject::connect(secondHost, &viewkit::SnackBarHost::shown, secondHost, [&](QFrame* bar) {
        if (auto* label = bar->findChild<QLabel*>("SnackBarMessage")) secondSnacks.push_back(label->text());
    });
    // Both panels must be offering the transfer before either is pressed, or there would be no
    // race.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return !first->findChild<QWidget*>("PendingTransferBanner")->isHidden() &&
                   !second->findChild<QWidget*>("PendingTransferBanner")->isHidden();
        },
        10s));
    // The two clicks follow each other without the event loop turning, so the second panel cannot
    // have learned of the first one's result.
    first->findChild<QPushButton*>("PendingTransferApprove")->click();
    second->findChild<QPushButton*>("PendingTransferApprove")->click();
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return first->findChild<QPushButton*>("PendingTransferReject")->isEnabled() ||
                   first->findChild<QWidget*>("PendingTransferBanner")->isHidden();
        },
        25s));
    // The hub opened with 0, so one approval gives 12000 cents and a double one would give 24000.
    ASSERT_TRUE(testsupport::spinUntil([&] { return second->theoreticalCents() == 12000; }, 25s));
    // One panel is told it was approved; the other gets the function's refusal, in red.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !snacks_.empty() && !secondSnacks.empty(); }, 10s));
    std::vector<QString> both{snacks_.front(), secondSnacks.front()};
    // Either panel may win, so the two messages are compared as a sorted pair and not panel by
    // panel.
    std::sort(both.begin(), both.end());
    EXPECT_EQ(both, (std::vector<QString>{"La transferencia ya no está pendiente.",
                                          "Transferencia aprobada correctamente."}));
    // A single received movement in the store shows that the money moved once, whatever the panels
    // displayed.
    EXPECT_EQ(cloud_.docs("register-transactions", {{"category", cloud::Op::Eq, "transferencia recibida"}}).size(), 1u);
    EXPECT_EQ(cloud_.docs("register-transfers")[0].get("status").asString(), "posted");
}

TEST_F(RegisterPanel, OpenPanelWithMovementsAndAPendingTransfer) {
    openViaFunction("caja-1", 500, cloud_.cashier);
    openViaFunction("hub-1", 1000, cloud_.supervisor);
    post("updateRegisterOnCall",
         testcloud::registerOp("transfer-create", "caja-1",
                               {{"originCajaId", "caja-1"}, {"destinationCajaId", "hub-1"}, {"amount", 250.0}}),
         cloud_.cashier);
    // Taken after the session was opened, and each row is set a further second ahead, so the rows
    // fall inside the session and in a known order.
    const cloud::Timestamp now = cloud::Timestamp::now();
    auto row = [&](const char* id, const char* type, const char* category, double amount, const char* sale, int secs) {
        cloud::Map m{{"registerId", "hub-1"},
                     {"type", type},
                     {"category", category},
                     {"amount", amount},
                     {"timestamp", cloud::Timestamp{now.micros + secs * 1000000LL}}};
        // Passing null leaves the field out, as for the withdrawal and the income, which have no
        // sale.
        if (sale) m.set("saleId", sale);
        return std::pair<std::string, cloud::Map>{std::string("register-transactions/") + id, m};
    };
    cloud_.store->bulkSet(
        {row("m1", "sale", "sale", 178, "ORD-100231", 1), row("m2", "withdrawal", "gasto", 45.5, nullptr, 2),
         row("m3", "income", "transfer_in", 300, nullptr, 3), row("m4", "sale", "sale", 89, "ORD-100232", 4)});
    cloud_.signIn(cloud_.supervisor);
    auto* hub = openPanel("hub-1", cloud_.supervisor);
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            return visible(hub, "PendingTransferBanner") != nullptr &&
                   hub->findChildren<QFrame*>("MovementRow").size() == 4;
        },
        10s));
    EXPECT_EQ(text(hub, "PendingTransferAmount"), "$250.00 MXN · Origen: Caja 1");
    // The withdrawal of 45.50 is subtracted and the rest added: 152150 cents. The pending 250 is
    // not in the figure, because it has not been approved.
    EXPECT_EQ(hub->theoreticalCents(), 100000 + 17800 - 4550 + 30000 + 8900);
    grab(hub, "register_details_widget_open_banner_1280x720");
    // The hub's panel with its banner and movements, at every size.
    testsupport::expectWholeAtEverySize(
        hub->window(), [&] { return hub; }, "register_details_widget_open_banner");
}

TEST_F(RegisterPanel, OpeningAreaStacksBelow760Pixels) {
    auto* panel = openPanel("caja-1", cloud_.cashier);
    auto* area = panel->findChild<QWidget*>("RegisterOpeningArea");
    auto* capture = panel->findChild<QWidget*>("RegisterCapturePanel");
    auto* summary = panel->findChild<QWidget*>("RegisterSummaryPanel");
    // Give the opening area exactly 759, then 760 pixels by sizing the window around it.
    for (int width : {759, 760}) {
        // The area is narrower than the window by an amount the test does not know, so the window
        // is moved by the difference and measured again. At most four tries keep a layout that
        // will not settle from looping forever.
        for (int attempt = 0; attempt < 4 && area->width() != width; ++attempt) {
            window_->resize(window_->width() + (width - area->width()), 720);
            // The condition is never true, so this simply runs the event loop for 100 ms while the
            // layout catches up.
            testsupport::spinUntil([&] { return false; }, 100ms);
        }
        // Without the exact width the comparison below would say nothing about the limit, so the
        // test stops here.
        ASSERT_EQ(area->width(), width);
        // At 759 the capture panel ends above the summary; at 760 it ends to the left of it, so
        // 760 itself already belongs to the side-by-side layout.
        if (width < 760)
            EXPECT_LT(capture->geometry().bottom(), summary->geometry().top()) << width;
        else
            EXPECT_LT(capture->geometry().right(), summary->geometry().left()) << width;
    }
    window_->resize(700, 720);
    testsupport::spinFor(50ms);
    grab(panel, "register_details_widget_closed_700x720");
}

TEST_F(RegisterPanel, CashCountWithoutADollarPriceTakesNoDollars) {
    // The exchange rate is left at its default, unlike in configFor(). The page is built directly
    // and needs no open session, since nothing is sent.
    CashCloseConfig c;
    c.registerId = "caja-1";
    auto* page = new CashCloseWidget(c);
    nav_->push(page);
    QApplication::processEvents();
    // Both ways of entering a dollar bill are checked, the button and the field, because leaving
    // one enabled would allow dollars with no price.
    EXPECT_FALSE(page->findChild<QPushButton*>("CountRowUSD1Plus")->isEnabled());
    EXPECT_FALSE(page->findChild<QLineEdit*>("CountRowUSD1Field")->isEnabled());
    ASSERT_NE(page->findChild<QLabel*>("CashCloseDollarDisabled"), nullptr);
    EXPECT_EQ(page->dollarsInPesos(), 0.0);
    // Reads the payload without posting it, to see that the closing request counts no one-dollar
    // bills either.
    const cloud::Map close = page->_payload("close").toJson();
    EXPECT_EQ(close.get("cashBreakdownUSD").asMap().get("bill1").asInt(), 0);
}

}  // namespace
