#include "engine/binding.h"
#include "engine/engine.h"
#include "plugins/window_size_plugin.h"
#include "support/event_loop.h"

#include <QFile>
#include <QLabel>
#include <QPaintEvent>
#include <QTemporaryDir>
#include <QVBoxLayout>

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

// A widget that adds up the area it was asked to paint.
class PaintedArea : public QWidget {
public:
    using QWidget::QWidget;
    qint64 area = 0;

protected:
    void paintEvent(QPaintEvent* e) override {
        for (const QRect& r : e->region()) area += qint64(r.width()) * r.height();
    }
};

// A root that makes its opaque child, laid out to fill it, once it is first sized.
class CountingRoot : public PaintedArea {
public:
    CountingRoot() {
        setObjectName("Root");
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    PaintedArea* child = nullptr;

protected:
    void resizeEvent(QResizeEvent*) override {
        if (child) return;
        child = new PaintedArea(this);
        child->setAutoFillBackground(true);
        child->hide();
        layout()->addWidget(child);
        child->show();
    }
};
CountingRoot* g_counting = nullptr;
void countingMain(engine::EngineApi* api) {
    engine::Binding::install(api);
    g_counting = new CountingRoot;
    api->runApp(g_counting);
}

// The frame of a hidden view is its tree styled and laid out at the view's size, without a paint that the
// window would throw away; once the window is shown, the paint it gets is the next frame, with nothing else
// asking for one, and its callbacks run after that paint.
TEST(Engine, AHiddenViewsFrameLaysItOutAndTheShownWindowsFirstPaintIsTheNext) {
    QWidget window;
    window.resize(300, 120);
    engine::ViewController c(300, 120, engine::Project("unused"), nullptr, countingMain);
    c.view()->setParent(&window);
    bool hidden = false;
    c.engine()->addNextFrameCallback([&] { hidden = true; });
    c.forceRedraw();
    ASSERT_TRUE(testsupport::spinUntil([&] { return hidden; }));
    EXPECT_FALSE(window.isVisible());
    // At most the pixel that makes Qt lay the tree out.
    EXPECT_LE(g_counting->area, 1);
    EXPECT_LE(g_counting->child->area, 1);
    EXPECT_EQ(g_counting->child->size(), QSize(300, 120));  // the label fills the root, which fills the view
    EXPECT_TRUE(g_counting->child->testAttribute(Qt::WA_WState_Polished));

    // The whole opaque child is painted on screen: what the hidden frame learnt of the tree does not make
    // the shown window skip it.
    qint64 paintedWhenShownFrame = -1;
    window.show();
    c.engine()->addNextFrameCallback([&] { paintedWhenShownFrame = g_counting->child->area; });
    ASSERT_TRUE(testsupport::spinUntil([&] { return paintedWhenShownFrame >= 0; }));
    EXPECT_GE(paintedWhenShownFrame, 300 * 120);
}

QCoro::Task<void> call(const QString& channel, const QString& method, QVariant args, QVariant& value,
                       std::string& error, bool& done) {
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

// Calls whose answer nobody awaits (the task is dropped at once), answered later: each call's state goes
// exactly once. A second release corrupted the heap, and the program aborted soon after.
TEST(Engine, CallsNobodyAwaitsEndCleanlyWhenAnswered) {
    engine::ViewController c(100, 100, engine::Project("unused"), nullptr, inProcessMain);
    engine::Binding::install(c.engine());
    int answered = 0;
    c.engine()->setMethodCallHandler("echo", [&](const engine::MethodCall& m, std::unique_ptr<engine::MethodResult> r) {
        ++answered;
        r->success(m.arguments);
    });
    for (int i = 0; i < 300; ++i) (void)engine::MethodChannel("echo").invokeMethod("echo", QString(200, QChar('x')));
    ASSERT_TRUE(testsupport::spinUntil([&] { return answered == 300; }));
    testsupport::spinFor(50ms);                   // the answers' deliveries
    std::vector<std::unique_ptr<QString>> churn;  // the allocator walks its lists again
    for (int i = 0; i < 2000; ++i) churn.push_back(std::make_unique<QString>(i % 97 + 1, QChar('y')));
    churn.clear();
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
    c.engine()->invokeMethod(plugins::kWindowSizeChannel, {"setWindowTitle", QVariant::fromValue(QSize(1, 1))},
                             collect);
    c.engine()->invokeMethod(plugins::kWindowSizeChannel, {"getScreenList", {}}, collect);
    ASSERT_TRUE(testsupport::spinUntil([&] { return replies.size() == 3; }));
    EXPECT_EQ(window.windowTitle(), "Corvane - POS");
    EXPECT_EQ(replies[0].kind, engine::MethodReply::Kind::Success);
    EXPECT_EQ(replies[1].kind, engine::MethodReply::Kind::Error);
    EXPECT_EQ(replies[2].kind, engine::MethodReply::Kind::NotImplemented);
}

}  // namespace
