/*
 * Keeps the shell free of the concrete page classes: callers get plain QWidget pointers from the
 * factories here. The pages are made without a parent, so the caller must place them in a layout
 * or otherwise own them. The register panel takes two steps, from terminal context to
 * RegisterPanelArgs and from there to the widget's own config.
 */
#include "features/pos/presentation/pages/pos_sections.h"

#include "features/cajas/presentation/pages/register_details_widget.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/pos/presentation/pages/pos_menu_page.h"
#include "features/pos/services/terminal_context.h"
#include "features/settings/presentation/pages/settings_pos.h"
#include "viewkit/navigator.h"

#include <QWidget>

QWidget* makePosMenuPage() { return new PosMenuPage; }

QWidget* makeOrdersPosPage() { return new OrdersPosPage; }

QWidget* makeSettingsPos(std::function<void()> onReturnToHome) { return new SettingsPos(std::move(onReturnToHome)); }

QWidget* makePromosPage() {
    auto* page = new QWidget;
    page->setObjectName("PromosPage");
    return page;
}

RegisterPanelArgs RegisterPanelArgs::from(const TerminalContext& context) {
    // currentExchangeRate is left empty here; a caller that needs the live price sets it before
    // making the page.
    RegisterPanelArgs args;
    args.registerId = context.chargedRegisterId();
    args.orgId = context.orgId();
    args.branchId = context.branchId();
    args.employeeId = context.employeeId();
    args.dollarBaseCash = 0;
    args.exchangeRate = context.dollarPrice();
    // Without a branch the coordinates stay at their default of 0.
    if (context.branch) {
        args.latitude = context.branch->latitude;
        args.longitude = context.branch->longitude;
    }
    return args;
}

QWidget* makeRegisterDetailsPage(const RegisterPanelArgs& args) {
    RegisterDetailsConfig config;
    config.registerId = args.registerId;
    config.orgId = args.orgId;
    config.branchId = args.branchId;
    config.employeeId = args.employeeId;
    config.baseCashUSD = args.dollarBaseCash;
    config.exchangeRate = args.exchangeRate;
    config.latitude = args.latitude;
    config.longitude = args.longitude;
    config.currentExchangeRate = args.currentExchangeRate;
    return new RegisterDetailsWidget(std::move(config));
}
