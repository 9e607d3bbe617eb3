/*
 * Runs the orders page on a seeded local cloud and lets tests drive it like a cashier. Setup
 * leaves an employee signed in and a register open but creates no page: a test places its orders
 * first, then opens the page, and the helpers that look up cards dereference that page, so they
 * come after it. An order can be read from two sides, as its card shows it and as the store holds
 * it. The two can differ for a moment after a write, so the waits poll instead of checking once.
 */
#pragma once
// The orders view on a whole local cloud: the seeded installation, the cashier signed in through the
// real auth state holder, the register open, and the root view's repositories and state holders.
#include "app/app_registry.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/domain/entities/caja.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/pos/services/printer_config_service.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "platform/printing/recording_raw_printer.h"
#include "services/functions_client.h"
#include "services/register_orchestrator.h"
#include "support/app_style.h"
#include "support/screens.h"
#include "support/test_cloud.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QDialog>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>

using namespace std::chrono_literals;

// Member order matters because destruction runs backwards: the host widget goes before the scope
// it is attached to, and the scope before the cloud.
class OrdersPageTest : public ::testing::Test {
protected:
    // A failed ASSERT here returns from SetUp; the test body is then skipped, but TearDown still
    // runs, possibly with no page and no printer set.
    void SetUp() override {
        cloud_.seed();
        // Written straight into the store before anyone signs in. The lines built by placePending
        // and placePaid carry these two category ids.
        cloud_.store->bulkSet({
            {"categories/cat-hamb", cloud::Map{{"id", "cat-hamb"},
                                               {"name", "Hamburguesas"},
                                               {"orgId", "org-demo"},
                                               {"branchId", "suc-centro"},
                                               {"active", true}}},
            {"categories/cat-beb", cloud::Map{{"id", "cat-beb"},
                                              {"name", "Bebidas"},
                                              {"orgId", "org-demo"},
                                              {"branchId", "suc-centro"},
                                              {"active", true}}},
        });
        cloud_.signIn(cloud_.cashier);
        registerRepositories(scope_);
        // The cancellation also carries the installation's public Web API key; any text does here.
        scope_.put<SaleRepo>(std::make_unique<FirebaseSalesRepo>([] { return FunctionsClient::currentIdToken(); },
                                                                 [] { return QString("web-api-key"); }));
        // Comes after the SaleRepo is put into the scope, so the sales state holder is registered
        // with that repository already in place.
        registerStateHolders(scope_);
        host_.resize(1280, 720);
        // openPage adds the navigator to this widget's layout, which puts the page below the
        // widget that carries the scope.
        scope_.attachTo(&host_);
        auto* layout = new QVBoxLayout(&host_);
        layout->setContentsMargins(0, 0, 0, 0);
        host_.show();

        testsupport::await(auth().login(cloud_.cashier.email, cloud_.cashier.password));
        ASSERT_TRUE(testsupport::spinUntil([&] { return auth().is<Authenticated>(); }, 20s));
        ASSERT_TRUE(auth().currentUser().has_value());
        openRegister();
        // The printing layer now holds a pointer to a member of this fixture, so TearDown has to
        // take it back before spooler_ is destroyed.
        corvane::printing::setRawPrinter(&spooler_);
        PrinterConfigService::resetForTests();
        PrinterConfigService::setSalesPrinter("Caja");
        PrinterConfigService::setKitchenPrinter("Cocina");
    }
    // Runs while the scope and the cloud still exist, so the page is torn down with its state
    // holders alive. Deleting the navigator also removes it from host_, which therefore won't
    // delete it again; if openPage was never called, nav_ is null and the delete does nothing.
    void TearDown() override {
        delete nav_;  // the page is its home
        PrinterConfigService::resetForTests();
        corvane::printing::setRawPrinter(nullptr);
    }

    AuthCubit& auth() { return scope_.get<AuthCubit>(); }
    SalesCubit& sales() { return scope_.get<SalesCubit>(); }
    OrderCubit& orders() { return scope_.get<OrderCubit>(); }

    // Opens caja-1, the register both order helpers sell on, with 500 pesos of base cash.
    void openRegister() {
        cloud::Map payload{{"action", "open"},
                           {"orgId", "org-demo"},
                           {"branchId", "suc-centro"},
                           {"registerId", "caja-1"},
                           {"createdBy", cloud::Map{{"employeeId", "EMP-0001"}}},
                           {"baseCashMXN", 500.0}};
        RegisterOrchestrator op;
        testsupport::await(op.update(std::move(payload)));
    }

    // Needs the layout SetUp gave host_. The wait uses EXPECT because ASSERT can't be used in a
    // function that returns a value, so after a timeout the test goes on with a page whose orders
    // may not be loaded.
    OrdersPosPage* openPage() {
        nav_ = new viewkit::Navigator;
        host_.layout()->addWidget(nav_);
        page_ = new OrdersPosPage;
        nav_->setHome(page_);
        EXPECT_TRUE(testsupport::spinUntil([&] { return orders().is<OrdersLoaded>(); }, 10s));
        return page_;
    }

    // Repeats id, name and price in the embedded product, so the line and its product agree; the
    // category goes only into the product.
    static SaleProduct line(const std::string& id, const std::string& name, double price, int quantity,
                            const std::string& category) {
        SaleProduct l;
        l.id = id;
        l.name = name;
        l.price = price;
        l.quantity = quantity;
        Product p;
        p.id = id;
        p.name = name;
        p.price = price;
        p.categoria = category;
        l.product = p;
        return l;
    }

    // An unpaid order for the kitchen, through the sale function; returns the order id.
    std::string placePending(double total, const std::string& reference = {}, bool takeaway = false) {
        Sale s;
        // The shared counter keeps ids distinct within a test: the first is 1700000000001,
        // whichever helper asks. The id returned below is the one the function answers with, not
        // this one.
        s.id = std::to_string(1700000000000 + ++saleSeq_);
        s.orgId = "org-demo";
        s.branchId = "suc-centro";
        s.cajaId = "caja-1";
        s.warehouseId = "alm-centro";
        s.type = "Pendiente";
        s.paymentStatus = "pending";
        s.balance = total;
        // The drink is fixed at 25 and the burger takes the rest, so 41.25 gives 16.25 + 25. A
        // total of 25 or less would leave the burger free or negative.
        s.products = {line("prod-hamburguesa", "Hamburguesa clásica", total - 25, 1, "cat-hamb"),
                      line("prod-refresco", "Refresco", 25, 1, "cat-beb")};
        s.total = total;
        s.isTakeaway = takeaway;
        if (!reference.empty()) s.tableOrCustomerName = reference;
        s.timestamp = corvane::DateTime::now();
        s.createdBy = SaleCreatedBy{"Ana EMP-0001", "EMP-0001"};
        FunctionResult r = testsupport::await(sales().createSale(s));
        EXPECT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
        return r.get("createdSaleId").stringOr("");
    }

    // A sale paid in cash in full; returns the order id.
    std::string placePaid(double total) {
        Sale s;
        s.id = std::to_string(1700000000000 + ++saleSeq_);
        s.orgId = "org-demo";
        s.branchId = "suc-centro";
        s.cajaId = "caja-1";
        s.warehouseId = "alm-centro";
        s.type = "Efectivo";
        s.products = {line("prod-hamburguesa", "Hamburguesa clásica", total, 1, "cat-hamb")};
        s.total = total;
        s.totalPaid = total;
        s.cashReceived = total;
        s.cashChange = 0.0;
        s.paymentMethod = "cash";
        s.paymentForm = "01";
        // The cast drops the remainder, so the counted bills match the cash received only for
        // multiples of 100: 100 gives one bill, but 250 would give two.
        s.cashBreakdown = CashBreakdown{.bill100 = static_cast<std::int64_t>(total / 100)};
        s.timestamp = corvane::DateTime::now();
        s.createdBy = SaleCreatedBy{"Ana EMP-0001", "EMP-0001"};
        FunctionResult r = testsupport::await(sales().createSale(s));
        EXPECT_TRUE(isSuccess(r)) << cloud::toJsonText(r.reply());
        return r.get("createdSaleId").stringOr("");
    }

    // Tests call this on unpaid orders before opening the page, since a finished order with a
    // balance is what they expect in the toPay column.
    void finish(const std::string& id) { testsupport::await(orders().updateOrderStatus(id)); }

    std::vector<std::string> column(ordersview::Column c) {
        std::vector<std::string> ids;
        for (OrderCard* card : page_->cardsOf(c)) ids.push_back(card->model().order.id);
        return ids;
    }
    static bool has(const std::vector<std::string>& ids, const std::string& id) {
        return std::find(ids.begin(), ids.end(), id) != ids.end();
    }
    // Waits until the order's card stands in that column (or in none, for std::nullopt).
    bool cardIn(const std::string& id, std::optional<ordersview::Column> c) {
        return testsupport::spinUntil(
            [&] {
                for (int i = 0; i < 3; ++i) {
                    const bool here = has(column(static_cast<ordersview::Column>(i)), id);
                    // Every column must agree: the card is present in the wanted one and absent
                    // from the other two. A card seen in two columns keeps the wait going, and
                    // with std::nullopt any sighting does.
                    if (here != (c && static_cast<int>(*c) == i)) return false;
                }
                return true;
            },
            10s);
    }
    // The order as its card shows it now.
    SaleOrder card_(const std::string& id) {
        // Falls back to a default order when no card has the id, so a caller polling a balance
        // doesn't crash while the card is missing.
        OrderCard* c = card(id);
        return c ? c->model().order : SaleOrder{};
    }
    // Returns the page's own widget, or null when no column has the order. Tests look it up afresh
    // instead of keeping it across waits.
    OrderCard* card(const std::string& id) {
        for (int i = 0; i < 3; ++i)
            for (OrderCard* c : page_->cardsOf(static_cast<ordersview::Column>(i)))
                if (c->model().order.id == id) return c;
        return nullptr;
    }
    QString snack() {
        auto* host = viewkit::SnackBarHost::of(page_);
        if (!host || !host->current()) return {};
        // Reads just the first label of the current bar, whereas snackShows accepts a match in any
        // of them.
        auto* label = host->current()->findChild<QLabel*>();
        return label ? label->text() : QString();
    }
    // Needs the whole text to match. A bar left from an earlier action satisfies it at once, so
    // clear the host before repeating an action that reports the same text.
    bool snackShows(const QString& text) {
        return testsupport::spinUntil(
            [&] {
                auto* host = viewkit::SnackBarHost::of(page_);
                if (!host || !host->current()) return false;
                for (auto* l : host->current()->findChildren<QLabel*>())
                    if (l->text() == text) return true;
                return false;
            },
            10s);
    }
    // Reads the store directly, past the page and its state holders; a missing order comes back as
    // an empty map.
    cloud::Map stored(const std::string& id) { return cloud_.store->get("orders/" + id).value_or(cloud::Map{}); }

    testcloud::LocalCloud cloud_;
    AppScope scope_;
    QWidget host_;
    viewkit::Navigator* nav_ = nullptr;
    OrdersPosPage* page_ = nullptr;
    // Has to list the same two printer names that SetUp configures for sales and kitchen.
    corvane::printing::RecordingRawPrinter spooler_{{"Caja", "Cocina"}};
    int saleSeq_ = 0;
};

// A card's button by its name.
inline QToolButton* button(QWidget* card, const char* name) {
    // Accepts a null card, so the result of card(id) can be passed straight in and polled.
    return card ? card->findChild<QToolButton*>(name) : nullptr;
}

// The sum of the register movements whose `key` names the order.
inline double sumOfRows(testcloud::LocalCloud& cloud, const std::string& key, const std::string& orderId) {
    double total = 0;
    for (const auto& row : cloud.docs("register-transactions", {{key, cloud::Op::Eq, orderId}}))
        total += row.get("amount").numberOr(0);
    return total;
}

// The open dialog called `name`, once it shows (none after ten seconds).
template <typename T = QDialog>
T* openDialogNamed(const char* name) {
    // A dialog with the right name but another type leaves this null, so the wait runs on to its
    // limit and the caller gets null.
    T* found = nullptr;
    testsupport::spinUntil(
        [&] {
            for (QDialog* d : viewkit::openDialogs())
                if (d->objectName() == name && d->isVisible()) found = dynamic_cast<T*>(d);
            return found != nullptr;
        },
        10s);
    return found;
}

// Types `count` with key events into a count dialog's field for the denomination `key`.
inline void typeCount(QWidget* dialog, const char* key, const char* count) {
    auto* field = dialog->findChild<QLineEdit*>(QString("CountField_") + key);
    ASSERT_TRUE(field) << key;
    // Selecting first makes the typed digits replace what the field holds instead of being added
    // to it.
    field->selectAll();
    QTest::keyClicks(field, count);
}
