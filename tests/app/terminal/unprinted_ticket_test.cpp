// A fresh install with no printer chosen and none found on the computer: an order's tickets cannot be
// printed, and the cashier is told so on the sales screen, once per order, whether the kitchen ticket of
// the automatic printing or the receipt of a light payment found no printer (or both).
#include "../checkout/notices.h"
#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "features/pos/services/printer_config_service.h"
#include "home_pos_fixture.h"
#include "platform/printing/recording_raw_printer.h"
#include "support/dialogs.h"

#include <QPushButton>

using namespace homepostest;
using cloud::Map;

namespace {

int count(const QStringList& texts, const QString& text) { return static_cast<int>(texts.count(text)); }

TEST_F(HomePosPageTest, ATicketWithoutAPrinterIsToldOncePerOrder) {
    corvane::printing::RecordingRawPrinter printer{QStringList{}};  // nothing installed here
    corvane::printing::ScopedRawPrinter usePrinter{printer};
    PrinterConfigService::setSalesPrinter("");
    PrinterConfigService::setKitchenPrinter("");
    updateDoc("registers/caja-1", Map{{"requireCashBreakdown", false}});
    setDoc("register-sessions/s1", Map{{"id", "s1"}, {"registerId", "caja-1"}, {"status", "open"}});
    HomePosPage* home = openSalesScreen();
    ASSERT_NE(home, nullptr);
    Notices notices(app.get());
    const QString first =
        "🖨️ La orden #1 no se imprimió: no hay impresora configurada. Elige las impresoras en Ajustes.";
    const QString second =
        "🖨️ La orden #2 no se imprimió: no hay impresora configurada. Elige las impresoras en Ajustes.";

    // An order for the kitchen: its kitchen ticket finds no printer.
    cart().addToCart(kRefresco, {});
    home->actionButton("Enviar Orden")->click();
    auto* details = testsupport::waitForDialog<OrderDetailsDialog>();
    ASSERT_TRUE(details);
    details->findChild<QPushButton*>("SendButton")->click();
    ASSERT_TRUE(notices.waitFor(first, 15s)) << notices.texts.join(" | ").toStdString();

    // A light payment by card: its receipt (the checkout's) and its kitchen ticket (the automatic
    // printing's) both find no printer; one notice for the order.
    ASSERT_TRUE(testsupport::spinUntil([&] { return !home->actionButton("Pagar")->isLocked(); }, 10s));
    cart().addToCart(kBurger, {});
    home->actionButton("Pagar")->click();
    auto* modal = testsupport::waitForDialog<LightPaymentModal>();
    ASSERT_TRUE(modal);
    modal->findChild<QPushButton*>("MethodChip_card")->click();
    modal->findChild<QPushButton*>("ConfirmButton")->click();
    ASSERT_TRUE(notices.waitFor(second, 15s)) << notices.texts.join(" | ").toStdString();
    ASSERT_TRUE(testsupport::spinUntil([&] { return !SalesCheckout::isBusy() && cart().state().items.empty(); }));

    // Later states of the day's list (the first order finished) tell nothing again.
    const auto orders = testsupport::await(other().collection("orders").get());
    ASSERT_EQ(orders.size(), 2u);
    for (const auto& o : orders.docs()) updateDoc(o.path(), Map{{"notes", "listo"}});
    testsupport::spinFor(500ms);
    EXPECT_EQ(count(notices.texts, first), 1) << notices.texts.join(" | ").toStdString();
    EXPECT_EQ(count(notices.texts, second), 1) << notices.texts.join(" | ").toStdString();
    EXPECT_TRUE(printer.documents().empty());
}

}  // namespace
