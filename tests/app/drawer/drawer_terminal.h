#pragma once
// A terminal at the counter of the demo installation on a served cloud (SQLite or PostgreSQL): the root view's
// repositories and state holders with the demo cashier signed in, the sales screen's checkout and the
// orders view, both driven through their real dialogs, and the register opened, counted on the real
// "Arqueo de caja" page and closed through the register function. The test keeps the drawer: every bill
// and coin the customer hands over or the cashier hands back.

#include "app/app_registry.h"
#include "features/cajas/presentation/pages/cash_close_widget.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/sales/domain/entities/cash_breakdown.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/conformance/store_targets.h"
#include "localcloud/serve/remote_fixture.h"
#include "localcloud/serve/server_thread.h"
#include "viewkit/navigator.h"

#include <QTemporaryDir>
#include <QWidget>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

namespace drawer {

inline const std::string kCashierEmail = "cajero@corvane.test";
inline const std::string kKeeperEmail = "supervisor@corvane.test";
inline const std::string kPassword = "turno-de-prueba-1";

// What a close found: the register function's figures, in cents.
struct Closed {
    std::int64_t expected = -1;
    std::int64_t counted = -1;
    std::int64_t difference = -1;
};

// Parameters: the store ("sqlite", or "postgresql" when CORVANE_TEST_POSTGRES names a server) and the case.
class DrawerTerminal : public ::testing::TestWithParam<std::tuple<std::string, std::string>> {
protected:
    void SetUp() override;
    void TearDown() override;

    // ---- the register, through the register function and the "Arqueo de caja" page -----------------------
    void openRegister(const CashBreakdown& opening);
    // The drawer counted on the real page, confirmed and closed.
    Closed countAndClose(const CashBreakdown& counted, const QString& grab = {});
    // "Saldo teórico" as the register panel works it out from the register's movements.
    std::int64_t theoreticalCents();
    // Cash to the hub, approved by its keeper; false when a function refused it.
    bool transferToHub(double amount);

    // ---- the sales screen -----------------------------------------------------------------------------------
    // The register asks for counted cash or not (the light payment), as its administrator sets it.
    void requireCount(bool on);
    // The organisation's dollar price, for the terminal and the functions.
    void setDollarPrice(double price);
    // "Pagar" for a cart of that total, counted cash in and counted change out; the new order's id.
    std::string payCounted(double total, const CashBreakdown& in, const CashBreakdown& out);
    // "Pagar" through the light payment: keys on the pad, read as dollars when asked.
    std::string payLight(double total, const QString& keys, bool dollars);
    std::string payByCard(double total);
    // An order for the kitchen, unpaid.
    std::string kitchenOrder(double total);

    // ---- the orders view --------------------------------------------------------------------------------------
    bool payOrderCounted(const std::string& orderId, const CashBreakdown& in, const CashBreakdown& out);
    bool payOrderLight(const std::string& orderId, const QString& keys, bool dollars);
    bool cancelWithRefund(const std::string& orderId);

    // The refund the functions recorded for an order, in cents.
    std::int64_t refundedCents(const std::string& orderId);
    // An order as the functions wrote it.
    cloud::Map order(const std::string& orderId);
    std::string error;

private:
    void cart(double total);
    bool countCash(const CashBreakdown& in, const CashBreakdown& out);
    bool payInModal(const QString& keys, bool dollars);
    bool payFromCard(const std::string& orderId, bool counted, const std::function<bool()>& inDialogs);
    std::string runCheckout(const std::function<bool()>& inDialogs);
    OrdersPosPage* showOrders();
    void leaveOrders();
    // The order finished from its card unless it already is.
    bool finishedOrFinish(const std::string& orderId);
    // The first of the named buttons shown on the order's card, tapped.
    bool tapCardButton(const std::string& orderId, const QStringList& names);
    // A register operation of the hub's keeper, signed in on a terminal of her own.
    void asKeeper(cloud::Map payload);
    bool fail(const std::string& why);

    std::unique_ptr<conformance::StoreTarget> target_;
    QTemporaryDir dir_;
    QString store_;
    std::unique_ptr<localcloud::ServerThread> server_;
    std::unique_ptr<localcloud::RemoteCloud> terminal_;
    std::unique_ptr<localcloud::RemoteCloud> keeper_;
    std::shared_ptr<cloud::DocumentBackend> db_;
    std::unique_ptr<AppScope> scope_;
    std::unique_ptr<QWidget> host_;
    viewkit::Navigator* nav_ = nullptr;
    QWidget* screen_ = nullptr;
    SalesCheckout* checkout_ = nullptr;
    int saleSeq_ = 0;
    std::set<std::string> closedSessions_;
};

}  // namespace drawer
