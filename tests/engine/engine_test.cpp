#include "engine/binding.h"
#include "engine/engine.h"
#include "plugins/window_size_plugin.h"

#include "support/event_loop.h"

#include <QFile>
#include <QLabel>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace std::chrono_literals;

namespace {

// The module linked into this test program instead of loaded.
QLabel* g_root = nullptr;
void inProcessMain(engine::EngineApi* api) {
    engine::Binding::install(api);
    g_root = new QLabel("root");
    g_root->setObjectName("Root");
    api->runApp(g_root);
}
void noRoot(engine::EngineApi* api) { engine::Binding::install(api); }

TEST(Engine, MissingModuleMeansNoEngine) {
    engine::ViewController c(100, 100, engine::Project("/nonexistent/data"));
    EXPECT_EQ(c.engine(), nullptr);
    EXPECT_EQ(c.view(), nullptr);
}

TEST(Engine, LoadsTheModuleRunsItsEntryPointsWithTheArgumentsAndRendersItsRoot) {
    qunsetenv("ENGINE_TEST_REGISTERED");
    QWidget window;
    engine::ViewController c(320, 200, engine::Project(ENGINE_TEST_DATA_DIR, {"--uno", "dos"}));
    ASSERT_NE(c.engine(), nullptr) << c.engine();
    plugins::windowSizePluginRegisterWithRegistrar(c.engine()->registrarForPlugin(plugins::kWindowSizeRegistrar));
    c.view()->setParent(&window);
    bool framed = false;
    c.engine()->addNextFrameCallback([&] { framed = true; });
    c.forceRedraw();
    EXPECT_FALSE(qEnvironmentVariableIsSet("ENGINE_TEST_REGISTERED"));  // entry points run on the event loop
    ASSERT_TRUE(testsupport::spinUntil([&] { return framed; }));
    EXPECT_EQ(qgetenv("ENGINE_TEST_REGISTERED"), "1");
    EXPECT_EQ(qgetenv("ENGINE_TEST_ARGS"), "--uno|dos");
    EXPECT_NE(c.view()->findChild<QLabel*>("ModuleRoot"), nullptr);
    EXPECT_FALSE(window.isVisible());  // a frame is rendered while the window is still hidden
    ASSERT_TRUE(testsupport::spinUntil([&] { return window.windowTitle() == "Desde el módulo"; }));
}

// A module preloaded on another thread is loaded once the preload is over, and it is the module the engine
// then starts; a preload of a missing module leaves the report of it to the engine.
TEST(Engine, APreloadedModuleIsTheOneTheEngineStarts) {
    QTemporaryDir dir;  // a copy of its own, which nothing else in this program has loaded
    ASSERT_TRUE(QFile::copy(ENGINE_TEST_DATA_DIR "/app.so", dir.filePath("app.so")));
    const QByteArray path = QFile::encodeName(dir.filePath("app.so"));
    EXPECT_EQ(dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD), nullptr);
    { engine::ModulePreload preload(engine::Project(dir.path())); }
    void* loaded = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
    ASSERT_NE(loaded, nullptr);
    dlclose(loaded);  // the reference this check took

    qunsetenv("ENGINE_TEST_REGISTERED");
    engine::ViewController c(320, 200, engine::Project(dir.path()));
    ASSERT_NE(c.engine(), nullptr);
    c.forceRedraw();
    ASSERT_TRUE(testsupport::spinUntil([] { return qgetenv("ENGINE_TEST_REGISTERED") == "1"; }));

    { engine::ModulePreload missing(engine::Project("/nonexistent/data")); }
    engine::Engine e{engine::Project("/nonexistent/data")};
    EXPECT_FALSE(e.start());
    EXPECT_TRUE(e.lastError().startsWith("application module not found")) << e.lastError().toStdString();
}

TEST(Engine, NoFrameBeforeTheModuleGivesItsRootView) {
    engine::ViewController c(100, 100, engine::Project("unused"), nullptr, noRoot);
    ASSERT_TRUE(c.engine());
    bool framed = false;
    c.engine()->addNextFrameCallback([&] { framed = true; });
    c.forceRedraw();
    testsupport::spinFor(50ms);
    EXPECT_FALSE(framed);
    c.engine()->runApp(new QLabel("late"));
    ASSERT_TRUE(testsupport::spinUntil([&] { return framed; }));
}

TEST(Engine, NextFrameCallbacksRunOnceAfterAFrame) {
    engine::ViewController c(100, 100, engine::Project("unused"), nullptr, inProcessMain);
    int calls = 0;
    c.engine()->addNextFrameCallback([&] { ++calls; });
    c.forceRedraw();
    ASSERT_TRUE(testsupport::spinUntil([&] { return calls == 1; }));
    c.forceRedraw();
    testsupport::spinFor(30ms);
    EXPECT_EQ(calls, 1);
    EXPECT_GE(c.engine()->framesRendered(), 2);
}

TEST(Engine, AShownWindowsRepaintIsAFrameEvenUnderOpaqueContent) {
    QWidget window;
    window.resize(200, 100);
    engine::ViewController c(200, 100, engine::Project("unused"), nullptr, inProcessMain);
    c.view()->setParent(&window);
    bool first = false;
    c.engine()->addNextFrameCallback([&] { first = true; });
    c.forceRedraw();
    ASSERT_TRUE(testsupport::spinUntil([&] { return first; }));
    g_root->setAutoFillBackground(true);  // the root hides the view's own painting
    window.show();
    bool second = false;
    c.engine()->addNextFrameCallback([&] { second = true; });
    c.forceRedraw();
    ASSERT_TRUE(testsupport::spinUntil([&] { return second; }));
}

QCoro::Task<void> call(const QString& channel, const QString& method, QVariant args, QVariant& value, std::string& error,
                       bool& done) {
    try {
        value = co_await engine::MethodChannel(channel).invokeMethod(method, args);
    } catch (const std::exception& e) {
        error = e.what();
    }
    done = true;
}

TEST(Engine, MethodChannelAnswers) {
    engine::ViewController c(100, 100, engine::Project("unused"), nullptr, inProcessMain);
    engine::Binding::install(c.engine());
    c.engine()->setMethodCallHandler("echo", [](const engine::MethodCall& m, std::unique_ptr<engine::MethodResult> r) {
        if (m.method == "fail")
            r->error("E1", "falló");
        else if (m.method == "echo")
            r->success(m.arguments);
        else
            r->notImplemented();
    });
    struct Case {
        QString channel, method;
        QVariant expectedValue;
        std::string expectedError;
    };
    const std::vector<Case> cases = {
        {"echo", "echo", QVariant(5), ""},
        {"echo", "fail", QVariant(), "PlatformException(E1, falló)"},
        {"echo", "other", QVariant(), "No implementation found for method other on channel echo"},
        {"nobody", "echo", QVariant(), "No implementation found for method echo on channel nobody"},
    };
    for (const auto& k : cases) {
        QVariant value;
        std::string error;
        bool done = false;
        auto t = call(k.channel, k.method, 5, value, error, done);
        EXPECT_FALSE(done);  // answers come on a later turn
        ASSERT_TRUE(testsupport::spinUntil([&] { return done; }));
        EXPECT_EQ(value, k.expectedValue) << k.method.toStdString();
        EXPECT_EQ(error, k.expectedError);
    }
    engine::Binding::install(nullptr);
}

TEST(Engine, ChannelWithoutEngineThrowsAtOnce) {
    engine::Binding::install(nullptr);
    EXPECT_THROW((void)engine::MethodChannel("x").invokeMethod("y"), std::logic_error);
}

TEST(WindowSizePlugin, SetsTheTitleOfTheViewsWindowAndRejectsBadArguments) {
    QWidget window;
    engine::ViewController c(100, 100, engine::Project("unused"), nullptr, inProcessMain);
    c.view()->setParent(&window);
    plugins::windowSizePluginRegisterWithRegistrar(c.engine()->registrarForPlugin(plugins::kWindowSizeRegistrar));
    std::vector<engine::MethodReply> replies;
    auto collect = [&](const engine::MethodReply& r) { replies.push_back(r); };
    c.engine()->invokeMethod(plugins::kWindowSizeChannel, {"setWindowTitle", QString("Corvane - POS")}, collect);
    c.engine()->invokeMethod(plugins::kWindowSizeChannel, {"setWindowTitle", QVariant::fromValue(QSize(1, 1))}, collect);
    c.engine()->invokeMethod(plugins::kWindowSizeChannel, {"getScreenList", {}}, collect);
    ASSERT_TRUE(testsupport::spinUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(window.windowTitle(), "Corvane - POS");
    EXPECT_EQ(replies[0].kind, engine::MethodReply::Kind::Success);
    EXPECT_EQ(replies[1].kind, engine::MethodReply::Kind::Error);
    EXPECT_EQ(replies[2].kind, engine::MethodReply::Kind::NotImplemented);
}

}  // namespace
