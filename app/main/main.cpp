#include "main/main.h"

#include "app/my_app.h"
#include "engine/binding.h"
#include "main/cloud_startup.h"
#include "platform/log.h"

#include <QCoreApplication>
#include <QMessageBox>

#include <exception>
#include <string>

namespace {

using corvane::log::record;

const char* const kAppInit = "AppInit";
const char* const kWindowSizeChannel = "corvane/window_size";

std::string currentErrorText() {
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

}  // namespace

void setupWindow() {
    // The answer is not awaited: a channel that never answers must not delay the start.
    (void)engine::MethodChannel(kWindowSizeChannel).invokeMethod("setWindowTitle", QStringLiteral("Corvane - POS"));
}

QCoro::Task<void> configureFirebaseEnvironment() {
    record("FirebaseEnv", "☁️ [ENVIRONMENT] Firebase Cloud");
    co_return;
}

StartupSteps StartupSteps::defaults() {
    StartupSteps s;
    s.setupWindow = ::setupWindow;
    s.initializeCloudApp = ::initializeCloudApp;
    s.configureEnvironment = ::configureFirebaseEnvironment;
    s.clearPersistence = ::clearDocumentPersistence;
    s.disablePersistence = ::disableDocumentPersistence;
    // Made inside the engine's view, so that its tree is styled once, where it stays.
    s.showRootView = [] { engine::Binding::runApp(new MyApp(nullptr, nullptr, engine::Binding::rootParent())); };
    s.stopStartup = [](const std::string& why) {
        QMessageBox::critical(nullptr, QStringLiteral("Corvane - POS"), QString::fromStdString(why));
        QCoreApplication::exit(1);
    };
    return s;
}

QCoro::Task<void> appMain(StartupSteps steps) {
    // 1. Channels need the engine.
    engine::Binding::ensureInitialized();

    // 2. The window title, not awaited; only a failure raised at once is seen here.
    try {
        steps.setupWindow();
    } catch (...) {
        const std::string error = currentErrorText();
        record(kAppInit, "⚠️ Warning: Could not set window title: " + error, corvane::log::kWarning, error);
    }

    // 3 to 5. The cloud client; a failure skips what remains of these steps.
    std::optional<std::string> cloudFailure;
    std::optional<std::string> unusableCloud;
    try {
        co_await steps.initializeCloudApp();
        record(kAppInit, "✅ Firebase inicializado correctamente");
        co_await steps.configureEnvironment();
        std::optional<std::string> storeFailure;
        try {
            co_await steps.clearPersistence();
            steps.disablePersistence();
            record(kAppInit, "✅ Firestore configurado para desktop (sin persistencia)");
        } catch (...) {
            storeFailure = currentErrorText();
        }
        if (storeFailure)
            record(kAppInit, "⚠️ No se pudo configurar Firestore: " + *storeFailure, corvane::log::kWarning,
                   *storeFailure);
    } catch (const UnusableConfiguration& e) {
        cloudFailure = unusableCloud = e.what();
    } catch (...) {
        cloudFailure = currentErrorText();
    }
    if (cloudFailure)
        record(kAppInit, "❌ Error inicializando Firebase: " + *cloudFailure, corvane::log::kError, *cloudFailure);
    if (unusableCloud && steps.stopStartup) {
        steps.stopStartup(*unusableCloud);
        co_return;
    }

    // 6. The root view, whatever happened above.
    steps.showRootView();
}

std::vector<PlatformRegistration> platformRegistrations() {
    // The module-side halves, in their fixed order. On this platform they need no set-up of their own
    // yet; a facility that does registers it in its entry.
    return {
        {"secure storage", [] {}}, {"web authentication window", [] {}},
        {"package info", [] {}},   {"known folders", [] {}},
        {"preferences", [] {}},    {"URL launcher", [] {}},
    };
}

void registerPlatformHalves(const std::vector<PlatformRegistration>& registrations) {
    for (const auto& r : registrations) {
        try {
            r.registerFn();
        } catch (...) {
            corvane::log::console(std::string("⚠️ Could not register ") + r.facility + ": " + currentErrorText() +
                                  ". The application may not work as expected.");
        }
    }
}
