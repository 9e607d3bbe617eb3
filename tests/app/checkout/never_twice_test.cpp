// Never twice, never lost: the cart's operations (a sale in counted cash, a light-payment sale, an order
// for the kitchen) when the function server's answer is lost after it committed (the proxy drops every
// answer and connection) or when no server takes the call. The cashier is told in Spanish what is known and
// what to do; the next press sends the same operation again (its sale id, its payment key), so it is
// recorded exactly once, and the lines the cashier added meanwhile stay in the cart.

#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/services/printer_config_service.h"
#include "notices.h"
#include "platform/printing/recording_raw_printer.h"
#include "sales_terminal.h"
#include "services/environment_config.h"
#include "support/closed_port.h"
#include "support/dialogs.h"
#include "support/function_limits.h"
#include "support/stall_proxy.h"
#include "viewkit/dialog.h"

#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

namespace {

using namespace std::chrono_literals;
using testterminal::SalesTerminal;

enum class Op { counted, light, kitchen };
enum class Fault {
    saleAnswerLost,     // the sale (or kitchen order) committed, its answer never arrives
    paymentAnswerLost,  // a light sale's payment committed, its answer never arrives
    noServer,           // nothing listens where the functions are: the call reaches no server
};

const QString kSaleUnknown =
    "El servidor no respondió: no se sabe si la venta se registró. Presiona \"Pagar\" otra vez para confirmarla; "
    "no se cobrará dos veces.";
const QString kOrderUnknown =
    "El servidor no respondió: no se sabe si la orden llegó a cocina. Presiona \"Enviar Orden\" otra vez para "
    "confirmarla; no se enviará dos veces.";
const QString kPaymentUnknown =
    "La orden se registró, pero el servidor no respondió al registrar su pago. Presiona \"Pagar\" otra vez para "
    "confirmarlo; no se cobrará dos veces.";
const QString kSaleNotSent =
    "No hay conexión con el servidor: la venta no se registró. Revisa la red e intenta de nuevo.";
const QString kOrderNotSent =
    "No hay conexión con el servidor: la orden no se envió. Revisa la red e intenta de nuevo.";

struct Case {
    const char* what;
    Op op;
    Fault fault;
    QString told;       // what the cashier reads after the first press
    QString toldAgain;  // ... and after the second
};

void click(QWidget* d, const char* name) {
    auto* b = d->findChild<QPushButton*>(name);
    ASSERT_NE(b, nullptr) << name;
    b->click();
}

// The cashier's part of a press: the dialogs of the operation, for a cart of one "Refresco" (25).
void answerDialogs(Op op) {
    if (op == Op::kitchen) {
        auto* d = testsupport::waitForDialog<OrderDetailsDialog>();
        ASSERT_TRUE(d);
        click(d, "SendButton");
        return;
    }
    if (op == Op::light) {
        auto* m = testsupport::waitForDialog<LightPaymentModal>();
        ASSERT_TRUE(m);
        click(m, "MethodChip_card");
        click(m, "ConfirmButton");
        return;
    }
    auto* cash = testsupport::waitForDialog<CashCountDialog>();
    ASSERT_TRUE(cash);
    click(cash, "CountPlus_50");
    click(cash, "ConfirmButton");
    auto* change = testsupport::waitForDialog<CashCountDialog>();
    ASSERT_TRUE(change && change->kind() == CashCountDialog::Kind::change);
    click(change, "CountPlus_20");
    click(change, "CountPlus_5");
    click(change, "ConfirmButton");
}

bool saleDialogShown() {
    for (QDialog* d : viewkit::openDialogs())
        if (d->objectName() == "SaleErrorDialog") return true;
    return false;
}

// The text of the sale dialog shown now (closed after reading), or empty.
QString takeSaleDialogText() {
    for (QDialog* d : viewkit::openDialogs()) {
        if (d->objectName() != "SaleErrorDialog") continue;
        QStringList texts;
        for (auto* l : d->findChildren<QLabel*>()) texts << l->text();
        d->findChild<QPushButton*>("SaleErrorOk")->click();
        return texts.join(" | ");
    }
    return {};
}

TEST(NeverTwice, AnOperationWhoseAnswerWasLostIsRecordedOnceAndTheCashierIsToldTheTruth) {
    // Every answer is cut while the terminal waits: the operation ends on its deadline, shortened here so a
    // row takes seconds, not the terminal's half minute.
    testsupport::ScopedFunctionLimits limits({.silentServer = 2s, .call = 6s, .retryPause = 50ms});
    const Case cases[] = {
        {"counted cash, the sale's answer lost", Op::counted, Fault::saleAnswerLost, kSaleUnknown,
         "✅ La venta quedó registrada."},
        {"light sale, the sale's answer lost", Op::light, Fault::saleAnswerLost, kSaleUnknown,
         "✅ La venta quedó registrada."},
        {"light sale, the payment's answer lost", Op::light, Fault::paymentAnswerLost, kPaymentUnknown,
         "✅ La venta quedó registrada."},
        {"kitchen order, its answer lost", Op::kitchen, Fault::saleAnswerLost, kOrderUnknown,
         "📋 Orden enviada a cocina"},
        {"counted cash, no server", Op::counted, Fault::noServer, kSaleNotSent, ""},
        {"light sale, no server", Op::light, Fault::noServer, kSaleNotSent, ""},
        {"kitchen order, no server", Op::kitchen, Fault::noServer, kOrderNotSent, "📋 Orden enviada a cocina"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SalesTerminal t;
        corvane::printing::RecordingRawPrinter printer{QStringList{"EPSON_TM"}};
        corvane::printing::ScopedRawPrinter usePrinter{printer};
        PrinterConfigService::setSalesPrinter("EPSON_TM");
        testsupport::StallProxy proxy(QUrl(t.cloud.server->functionsBaseUrl()));
        const QString throughProxy = proxy.origin() + "/functions";
        EnvironmentConfig::setFunctionsBaseUrl(c.fault == Fault::noServer ? testsupport::closedFunctionsUrl()
                                                                          : throughProxy);
        if (c.op == Op::light) t.setRegisterField("caja-1", "requireCashBreakdown", false);
        if (c.op != Op::kitchen) t.openSession("caja-1");

        SalesScreenHooks hooks;
        hooks.takeaway = [] { return false; };
        auto* checkout = new SalesCheckout(&t.screen, hooks, &t.screen);
        Notices notices(t.screen.window());
        t.cart().addToCart(t.product("prod-refresco"), {});
        bool done = false;
        auto press = [&] {
            done = false;
            [](SalesCheckout* checkout, Op op, bool& flag) -> QCoro::Task<void> {
                if (op == Op::kitchen)
                    co_await checkout->sendOrderToKitchen();
                else
                    co_await checkout->pay();
                flag = true;
            }(checkout, c.op, done);
        };

        // The first press: the server commits, and its answer is lost with every connection.
        if (c.fault != Fault::noServer) proxy.hold(true);
        press();
        answerDialogs(c.op);
        if (c.fault != Fault::noServer) {
            ASSERT_TRUE(testsupport::spinUntil([&] { return !t.cloud.docs("orders").empty(); }, 20s));
            if (c.fault == Fault::paymentAnswerLost) {
                // The sale's answer goes through once the server sent it; the payment's is the one kept.
                ASSERT_TRUE(testsupport::spinUntil([&] { return proxy.holdsAnAnswer(); }, 20s));
                proxy.hold(false);
                proxy.hold(true);
                ASSERT_TRUE(testsupport::spinUntil(
                    [&] { return t.cloud.docs("orders").front().data().get("paymentStatus").stringOr("") == "paid"; },
                    20s));
            }
            // The next customer's first line, while the terminal still waits.
            t.cart().addToCart(t.product("prod-hamburguesa"), {});
            ASSERT_TRUE(testsupport::spinUntil(
                [&] {
                    proxy.cutAll();
                    return done || saleDialogShown();
                },
                30s));
        } else {
            ASSERT_TRUE(testsupport::spinUntil([&] { return done || saleDialogShown(); }, 20s));
        }
        // A sale in counted cash says it in a dialog, which the cashier closes.
        const QString told = c.op == Op::counted ? takeSaleDialogText() : QString();
        ASSERT_TRUE(testsupport::spinUntil([&] { return done; }, 10s));
        if (c.op == Op::counted) {
            EXPECT_TRUE(told.contains(c.told)) << told.toStdString();
        } else {
            EXPECT_TRUE(notices.waitFor(c.told)) << notices.texts.join(" | ").toStdString();
        }
        for (const QString& text : notices.texts) EXPECT_FALSE(text.contains("Error de red")) << text.toStdString();
        const std::size_t linesKept = c.fault == Fault::noServer ? 1u : 2u;
        EXPECT_EQ(t.cart().state().items.size(), linesKept);

        // The network is back: the next press sends the same operation (no dialog asks again), or, when
        // nothing reached a server, starts the sale afresh.
        proxy.hold(false);
        EnvironmentConfig::setFunctionsBaseUrl(throughProxy);
        notices.texts.clear();
        press();
        if (c.fault == Fault::noServer) answerDialogs(c.op);
        ASSERT_TRUE(testsupport::spinUntil([&] { return done; }, 20s));
        EXPECT_TRUE(viewkit::openDialogs().isEmpty());
        if (!c.toldAgain.isEmpty()) {
            EXPECT_TRUE(notices.waitFor(c.toldAgain)) << notices.texts.join(" | ").toStdString();
        }

        const auto orders = t.cloud.docs("orders");
        ASSERT_EQ(orders.size(), 1u);
        const cloud::Map order = orders.front().data();
        EXPECT_EQ(order.get("paymentStatus").stringOr(""), c.op == Op::kitchen ? "pending" : "paid");
        EXPECT_EQ(t.cloud.docs("order-payments").size(), c.op == Op::kitchen ? 0u : 1u);
        // The sent line left the cart; the one added meanwhile stayed.
        const auto& left = t.cart().state().items;
        ASSERT_EQ(left.size(), linesKept - 1);
        if (!left.empty()) {
            EXPECT_EQ(left.front()->product.id, "prod-hamburguesa");
        }
        for (QDialog* d : viewkit::openDialogs()) d->reject();
        testsupport::spinFor(20ms);
    }
}

}  // namespace
