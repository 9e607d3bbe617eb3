// From pressing "Pagar" on a three-line cart, through the light payment modal (confirmed by card in code),
// to the receipt's bytes handed to the recording printer: two function calls over 127.0.0.1 and a print.
// On a day that already holds 300 orders; compare with BM_SaleFloor (one POST on a kept connection plus
// one durable commit).
#include "app/app_registry.h"
#include "busy_day.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/pos/services/printer_config_service.h"
#include "localcloud/local_cloud.h"
#include "platform/preferences.h"
#include "platform/printing/recording_raw_printer.h"
#include "services/environment_config.h"
#include "support/event_loop.h"
#include "support/local_cloud_fixture.h"
#include "viewkit/dialog.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QPushButton>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// Gives up after 20 seconds and returns false, so a step that never completes ends the benchmark
// with an error instead of hanging it.
bool waitUntil(const std::function<bool()>& done) { return busyday::waitUntil(done, std::chrono::seconds(20)); }

// The cloud, the day's orders, the sign-in and the screen are set up once, outside the timing.
// Each iteration then fills the cart, presses pay, confirms the modal and waits for a new printed
// document.
void BM_CheckoutToReceipt(benchmark::State& state) {
    QTemporaryDir dir;
    testsupport::DemoCloud demo = testsupport::startDemoCloud({}, dir.path());
    std::unique_ptr<localcloud::LocalCloud>& cloud = demo.cloud;
    EnvironmentConfig::setFunctionsBaseUrl(cloud->functionsBaseUrl());
    auto& db = cloud->firestore();
    busyday::fillDay(*cloud->store(), static_cast<int>(state.range(0)));
    // The register and its open session must exist before the cubits load them below. The session
    // names the same register, organization and branch that the cashier's screen fetches.
    testsupport::await(db.collection("registers").doc("caja-1").update(cloud::Map{{"requireCashBreakdown", false}}));
    testsupport::await(db.collection("register-sessions")
                           .doc("bench-session")
                           .set(cloud::Map{{"registerId", "caja-1"},
                                           {"orgId", "org-demo"},
                                           {"branchId", "suc-centro"},
                                           {"status", "open"},
                                           {"baseCashMXN", 0.0},
                                           {"openedAt", cloud::Timestamp::now()}}));

    // The printer name has to be the same in the recorder's list, the saved preference and the
    // service. The recorder is declared before the scoped override, so it outlives it.
    corvane::printing::RecordingRawPrinter printer(QStringList{"EPSON_TM"});
    corvane::printing::ScopedRawPrinter usePrinter(printer);
    corvane::Preferences::setString("selectedSalesPrinter", "EPSON_TM");
    PrinterConfigService::setSalesPrinter("EPSON_TM");

    {
        // The inner block ends the screen, the checkout and the cubits while the cloud and the
        // recording printer are still alive.
        AppScope scope;
        registerRepositories(scope);
        registerStateHolders(scope);
        QWidget screen;
        screen.resize(1280, 720);
        scope.attachTo(&screen);
        screen.show();
        // Signing in comes first, then the organization, branch and register are loaded one after
        // another, each awaited, so the checkout starts with its state in place.
        testsupport::await(scope.get<AuthCubit>().login("cajero@corvane.test", demo.password));
        testsupport::await(scope.get<OrganizationCubit>().fetchMyOrganization("org-demo"));
        testsupport::await(scope.get<BranchCubit>().fetchBranchById(std::string("suc-centro")));
        testsupport::await(scope.get<CajaCubit>().fetchCajasByCajaId("caja-1"));
        SalesScreenHooks hooks;
        hooks.takeaway = [] { return false; };
        SalesCheckout checkout(&screen, hooks);
        auto& cart = scope.get<CartCubit>();
        std::vector<Product> products;
        for (const char* id : {"prod-hamburguesa", "prod-refresco", "paq-combo"}) {
            const cloud::DocumentSnapshot d = testsupport::await(db.collection("products").doc(id).get());
            products.push_back(Product::fromJson(d.data()));
        }
        // An error set before the loop makes it run zero iterations, so the lines after it still
        // clean up as usual.
        if (!scope.get<AuthCubit>().currentUser()) state.SkipWithError("the cashier could not sign in");

        qint64 opening = 0;
        for (auto _ : state) {
            for (const Product& p : products) cart.addToCart(p, {});
            // The recorder keeps the documents of earlier iterations, so a new receipt shows only
            // as a count above this one.
            const std::size_t printed = printer.documents().size();
            bool finished = false;
            // The coroutine takes its references as parameters and not as captures, because
            // captures live in the lambda object and not in the coroutine's frame. The flag is set
            // only once pay() has run to its end.
            auto press = [](SalesCheckout& c, bool& f) -> QCoro::Task<void> {
                co_await c.pay();
                f = true;
            };
            QElapsedTimer clock;
            clock.start();
            auto task = press(checkout, finished);
            LightPaymentModal* modal = nullptr;
            // pay() is suspended while the modal is open, so the event loop has to turn here until
            // the modal appears among the open dialogs.
            waitUntil([&] {
                for (QDialog* d : viewkit::openDialogs())
                    if (auto* m = dynamic_cast<LightPaymentModal*>(d)) modal = m;
                return modal != nullptr;
            });
            if (!modal) {
                state.SkipWithError("the light payment modal did not open");
                break;
            }
            // Only the time from the press to the modal is added; the iteration's own time also
            // covers filling the cart and everything up to the receipt.
            opening += clock.nsecsElapsed();
            // The method is chosen before confirming, as a cashier would do it; both buttons are
            // found by object name.
            modal->findChild<QPushButton*>("MethodChip_card")->click();
            modal->findChild<QPushButton*>("ConfirmButton")->click();
            // Waits for both the receipt and the end of pay(), in whichever order they come. The
            // coroutine writes to this iteration's finished flag, so a successful iteration must
            // not end before it does.
            if (!waitUntil([&] { return printer.documents().size() > printed && finished; })) {
                state.SkipWithError("no receipt");
                break;
            }
        }
        // Nanoseconds become milliseconds per sale: 800,000,000 ns over 40 iterations give 20. The
        // lower bound of 1 avoids dividing by zero when the loop was skipped.
        state.counters["modal_ms"] = benchmark::Counter(static_cast<double>(opening) / 1e6 /
                                                        std::max<double>(1, static_cast<double>(state.iterations())));
        scope.closeAll();
    }
    // The base URL is a static setting, so it is cleared here and does not keep pointing at this
    // cloud after the function returns.
    EnvironmentConfig::setFunctionsBaseUrl({});
}
// The argument is the number of orders already in the day. The iteration count is fixed, so each
// run puts the same number of sales on top of them.
BENCHMARK(BM_CheckoutToReceipt)->Unit(benchmark::kMillisecond)->Arg(300)->Iterations(40);

}  // namespace
