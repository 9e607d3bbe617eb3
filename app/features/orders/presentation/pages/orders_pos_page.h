#pragma once
// "Ordenes": the day's orders of the active branch, live, in three columns (in the kitchen, finished
// and owing, paid), each order a card with its actions (pay, finish, cancel, print, assign a customer,
// invoice). The page writes nothing itself: payments and cancellations go to the cloud functions
// through SalesCubit, finishing and the customer through OrderCubit, and every change comes back
// through the live list. A changed order rebuilds only its own card.
//
//   pos->setContent(new OrdersPosPage);
#include "features/orders/domain/order_operations.h"
#include "features/orders/presentation/pages/order_card.h"
#include "viewkit/list_model.h"

#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class AuthCubit;
class ModelWidgetList;
class OrderCubit;
class OrganizationCubit;
class CategoryCubit;
class BranchInventoryCubit;
class ContactCubit;
class QLabel;
class QStackedWidget;
class QVBoxLayout;
struct Caja;
namespace viewkit {
enum class Notice;
}
struct Sale;

class OrdersPosPage : public QWidget {
public:
    explicit OrdersPosPage(QWidget* parent = nullptr);
    ~OrdersPosPage() override;

    // Cards made since the page opened (a rebuild that keeps a card does not count).
    int cardsBuilt() const { return cardsBuilt_; }
    // The cards shown now, per column, top to bottom.
    std::vector<OrderCard*> cardsOf(ordersview::Column column) const;

    // The actions behind a card's buttons; public so that tests can start them as a tap would.
    QCoro::Task<void> _payOrder(SaleOrder order);
    QCoro::Task<std::optional<Caja>> _loadActiveRegister();
    QCoro::Task<void> _printSaleReceipt(Sale sale, bool isAccountStatement);
    QCoro::Task<void> _finishOrder(SaleOrder order);
    QCoro::Task<void> _showCancelOrderDialog(SaleOrder order);
    QCoro::Task<void> _printKitchenOrder(SaleOrder order);
    QCoro::Task<void> _printKitchenPlain(SaleOrder order);
    QCoro::Task<void> _printOrder(SaleOrder order);
    QCoro::Task<void> _assignClient(SaleOrder order);
    QCoro::Task<void> _showInvoiceOptions(SaleOrder order);
    void _showInvoiceInfo(const SaleOrder& order);

    // Records a payment already captured (steps after the dialogs); exposed for the payment paths.
    QCoro::Task<void> submitPayment(SaleOrder order, Caja caja, ordersview::PaymentCapture capture);

    // How long a payment waits for the register to be read when it is not loaded (a cloud that does not
    // answer): then the cashier is told and nothing opens late.
    static constexpr std::chrono::milliseconds kRegisterReadLimit{10000};
    static void setRegisterReadLimitForTests(std::chrono::milliseconds limit);

private:
    using OrderCardListModel = viewkit::ListModel<OrderCardModel>;
    struct ColumnView {
        OrderCardListModel* model = nullptr;  // the column's cards, kept in step row by row
        ModelWidgetList* cards = nullptr;     // one card per row: a changed row rebuilds only its card
        QLabel* count = nullptr;
    };

    void initState();
    // The cloud came back after it was lost: loads again what the view loaded (what failed meanwhile, and
    // what changed); the live lists register again by themselves.
    void reloadAfterReconnect();
    // Sends again every payment and cancellation whose answer never came, to learn (and tell) their outcome.
    void resendKeptOperations();
    void build();
    void buildColumns();
    OrderCardModel modelFor(const SaleOrder& order, ordersview::Column column, std::optional<double> dollarPrice) const;
    OrderCardActions actionsFor(const std::string& orderId);
    const SaleOrder* findShown(const std::string& orderId) const;
    // The organisation's dollar price; none while it has not loaded.
    std::optional<double> dollarPrice() const;
    void notify(const QString& message, viewkit::Notice kind,
                std::chrono::milliseconds duration = std::chrono::seconds(4));
    // Marks an order's action as in hand (its button shows it) or done, and redraws its card.
    void setWorking(std::set<std::string>& ids, const std::string& orderId, bool working);
    // Sends the cancellation (none: the one kept for that order, again) and tells how it went.
    QCoro::Task<void> _cancelOrderInBackground(std::string orderId, std::optional<SaleCancellationRequest> request,
                                               std::string number);
    // Sends a payment (`resume`: the one kept for its order, again), prints its receipt once recorded and
    // tells how it went; `number` names the order to the cashier.
    QCoro::Task<void> sendPayment(OrderPayment payment, bool resume, std::string number);
    // The payment dialogs: counted cash with the change to hand back, or the light payment modal;
    // nothing when the cashier backs out. Dollars are valued at the organisation's price as the dialogs
    // valued them; none are taken while it is not known.
    QCoro::Task<std::optional<ordersview::PaymentCapture>> captureCountedCash(double due);
    QCoro::Task<std::optional<ordersview::PaymentCapture>> captureLightPayment(SaleOrder order, double outstanding);
    // The change handed out, counted; nothing when the cashier backs out.
    QCoro::Task<std::optional<CashBreakdown>> captureChange(double amount);

    AuthCubit* auth_ = nullptr;
    OrderCubit* orders_ = nullptr;
    OrganizationCubit* organization_ = nullptr;
    CategoryCubit* categories_ = nullptr;
    BranchInventoryCubit* inventory_ = nullptr;
    ContactCubit* contacts_ = nullptr;
    std::optional<std::vector<ordersview::ContactName>> contactNames_;  // while the contacts are loaded

    // What each shown row of a column was built from: a later list rebuilds only the rows whose order,
    // flags or page-wide inputs changed; the other rows stay, unbuilt and uncompared.
    struct BuiltRow {
        std::shared_ptr<const SaleOrder> order;
        bool expanded = false;
        bool paying = false;
        bool finishing = false;
        std::uint64_t generation = 0;
    };
    std::array<std::unordered_map<std::string, BuiltRow>, 3> builtRows_;
    std::uint64_t generation_ = 0;  // advanced when what every card shows changes (price, customers, catalogue)

    std::set<std::string> _expandedOrderIds;
    std::set<std::string> _hiddenOrderIds;
    std::set<std::string> _payingOrderIds;
    std::set<std::string> _finishingOrderIds;

    QStackedWidget* body_ = nullptr;
    QWidget* loading_ = nullptr;
    QLabel* error_ = nullptr;
    QWidget* columns_ = nullptr;
    QWidget* empty_ = nullptr;
    std::array<ColumnView, 3> views_;
    int cardsBuilt_ = 0;
    bool buildQueued_ = false;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};
