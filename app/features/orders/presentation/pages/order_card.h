#pragma once
// One order of the orders view as a card: number, service, status, time, customer, source, reference,
// kitchen notes, the lines grouped by category, the amounts and the action buttons. A card is built
// from an OrderCardModel and never changes: the page builds a new card when the model changes.
#include "features/orders/domain/entities/sale_order.h"
#include "features/orders/presentation/pages/orders_view_rules.h"

#include <QFrame>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QBoxLayout;
class QWidget;

// Everything a card shows; two equal models draw the same card.
struct OrderCardModel {
    SaleOrder order;
    ordersview::Column column = ordersview::Column::inProgress;
    bool expanded = false;
    bool paying = false;                // its payment is in hand: the pay button shows it is working
    bool finishing = false;             // its finish is being written: the finish button shows it is working
    std::optional<double> dollarPrice;  // none while the organisation has not loaded
    std::string clientName;             // shown when the order has a client id
    bool linesShown = false;
    bool categoriesLoaded = false;
    // Resolved headings and their lines (only when the lines are shown and the categories are loaded).
    std::vector<std::pair<std::string, std::vector<SaleProduct>>> groups;

    bool isCompleted() const { return column != ordersview::Column::inProgress; }
    bool operator==(const OrderCardModel&) const = default;
};

// What the card's buttons do; the page fills them in.
struct OrderCardActions {
    std::function<void()> printKitchen;  // column 1, with the order's flags
    std::function<void()> cancel;
    std::function<void()> finish;
    std::function<void()> pay;
    std::function<void()> assignClient;
    std::function<void()> requestInvoice;
    std::function<void()> showInvoice;
    std::function<void()> printReceipt;
    std::function<void()> printKitchenPlain;  // column 2, without the flags
    std::function<void()> toggleExpanded;
};

class OrderCard : public QFrame {
public:
    OrderCard(OrderCardModel model, OrderCardActions actions, QWidget* parent = nullptr);
    const OrderCardModel& model() const { return model_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* buildHeader();
    QWidget* buildLines();
    QWidget* buildLine(const SaleProduct& line, bool shaded);
    QWidget* buildFooter();

    OrderCardModel model_;
    OrderCardActions actions_;
    QBoxLayout* footerLayout_ = nullptr;
    QBoxLayout* headerLayout_ = nullptr;
    QWidget* headerInfo_ = nullptr;
    QWidget* headerButtons_ = nullptr;
    QWidget* footerButtons_ = nullptr;
};
