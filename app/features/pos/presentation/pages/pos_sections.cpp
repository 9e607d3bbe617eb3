#include "features/pos/presentation/pages/pos_sections.h"

#include "features/cajas/presentation/pages/register_details_widget.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/pos/presentation/pages/pos_menu_page.h"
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
    return new RegisterDetailsWidget(std::move(config));
}
