// Every centavo of a cash payment has a place: a table of shifts at the counter, each paid through the real
// count dialogs, light payment and orders view on a served cloud (SQLite and PostgreSQL), then counted on the
// real "Arqueo de caja" page and closed through the register function. The test keeps the drawer as the
// cashier's hands do (every bill and coin handed over or back); a drawer holding exactly that closes at
// 0.00, and one $20 short closes at -20.00. "Saldo teórico" is the drawer's worth before each close.
#include "common/money.h"
#include "drawer_terminal.h"
#include "features/sales/domain/cash_rule.h"

#include <gtest/gtest.h>

#include <variant>

using namespace drawer;

namespace {

using C = CashBreakdown;

// The opening cash: 500 pesos, with coins for change.
const C kOpening{.bill100 = 2, .bill50 = 1, .bill20 = 4, .coin10 = 10, .coin5 = 6, .coin2 = 10, .coin1 = 20};

// "Pagar" with counted cash: the cart's total, the bills and coins handed over, the change counted back.
struct Counted {
    double total;
    C in, out;
};
// "Pagar" through the light payment in cash: keys typed on the pad (dollars when asked); the customer's
// bills and the change the modal asks for, counted back by the cashier's hands.
struct Light {
    double total;
    QString keys;
    bool dollars;
    C in, out;
};
struct Card {
    double total;
};
// An order sent to the kitchen, unpaid; the orders view pays it later.
struct Kitchen {
    double total;
};
// The orders view pays the row's n-th order.
struct PayOrder {
    int order;
    C in, out;
};
struct PayOrderLight {
    int order;
    QString keys;
    bool dollars;
    C in, out;
};
// The row's n-th order cancelled with its money given back ("Devolución normal"), in these bills.
struct Refund {
    int order;
    C out;
};
// Cash sent to the hub: the amount typed, the bills that leave the drawer.
struct Transfer {
    double amount;
    C out;
};
struct DollarPrice {
    double price;
};
using Step = std::variant<Counted, Light, Card, Kitchen, PayOrder, PayOrderLight, Refund, Transfer, DollarPrice>;

struct Row {
    const char* name;
    std::vector<Step> steps;
};

const std::vector<Row>& rows() {
    static const std::vector<Row> r{
        {"pesos_exact", {Counted{125, C{.bill100 = 1, .bill20 = 1, .coin5 = 1}, {}}}},
        {"pesos_with_change", {Counted{149, C{.bill200 = 1}, C{.bill50 = 1, .coin1 = 1}}}},
        {"price_with_centavos",
         {Counted{149.99, C{.bill100 = 1, .bill50 = 1}, C{.coin1 = 1}},  // charged 149
          Light{89.50, "100", false, C{.bill100 = 1}, C{.coin10 = 1, .coin1 = 1}}}},
        {"settled_41_then_0_50",
         {Kitchen{41.50}, PayOrder{0, C{.bill50 = 1}, C{.coin5 = 1, .coin2 = 2}},  // 41 first
          PayOrder{0, C{.coin1 = 1}, C{.coin1 = 1}}}},  // 0.50 on a coin: the change rounds up, the coin back
        {"dollars_at_17_50",
         {Counted{114, C{.dollar1 = 7}, C{.coin5 = 1, .coin2 = 2}},  // 122.50 credited 123: 9 back
          Light{114, "7", true, C{.dollar1 = 7}, C{.coin5 = 1, .coin2 = 2}}, Kitchen{80},
          PayOrderLight{2, "5", true, C{.dollar1 = 5}, C{.coin5 = 1, .coin2 = 1, .coin1 = 1}}}},
        {"dollars_at_17_30",
         {DollarPrice{17.3}, Counted{80, C{.dollar1 = 5}, C{.coin5 = 1, .coin2 = 1}},  // 86.50 credited 87: 7 back
          Light{80, "5", true, C{.dollar1 = 5}, C{.coin5 = 1, .coin2 = 1}}, Kitchen{120},
          PayOrder{2, C{.bill100 = 1, .dollar1 = 2}, C{.coin10 = 1, .coin5 = 1}}}},  // 134.60: 15
        {"cash_and_card", {Counted{89, C{.bill100 = 1}, C{.coin10 = 1, .coin1 = 1}}, Card{114}}},
        {"refund",
         {Counted{114, C{.dollar1 = 7}, C{.coin5 = 1, .coin2 = 2}},
          Refund{0, C{.bill100 = 1, .coin10 = 1, .coin2 = 2}}}},  // what the sale left, 113.50, is 114 back
        {"transfer_to_hub", {Counted{200, C{.bill200 = 1}, {}}, Transfer{150, C{.bill100 = 1, .bill50 = 1}}}},
    };
    return r;
}

C plus(C a, const C& b) {
    for (const CashDenomination& d : kCashDenominations) a.*d.count += b.*d.count;
    return a;
}

class DrawerClose : public DrawerTerminal {};

}  // namespace

TEST_P(DrawerClose, AHeldDrawerClosesAtZeroAndAShortOneAtWhatIsMissing) {
    if (IsSkipped() || HasFatalFailure()) return;
    const std::string rowName = std::get<1>(GetParam());
    const Row* row = nullptr;
    for (const Row& r : rows())
        if (rowName == r.name) row = &r;
    ASSERT_TRUE(row);
    for (const bool short20 : {false, true}) {
        SCOPED_TRACE(short20 ? "short by 20" : "as handled");
        setDollarPrice(17.5);
        openRegister(kOpening);
        C drawer = kOpening;
        double price = 17.5;
        std::vector<std::string> orders;
        auto take = [&](const C& in, const C& out) {
            drawer = plus(drawer, in);
            ASSERT_TRUE(drawer.covers(out)) << "the drawer cannot hand that out";
            drawer = drawer.minus(out);
        };
        auto worth = [&](const C& c) { return cashrule::drawerCents(c, price); };
        for (const Step& step : row->steps) {
            if (auto* s = std::get_if<Counted>(&step)) {
                requireCount(true);
                const std::string id = payCounted(s->total, s->in, s->out);
                ASSERT_FALSE(id.empty()) << error;
                orders.push_back(id);
                take(s->in, s->out);
            } else if (auto* s = std::get_if<Light>(&step)) {
                requireCount(false);
                const std::string id = payLight(s->total, s->keys, s->dollars);
                ASSERT_FALSE(id.empty()) << error;
                orders.push_back(id);
                // The modal asked for the change the cashier counts back.
                EXPECT_EQ(std::llround(order(id).get("cashChange").numberOr(-1) * 100),
                          cashrule::creditedCents(s->out, price));
                take(s->in, s->out);
            } else if (auto* s = std::get_if<Card>(&step)) {
                requireCount(false);
                ASSERT_FALSE(payByCard(s->total).empty()) << error;
            } else if (auto* s = std::get_if<Kitchen>(&step)) {
                const std::string id = kitchenOrder(s->total);
                ASSERT_FALSE(id.empty());
                orders.push_back(id);
            } else if (auto* s = std::get_if<PayOrder>(&step)) {
                ASSERT_TRUE(payOrderCounted(orders.at(s->order), s->in, s->out)) << error;
                take(s->in, s->out);
            } else if (auto* s = std::get_if<PayOrderLight>(&step)) {
                ASSERT_TRUE(payOrderLight(orders.at(s->order), s->keys, s->dollars)) << error;
                EXPECT_EQ(std::llround(order(orders.at(s->order)).get("cashChange").numberOr(-1) * 100),
                          cashrule::creditedCents(s->out, price));
                take(s->in, s->out);
            } else if (auto* s = std::get_if<Refund>(&step)) {
                ASSERT_TRUE(cancelWithRefund(orders.at(s->order))) << error;
                EXPECT_EQ(refundedCents(orders.at(s->order)), worth(s->out));
                take({}, s->out);
            } else if (auto* s = std::get_if<Transfer>(&step)) {
                ASSERT_TRUE(transferToHub(s->amount)) << error;
                take({}, s->out);
            } else if (auto* s = std::get_if<DollarPrice>(&step)) {
                setDollarPrice(s->price);
                price = s->price;
            }
        }
        EXPECT_EQ(theoreticalCents(), worth(drawer)) << "\"Saldo teórico\" is not what the drawer holds";
        C counted = drawer;
        if (short20) counted = counted.minus(C{.bill20 = 1});
        const QString grab = QStringLiteral("cash_close_widget_%1_%2%3")
                                 .arg(QString::fromStdString(std::get<0>(GetParam())), QString::fromStdString(rowName),
                                      short20 ? QStringLiteral("_short") : QString());
        const Closed closed = countAndClose(counted, grab);
        EXPECT_EQ(closed.expected, worth(drawer));
        EXPECT_EQ(closed.counted, worth(counted));
        EXPECT_EQ(closed.difference, short20 ? -2000 : 0)
            << "expected " << corvane::money::twoDecimals(closed.expected / 100.0) << ", counted "
            << corvane::money::twoDecimals(closed.counted / 100.0);
    }
}

INSTANTIATE_TEST_SUITE_P(Stores, DrawerClose,
                         ::testing::Combine(::testing::Values("sqlite", "postgresql"), ::testing::ValuesIn([] {
                                                std::vector<std::string> names;
                                                for (const Row& r : rows()) names.push_back(r.name);
                                                return names;
                                            }())),
                         [](const auto& info) { return std::get<0>(info.param) + "_" + std::get<1>(info.param); });
