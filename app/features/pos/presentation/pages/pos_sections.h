#pragma once
// The pages the terminal shell shows beside the sales screen, each made by one factory. A page that is not
// built yet stands as a named placeholder; its owner replaces the body of its factory with the real page.
//
//   auto* page = makeOrdersPosPage();                       // "Ordenes"
//   auto* settings = makeSettingsPos([this] { selectEntry("Inicio"); });

#include <QString>

#include <functional>
#include <optional>
#include <string>

class QWidget;
struct TerminalContext;

// "Menu": the branch's menu page (PosMenuPage).
QWidget* makePosMenuPage();
// "Ordenes": the day's orders (OrdersPosPage).
QWidget* makeOrdersPosPage();
// "Ajustes": the terminal's settings (SettingsPos); its "Volver al Inicio" card runs onReturnToHome.
QWidget* makeSettingsPos(std::function<void()> onReturnToHome);
// "Promos": an empty area.
QWidget* makePromosPage();

// What the register panel is opened with (the sales screen's "Caja" button).
struct RegisterPanelArgs {
    std::string registerId;
    std::string orgId;
    std::string branchId;
    std::string employeeId;
    double dollarBaseCash = 0;
    std::optional<double> exchangeRate;  // none while the organisation has not loaded
    // The dollar price as the terminal knows it when the count and close opens.
    std::function<std::optional<double>()> currentExchangeRate;
    double latitude = 0;
    double longitude = 0;

    // The register charged, the user's ids, the organisation's dollar price and the branch's place.
    static RegisterPanelArgs from(const TerminalContext& context);
};
// The register panel (RegisterDetailsWidget), a full page pushed on the root navigator.
QWidget* makeRegisterDetailsPage(const RegisterPanelArgs& args);
