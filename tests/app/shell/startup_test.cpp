/*
 * Runs the start-up sequence with some or all of its steps replaced, and checks what ran, what was
 * logged and whether the root view came up. Script supplies steps that note their names and can be
 * told to fail; appMain runs them in order while LogCapture keeps the records and FakeEngine the
 * engine calls. Other cases put real steps back to check refused configurations, the window title
 * and the default root view. The engine binding, the installation settings, the cloud instance and
 * the environment variables are shared by the whole process, so what a case leaves in them reaches
 * the next one.
 */
#include "cloud/auth.h"
#include "fake_engine.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "localcloud/web_api_key.h"
#include "main/cloud_startup.h"
#include "main/main.h"
#include "platform/installation_settings.h"
#include "platform/log.h"
#include "support/event_loop.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>

using corvane::log::LogCapture;

namespace {

// The part of a log record the cases compare. With the defaulted equality, whole lists are matched
// in order, so an extra, missing or misplaced record fails.
struct Rec {
    std::string name;
    int level;
    std::string message;
    // The bare error text, which the message repeats after its own wording; empty for a step that
    // went well.
    std::string error;
    bool operator==(const Rec&) const = default;
};

// GoogleTest uses this operator to print records when a comparison fails; without it the output
// would be raw bytes.
std::ostream& operator<<(std::ostream& os, const Rec& r) {
    return os << "{" << r.name << ", " << r.level << ", " << r.message << ", " << r.error << "}";
}

std::vector<Rec> namedRecords(const LogCapture& logs) {
    std::vector<Rec> out;
    for (const auto& r : logs.records())
        if (!r.isConsoleLine) out.push_back({r.name, r.level, r.message, r.error});
    return out;
}

QCoro::Task<void> ok() { co_return; }

// Takes the text by value, so it lives in the coroutine's frame and not in the caller's temporary.
QCoro::Task<void> failing(std::string what) {
    throw std::runtime_error(what);
    // Not reached, but it makes the function a coroutine: the exception is then stored in the task
    // and comes out where the task is awaited, not at the call.
    co_return;
}

// Steps that succeed and record what ran; a case makes some of them fail.
struct Script {
    std::vector<std::string> ran;
    bool rootShown = false;

    // Each lambda holds `this`, so the Script must outlive the steps and their run. `failAt` is
    // copied, and an empty one matches no step.
    StartupSteps steps(const std::string& failAt) {
        StartupSteps s;
        s.setupWindow = [this, failAt] {
            // Noted before the possible throw, so a failing step still appears in `ran`.
            ran.push_back("title");
            if (failAt == "title") throw std::runtime_error("no channel");
        };
        s.initializeCloudApp = [this, failAt]() -> QCoro::Task<void> {
            ran.push_back("init");
            // The lambda is no coroutine itself; it hands on a finished or failed task, so nothing
            // it captured is needed once it returns.
            return failAt == "init" ? failing("[core/no-app] sin opciones") : ok();
        };
        s.configureEnvironment = [this, failAt]() -> QCoro::Task<void> {
            ran.push_back("env");
            return failAt == "env" ? failing("env down") : configureFirebaseEnvironment();  // the real record
        };
        s.clearPersistence = [this, failAt]() -> QCoro::Task<void> {
            ran.push_back("clear");
            return failAt == "clear" ? failing("[cloud_firestore/failed-precondition] busy") : ok();
        };
        s.disablePersistence = [this, failAt] {
            ran.push_back("settings");
            if (failAt == "settings") throw std::runtime_error("bad settings");
        };
        s.showRootView = [this] { rootShown = true; };
        return s;
    }
};

// The records of steps that went well, shared by the rows below; a failure's record is written out
// in its own row.
const Rec kEnv{"FirebaseEnv", 800, "☁️ [ENVIRONMENT] Firebase Cloud", ""};
const Rec kInitOk{"AppInit", 800, "✅ Firebase inicializado correctamente", ""};
const Rec kStoreOk{"AppInit", 800, "✅ Firestore configurado para desktop (sin persistencia)", ""};

TEST(Startup, EveryFailureIsLoggedAndTheRootViewAlwaysShows) {
    struct Case {
        std::string failAt;
        std::vector<std::string> ran;
        std::vector<Rec> records;
    };
    // How far a failure reaches depends on the step. The title only warns (900) and the other
    // steps run. A failed "init" or "env" is an error (1000) and ends the cloud steps. A failed
    // "clear" or "settings" warns and costs the record of the configured store: with "clear", four
    // names are in `ran`, "settings" is not among them, and the last record is the 900 one.
    const std::vector<Case> cases = {
        {"", {"title", "init", "env", "clear", "settings"}, {kInitOk, kEnv, kStoreOk}},
        {"title",
         {"title", "init", "env", "clear", "settings"},
         {{"AppInit", 900, "⚠️ Warning: Could not set window title: no channel", "no channel"},
          kInitOk,
          kEnv,
          kStoreOk}},
        {"init",
         {"title", "init"},
         {{"AppInit", 1000, "❌ Error inicializando Firebase: [core/no-app] sin opciones",
           "[core/no-app] sin opciones"}}},
        {"env",
         {"title", "init", "env"},
         {kInitOk, {"AppInit", 1000, "❌ Error inicializando Firebase: env down", "env down"}}},
        {"clear",
         {"title", "init", "env", "clear"},
         {kInitOk,
          kEnv,
          {"AppInit", 900, "⚠️ No se pudo configurar Firestore: [cloud_firestore/failed-precondition] busy",
           "[cloud_firestore/failed-precondition] busy"}}},
        {"settings",
         {"title", "init", "env", "clear", "settings"},
         {kInitOk, kEnv, {"AppInit", 900, "⚠️ No se pudo configurar Firestore: bad settings", "bad settings"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("failing step: " + c.failAt);
        // Made anew for each row, so neither records nor step names carry over from the row
        // before.
        FakeEngine engine;
        LogCapture logs;
        Script script;
        testsupport::await(appMain(script.steps(c.failAt)));
        EXPECT_EQ(script.ran, c.ran);
        EXPECT_EQ(namedRecords(logs), c.records);
        EXPECT_TRUE(script.rootShown);
    }
}

// A served cloud the installation names but the terminal cannot use: start-up stops with the reason, and
// neither the root view nor a cloud of the terminal's own starts.
TEST(Startup, AnUnusableServedCloudStopsTheStartUpWithItsReason) {
    FakeEngine engine;
    LogCapture logs;
    Script script;
    StartupSteps steps = script.steps("");
    // The exception's type makes the difference: a runtime_error from this same step, as in the
    // table above, is logged and the root view still shows, while UnusableConfiguration ends the
    // start-up.
    steps.initializeCloudApp = []() -> QCoro::Task<void> {
        throw UnusableConfiguration(
            "No se puede usar la nube configurada (serverUrl = http://192.0.2.10:8787): plain http");
        co_return;
    };
    // Optional, so that a stop that never came can be told from one with an empty reason.
    std::optional<std::string> stopped;
    steps.stopStartup = [&stopped](const std::string& why) { stopped = why; };
    testsupport::await(appMain(steps));
    ASSERT_TRUE(stopped.has_value());
    EXPECT_NE(stopped->find("serverUrl = http://192.0.2.10:8787"), std::string::npos);
    EXPECT_FALSE(script.rootShown);
}

TEST(Startup, AConfiguredServerThatCannotBeUsedIsNeverReplacedByTheEmbeddedCloud) {
    const struct {
        const char* serverUrl;
        const char* caFile;
        const char* mentions;
    } cases[] = {
        {"http://192.0.2.10:8787", "", "192.0.2.10"},                     // plain http to another computer
        {"https://cloud.example:8443", "/nonexistent/ca.pem", "ca.pem"},  // an unreadable certificate file
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.serverUrl);
        // A reference to the settings the whole process shares, so the changes below are what
        // initializeCloudApp reads.
        auto& settings = corvane::InstallationSettings::current();
        settings.cloudServerUrl = c.serverUrl;
        settings.cloudCaFile = c.caFile;
        // Stays empty if nothing is thrown, and the search below then fails, so a configuration
        // that was accepted is caught too.
        std::string what;
        try {
            testsupport::await(initializeCloudApp());
        } catch (const UnusableConfiguration& e) {
            what = e.what();
        }
        EXPECT_NE(what.find(c.mentions), std::string::npos) << what;
        EXPECT_FALSE(cloud::Auth::hasInstance());  // no private cloud took its place
    }
    // Drops the server and certificate set above, which later cases would otherwise start with.
    corvane::InstallationSettings::reset();
}

// A misspelt key or section in corvane.ini stops the start-up with its reason before any cloud starts: the
// terminal never runs a private cloud (with demo data and "Usuario o Password incorrecto") because of a typo.
TEST(Startup, ASettingsFileWithAMistakeStartsNoCloudAtAll) {
    // A wrong key, a wrong section, and a wrong second key beside a correct serverUrl: the last
    // shows that one good entry does not excuse another's mistake.
    const struct {
        const char* ini;
        const char* mentions;
    } cases[] = {
        {"[localcloud]\nserverURL = https://cloud1.branch.lan:8443\n",
         "serverURL de [localcloud] se escribe serverUrl"},
        {"[localCloud]\nserverUrl = https://cloud1.branch.lan:8443\n", "[localCloud] se escribe [localcloud]"},
        {"[localcloud]\nserverUrl = https://cloud1.branch.lan:8443\ncafile = /etc/ca.pem\n",
         "cafile de [localcloud] se escribe caFile"},
    };
    // qgetenv gives an empty array for a variable that is not set, which the restoring code at the
    // end relies on.
    const QByteArray savedSettings = qgetenv("CORVANE_SETTINGS");
    const QByteArray savedData = qgetenv("CORVANE_DATA_DIR");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ini);
        QTemporaryDir dir;
        QFile ini(dir.filePath("corvane.ini"));
        ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
        ini.write(c.ini);
        // Closing writes out what QFile still buffers, so the start-up reads the complete text.
        ini.close();
        // Both variables are set before the reset, so the settings are next read from this file
        // and not from an earlier one.
        qputenv("CORVANE_SETTINGS", ini.fileName().toUtf8());
        qputenv("CORVANE_DATA_DIR", dir.path().toUtf8());
        corvane::InstallationSettings::reset();

        FakeEngine engine;
        LogCapture logs;
        Script script;
        StartupSteps steps = script.steps("");
        // Only this step is the real one; the rest stay scripted, so a stop here can come only
        // from reading the installation's settings.
        steps.initializeCloudApp = initializeCloudApp;
        std::optional<std::string> stopped;
        steps.stopStartup = [&stopped](const std::string& why) { stopped = why; };
        testsupport::await(appMain(steps));

        ASSERT_TRUE(stopped.has_value());
        // The reason must give both the correct spelling and, on the next line, the path of the
        // file to mend.
        EXPECT_NE(stopped->find(c.mentions), std::string::npos) << *stopped;
        EXPECT_NE(stopped->find(ini.fileName().toStdString()), std::string::npos) << *stopped;
        EXPECT_FALSE(script.rootShown);
        EXPECT_FALSE(cloud::Auth::hasInstance());
        // No embedded store, nor any folder for one.
        EXPECT_FALSE(QFileInfo::exists(dir.filePath("localcloud"))) << "an embedded store was made";
    }
    qputenv("CORVANE_SETTINGS", savedSettings);
    qputenv("CORVANE_DATA_DIR", savedData);
    // An empty saved value counts as not set, so the variable is removed instead of being left
    // defined and empty.
    if (savedSettings.isEmpty()) qunsetenv("CORVANE_SETTINGS");
    if (savedData.isEmpty()) qunsetenv("CORVANE_DATA_DIR");
    // After the environment is back, so the next reader does not get values from the deleted
    // folder.
    corvane::InstallationSettings::reset();
}

TEST(Startup, TheWindowTitleIsAskedForWithoutWaitingForTheAnswer) {
    FakeEngine engine;  // never answers
    Script script;
    StartupSteps steps = script.steps("");
    steps.setupWindow = setupWindow;
    testsupport::await(appMain(steps));
    // The fake engine drops the reply callback, so a step that waited for the answer would have
    // kept the await above from finishing.
    ASSERT_EQ(engine.calls.size(), 1u);
    EXPECT_EQ(engine.calls[0].channel, "corvane/window_size");
    EXPECT_EQ(engine.calls[0].call.method, "setWindowTitle");
    EXPECT_EQ(engine.calls[0].call.arguments.toString(), "Corvane - POS");
    EXPECT_TRUE(script.rootShown);
}

TEST(Startup, SetupWindowRaisesAtOnceWithoutAnEngine) {
    engine::Binding::install(nullptr);
    // Thrown by the call itself, with no task to await.
    EXPECT_THROW(setupWindow(), std::logic_error);
}

TEST(Startup, DefaultStepsShowTheRootViewThroughTheEngine) {
    FakeEngine engine;
    LogCapture logs;
    // No steps are passed, so the defaults run, the real cloud initialisation included.
    testsupport::await(appMain());
    EXPECT_EQ(engine.runAppCalls, 1);
    ASSERT_TRUE(engine.root);
    EXPECT_EQ(engine.root->objectName(), "MyApp");
    // Made inside the engine's view rather than moved there: a finished tree that changes parent is styled
    // all over again.
    EXPECT_EQ(engine.root->parentWidget(), engine.view.get());
}

// An installation that names no Web API key of its own still cancels orders: the embedded cloud gives it
// the local project's key, and a key the installation names is kept.
TEST(Startup, TheEmbeddedCloudGivesTheInstallationAWebApiKeyForCancellations) {
    // Taken before the start, so the key has to appear in this same shared object.
    auto& settings = corvane::InstallationSettings::current();
    testsupport::await(initializeCloudApp());
    EXPECT_FALSE(settings.cloud.apiKey.isEmpty());
    // The default repository no longer refuses before posting; with nobody signed in it stops at the session.
    FirebaseSalesRepo repo;
    // No sale is called "nada", but that is not what the answer reports: the missing session ends
    // the call first.
    const FunctionResult r = testsupport::await(repo.cancelSale(cloud::Map{{"action", "cancel"}, {"saleId", "nada"}}));
    EXPECT_EQ(r.get("message").stringOr(""), "La sesión expiró. Inicia sesión para cancelar la venta.");

    // A separate object, so trying a key of one's own leaves the shared settings alone.
    corvane::CloudOptions own;
    own.apiKey = "clave-propia";
    localcloud::useLocalWebApiKeyUnlessSet(own);
    EXPECT_EQ(own.apiKey, "clave-propia");
}

TEST(PlatformHalves, AFailingRegistrationWarnsAndTheNextStillRuns) {
    LogCapture logs;
    std::vector<std::string> ran;
    // The second entry throws instead of noting its name, so `ran` holds the first and the third;
    // the exception ends as a warning line and does not reach the caller.
    registerPlatformHalves({
        {"secure storage", [&] { ran.push_back("secure storage"); }},
        {"web authentication window", [&] { throw std::runtime_error("no web view"); }},
        {"package info", [&] { ran.push_back("package info"); }},
    });
    EXPECT_EQ(ran, (std::vector<std::string>{"secure storage", "package info"}));
    EXPECT_TRUE(logs.containsLine(
        "⚠️ Could not register web authentication window: no web view. The application may not work as expected."));
}

TEST(PlatformHalves, TheSixFacilitiesInOrder) {
    std::vector<std::string> names;
    // The names are compared as a sequence, so adding, dropping or moving a registration needs a
    // change here too.
    for (const auto& r : platformRegistrations()) names.push_back(r.facility);
    EXPECT_EQ(names, (std::vector<std::string>{"secure storage", "web authentication window", "package info",
                                               "known folders", "preferences", "URL launcher"}));
}

}  // namespace
