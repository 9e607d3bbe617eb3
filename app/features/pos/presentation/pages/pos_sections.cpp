#include "features/pos/presentation/pages/pos_sections.h"

#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/pos/presentation/pages/pos_menu_page.h"
#include "registers/register_details/register_details_widget.h"
#include "features/settings/presentation/pages/settings_pos.h"
#include "themes/app_style_sheet.h"
#include "viewkit/navigator.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <QWidget>

namespace {
// Stands in for a page until its feature is part of the module: the page's name, centred and dimmed.
QWidget* placeholder(const QString& objectName, const QString& title) {
    auto* page = new QWidget;
    page->setObjectName(objectName);
    auto* l = new QVBoxLayout(page);
    auto* label = new QLabel(title, page);
    label->setObjectName(objectName + "Title");
    label->setAlignment(Qt::AlignCenter);
    setLook(label, "sectionTitle");
    l->addWidget(label);
    return page;
}
}  // namespace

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
