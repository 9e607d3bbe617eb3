#include "terminal_steps.h"

#include "app/my_app.h"
#include "common/my_text_field.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/organization/presentation/pages/dashboard_page.h"
#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/grid/product_grid.h"
#include "features/pos/presentation/grid/sales_catalog_panel.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/pages/pos_page.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "support/event_loop.h"
#include "support/screens.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace shiftpeer {

using namespace std::chrono_literals;

namespace {

// Generous: two terminals and a server share the machine with other builds.
constexpr auto kWait = 30s;

template <typename D>
D* openDialog() {
    for (QDialog* d : viewkit::openDialogs())
        if (auto* x = dynamic_cast<D*>(d)) return x;
    return nullptr;
}

std::string slug(const std::string& step) {
    std::string out;
    for (char c : step) out += (std::isalnum(static_cast<unsigned char>(c)) ? static_cast<char>(std::tolower(c)) : '_');
    return out;
}

}  // namespace

Terminal::Terminal(QString name, QString email, QString password)
    : name_(std::move(name)), email_(std::move(email)), password_(std::move(password)) {
    app_ = std::make_unique<MyApp>();
    app_->resize(1280, 720);
    app_->show();
    QApplication::setActiveWindow(app_.get());
}

Terminal::~Terminal() { close(); }

void Terminal::close() {
    app_.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

std::string Terminal::run(std::string line) {
    const auto space = line.find(' ');
    const std::string step = line.substr(0, space);
    const QString arg = space == std::string::npos ? QString() : QString::fromStdString(line.substr(space + 1));
    std::string failure;
    if (!app_) failure = "the root view is closed";
    else if (step == "signin") failure = signIn();
    else if (step == "terminal") failure = openTerminal();
    else if (step == "kitchen") failure = sendKitchenOrder(arg);
    else failure = "unknown step";
    grab(line);
    return failure;
}

void Terminal::grab(const std::string& step) {
    if (!app_) return;
    const QString number = QString::number(++grabs_).rightJustified(2, '0');
    testsupport::saveScreen(app_.get(), QString("shift_two_%1_%2_%3").arg(name_, number, QString::fromStdString(slug(step))));
}

std::string Terminal::signIn() {
    MyTextField* email = nullptr;
    if (!testsupport::spinUntil([&] { return (email = app_->findChild<MyTextField*>("LoginEmailField")) != nullptr; }, kWait))
        return "no sign-in page";
    auto* password = app_->findChild<MyTextField*>("LoginPasswordField");
    auto* button = app_->findChild<QAbstractButton*>("LoginButton");
    if (!password || !button) return "the sign-in page has no password field or button";
    email->lineEdit()->setFocus();
    QTest::keyClicks(email->lineEdit(), email_);
    password->lineEdit()->setFocus();
    QTest::keyClicks(password->lineEdit(), password_);
    button->click();
    DashboardPage* dashboard = nullptr;
    if (!testsupport::spinUntil(
            [&] {
                dashboard = app_->findChild<DashboardPage*>("DashboardPage");
                return dashboard && dashboard->isMounted();
            },
            kWait))
        return "the dashboard did not show";
    return {};
}

std::string Terminal::openTerminal() {
    auto* card = app_->findChild<QAbstractButton*>("DashboardCardPos");
    if (!card) return "no \"POS\" card";
    card->click();
    auto& scope = app_->scope();
    HomePosPage* home = nullptr;
    const bool ready = testsupport::spinUntil(
        [&] {
            QWidget* top = app_->navigator()->top();
            auto* pos = top && top->objectName() == "PosPage" ? static_cast<PosPage*>(top) : nullptr;
            home = pos ? static_cast<HomePosPage*>(pos->findChild<QWidget*>("HomePosPage")) : nullptr;
            return home && home->findChild<QWidget*>("HomePosActionBar") && scope.get<CajaCubit>().is<CajaLoaded>() &&
                   scope.get<OrganizationCubit>().is<OrganizationLoaded>() && scope.get<OrderCubit>().is<OrdersLoaded>() &&
                   home->findChild<SalesCatalogPanel*>("SalesCatalogPanel") && !home->findChild<SalesCatalogPanel*>("SalesCatalogPanel")->selectedCategory().empty();
        },
        kWait);
    if (ready) return {};
    std::string missing;
    if (!home) missing += " sales screen";
    if (home && !home->findChild<QWidget*>("HomePosActionBar")) missing += " action bar";
    if (home && !home->findChild<SalesCatalogPanel*>("SalesCatalogPanel")) missing += " catalogue";
    else if (home && home->findChild<SalesCatalogPanel*>("SalesCatalogPanel")->selectedCategory().empty()) missing += " category";
    if (!scope.get<CajaCubit>().is<CajaLoaded>()) missing += " register";
    if (!scope.get<OrganizationCubit>().is<OrganizationLoaded>()) missing += " organisation";
    if (!scope.get<OrderCubit>().is<OrdersLoaded>()) missing += " orders";
    return "the sales screen did not load:" + missing;
}

std::string Terminal::sendKitchenOrder(QString reference) {
    auto* home = static_cast<HomePosPage*>(app_->findChild<QWidget*>("HomePosPage"));
    auto* panel = home ? home->findChild<SalesCatalogPanel*>("SalesCatalogPanel") : nullptr;
    if (!panel) return "not on the sales screen";
    auto* chip = panel->findChild<QAbstractButton*>("CategoryChip_cat-bebidas");
    if (!chip) return "no category \"Bebidas\"";
    chip->click();
    ProductGrid* grid = panel->grid();
    if (!testsupport::spinUntil([&] { return grid->tileRect("prod-refresco").isValid(); }, kWait)) return "no tile for the soft drink";
    auto& cart = app_->scope().get<CartCubit>();
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect("prod-refresco").center());
    if (!testsupport::spinUntil([&] { return !cart.state().items.empty(); }, kWait)) return "the tile added nothing";

    home->actionButton("Enviar Orden")->click();
    OrderDetailsDialog* details = nullptr;
    if (!testsupport::spinUntil([&] { return (details = openDialog<OrderDetailsDialog>()) != nullptr; }, kWait))
        return "no order details dialog";
    details->referenceField()->setFocus();
    QTest::keyClicks(details->referenceField(), reference);
    details->findChild<QPushButton*>("SendButton")->click();
    if (!testsupport::spinUntil([&] { return !SalesCheckout::isBusy() && cart.state().items.empty(); }, kWait))
        return "the order was not sent";
    return {};
}

}  // namespace shiftpeer
