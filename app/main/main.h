#pragma once
// The application module's start-up. The engine runs the platform registrations, then appMain:
//   1. the engine binding, 2. the window title (not awaited), 3. the cloud app with the installation's
//   client options, 4. the environment record, 5. the document database without local persistence,
//   6. the root view. A cloud failure is logged and start-up goes on: the root view always shows — except
//   when the installation's configuration cannot be used (a settings file with a misspelt key or section,
//   or a served cloud it names that cannot be used): then stopStartup tells why.
//
// Each step is a replaceable function so that tests can make one fail.

#include <QStringList>

#include <functional>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class QWidget;

struct StartupSteps {
    std::function<void()> setupWindow;                        // raises at once when it cannot send
    std::function<QCoro::Task<void>()> initializeCloudApp;    // step 3
    std::function<QCoro::Task<void>()> configureEnvironment;  // step 4
    std::function<QCoro::Task<void>()> clearPersistence;      // step 5, first half
    std::function<void()> disablePersistence;                 // step 5, second half (settings)
    std::function<void()> showRootView;                       // step 6
    // Instead of step 6 when the installation's configuration cannot be used (UnusableConfiguration): tells
    // why and ends the program (never a terminal running a private cloud of its own).
    std::function<void(const std::string&)> stopStartup;

    static StartupSteps defaults();
};

// Asks the host's window-size channel to set the window title "Corvane - POS"; does not wait for the answer.
void setupWindow();

// Writes the environment record ("FirebaseEnv"); nothing else.
QCoro::Task<void> configureFirebaseEnvironment();

// The module's main. Completes when the root view has been handed to the engine.
QCoro::Task<void> appMain(StartupSteps steps = StartupSteps::defaults());

// The registrations of the module-side platform halves, run before appMain, each in its own guard.
struct PlatformRegistration {
    const char* facility;
    std::function<void()> registerFn;
};
std::vector<PlatformRegistration> platformRegistrations();
void registerPlatformHalves(const std::vector<PlatformRegistration>& registrations = platformRegistrations());
