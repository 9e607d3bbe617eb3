#pragma once
// The terminal: a narrow side menu ("Inicio", "Menu", "Ordenes", "Promos", "Ajustes") with the badge of the
// day's open orders, and the page of the selected entry beside it. Opened by the dashboard.
//
// It opens fully only for a user with both a branch and a register: then it starts the day's live order
// list of the branch and listens to its states for the automatic printing (onOrderStateChanged). Without
// them it starts nothing and shows a red notice naming what is missing; the page stays usable.
// Leaving the page cancels only its own listener; the order list keeps running in its state holder.

#include "features/orders/presentation/cubits/order_states.h"
#include "viewkit/cubit.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <set>
#include <string>

class OrderCubit;
class OrganizationCubit;
class QLabel;
class QFrame;
class QVBoxLayout;
class QAbstractButton;

class PosPage : public QWidget {
public:
    explicit PosPage(QWidget* parent = nullptr);
    ~PosPage() override;

    // The entry names of the side menu, in order.
    static const QStringList& entryNames();
    // Orders that are not completed or finished (letter case ignored); cancelled and pending ones count.
    static int openOrderCount(const OrdersStates& state);
    // The red notice's text for a user without a branch or a register.
    static QString configurationNotice(const std::optional<std::string>& branchId,
                                       const std::optional<std::string>& cajaId);

    const QString& selectedEntry() const { return selected_; }
    // Makes `name` the selected entry and shows its page, made anew.
    void selectEntry(const QString& name);
    QWidget* currentPage() const { return page_; }
    bool started() const { return orderSubscription_.active(); }
    const std::set<std::string>& handledOrderIds() const { return handledOrderIds_; }

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void start();
    QWidget* buildSideMenu();
    QWidget* makePage(const QString& name);
    void updateBadge(const OrdersStates& state);
    void moveHighlight(bool animate);
    // Each new state of the day's order list while the terminal is open: the automatic printing of new
    // orders takes its orders from here (handledOrderIds_ keeps those already taken).
    void onOrderStateChanged(const OrdersStates& state);

    QString selected_ = QStringLiteral("Inicio");
    std::set<std::string> handledOrderIds_;
    QPointer<OrderCubit> orderCubit_;
    QPointer<OrganizationCubit> organizationCubit_;
    viewkit::Subscription orderSubscription_;
    viewkit::Subscription badgeSubscription_;

    QLabel* badgeCount_ = nullptr;
    QFrame* highlight_ = nullptr;
    QWidget* entriesBox_ = nullptr;
    std::vector<QAbstractButton*> entries_;
    QVBoxLayout* pageArea_ = nullptr;
    QPointer<QWidget> page_;
};
