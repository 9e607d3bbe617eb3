// Never twice, never lost, from the orders view: the payment of an order's balance and the cancellation of
// an order when the function's answer is lost after it committed (the proxy keeps every answer and drops
// the connections) or when no server takes the call. The cashier is told in Spanish what is known: a
// cancellation the day's list shows done is done; a payment not known is sent again, with the key it was
// started with and without asking again, once the cloud is back, so it is recorded exactly once. An
// operation that reached no server is started afresh.
#include "cloud/connection_events.h"
#include "features/pos/presentation/dialogs/cancel_order_dialog.h"
#include "orders_page_fixture.h"
#include "services/environment_config.h"
#include "support/closed_port.h"
#include "support/function_limits.h"
#include "support/stall_proxy.h"

#include <QPushButton>

using ordersview::Column;

namespace {

enum class Op { payment, cancellation };
enum class Fault { answerLost, noServer };

struct Case {
    const char* what;
    Op op;
    Fault fault;
    const char* told;       // what the cashier reads after the first tap ("#N" stands for the order's number)
    const char* toldAgain;  // ... once the cloud is back (after a tap when nothing reached a server); none: done
};

}  // namespace

TEST_F(OrdersPageTest, AnOperationWhoseAnswerWasLostIsRecordedOnceAndTheCashierIsToldTheTruth) {
    const Case cases[] = {
        {"payment, its answer lost", Op::payment, Fault::answerLost,
         "El servidor no respondió: no se sabe si el pago de la orden #N se registró. Presiona \"Pagar Orden\" otra "
         "vez para confirmarlo; no se cobrará dos veces.",
         "✅ Pago registrado correctamente."},
        {"payment, no server", Op::payment, Fault::noServer,
         "No hay conexión con el servidor: el pago no se registró. Revisa la red e intenta de nuevo.",
         "✅ Pago registrado correctamente."},
        {"cancellation, its answer lost", Op::cancellation, Fault::answerLost, "Orden cancelada correctamente.",
         nullptr},
        {"cancellation, no server", Op::cancellation, Fault::noServer,
         "No hay conexión con el servidor: la orden no se canceló. Revisa la red e intenta de nuevo.",
         "Orden cancelada correctamente."},
    };
    testsupport::ScopedFunctionLimits limits({.silentServer = 500ms, .call = 3s, .retryPause = 50ms});
    const QString direct = EnvironmentConfig::functionsBaseUrl();
    testsupport::StallProxy proxy{QUrl(direct)};
    const QString throughProxy = proxy.origin() + "/functions";
    // A card payment: the register takes the light payment.
    testsupport::await(
        cloud_.db->collection("registers").doc("caja-1").update(cloud::Map{{"requireCashBreakdown", false}}));
    std::vector<std::string> ids;
    for (const Case& c : cases) {
        if (c.op == Op::payment) {
            ids.push_back(placePending(120));
            finish(ids.back());
        } else {
            ids.push_back(placePaid(100));
        }
    }
    openPage();

    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string id = ids[i];
        ASSERT_TRUE(cardIn(id, c.op == Op::payment ? Column::toPay : Column::inProgress));
        const std::string number = ordersview::orderNumberText(card_(id));
        auto recorded = [&]() -> std::size_t {
            if (c.op == Op::cancellation) return stored(id).get("status").stringOr("") == "cancelled" ? 1 : 0;
            std::vector<cloud::Filter> ofThisOrder;
            ofThisOrder.push_back({"orderId", cloud::Op::Eq, id});
            return cloud_.docs("order-payments", ofThisOrder).size();
        };
        // The cashier's tap and the dialog's answers.
        auto tap = [&] {
            button(card(id), c.op == Op::payment ? "payOrderButton" : "cancelOrderButton")->click();
            if (c.op == Op::payment) {
                QDialog* modal = openDialogNamed("LightPaymentModal");
                ASSERT_NE(modal, nullptr);
                modal->findChild<QPushButton*>("MethodChip_card")->click();
                modal->findChild<QPushButton*>("ConfirmButton")->click();
            } else {
                auto* dialog = openDialogNamed<CancelOrderDialog>("CancelOrderDialog");
                ASSERT_NE(dialog, nullptr);
                dialog->findChild<QPushButton*>("cancelReasonChip_2")->click();
                dialog->findChild<QPushButton*>("confirmCancelButton")->click();
            }
        };
        viewkit::SnackBarHost::of(page_)->clear();
        EnvironmentConfig::setFunctionsBaseUrl(c.fault == Fault::noServer ? testsupport::closedFunctionsUrl()
                                                                          : throughProxy);
        if (c.fault == Fault::answerLost) proxy.hold(true);
        tap();
        const QString told = QString::fromUtf8(c.told).replace("#N", QString::fromStdString(number));
        if (c.fault == Fault::answerLost) {
            ASSERT_TRUE(testsupport::spinUntil([&] { return recorded() == 1; }, 10s));
            ASSERT_TRUE(testsupport::spinUntil(
                [&] {
                    proxy.cutAll();
                    return snack() == told;
                },
                20s))
                << snack().toStdString();
        } else {
            ASSERT_TRUE(snackShows(told)) << snack().toStdString();
        }
        EXPECT_EQ(recorded(), c.fault == Fault::answerLost ? 1u : 0u);

        // The cloud is back: a payment not known goes again by itself, with its key and no dialog; what
        // reached no server the cashier starts again.
        proxy.hold(false);
        EnvironmentConfig::setFunctionsBaseUrl(throughProxy);
        viewkit::SnackBarHost::of(page_)->clear();
        if (c.toldAgain) {
            if (c.fault == Fault::answerLost) {
                cloud::ConnectionEvents::announceRestored();
            } else {
                ASSERT_TRUE(testsupport::spinUntil([&] { return card(id) != nullptr; }, 10s));
                tap();
            }
            ASSERT_TRUE(snackShows(QString::fromUtf8(c.toldAgain))) << snack().toStdString();
            if (c.fault == Fault::answerLost) {
                for (QDialog* d : viewkit::openDialogs()) EXPECT_FALSE(d->isVisible()) << d->objectName().toStdString();
            }
        }
        EXPECT_EQ(recorded(), 1u);
        EXPECT_TRUE(cardIn(id, c.op == Op::payment ? std::optional(Column::paid) : std::nullopt));
    }
    EnvironmentConfig::setFunctionsBaseUrl(direct);
}
