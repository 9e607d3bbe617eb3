// The host's plug-ins for character-set conversion and bringing the window to the front, and the engine
// reading the system's fonts again, on a real engine and view.
#include "engine/engine.h"
#include "plugins/charset_converter_plugin.h"
#include "plugins/window_to_front_plugin.h"
#include "support/event_loop.h"

#include <QApplication>
#include <QEvent>
#include <QLabel>

#include <gtest/gtest.h>

namespace {

// The root handed over here is what lets frames be rendered at all, as the engine draws none until
// it has a root view. No binding is installed, since these tests call the engine directly and not
// through a MethodChannel.
void withLabel(engine::EngineApi* api) { api->runApp(new QLabel("root")); }

// Sends the whole batch first, then turns the event loop until there are as many replies as calls.
// Replies are stored in order of arrival, and the tests match them to the calls by index, so they
// rely on the engine answering in the order it was asked.
std::vector<engine::MethodReply> callAll(engine::Engine* e, const char* channel,
                                         const std::vector<engine::MethodCall>& calls) {
    std::vector<engine::MethodReply> replies;
    for (const auto& c : calls)
        e->invokeMethod(channel, c, [&](const engine::MethodReply& r) { replies.push_back(r); });
    // EXPECT and not ASSERT, because a fatal assertion needs a function returning void. The
    // callers therefore guard against a short list themselves, by comparing sizes or by reading
    // with at().
    EXPECT_TRUE(testsupport::spinUntil([&] { return replies.size() == calls.size(); }));
    return replies;
}

TEST(CharsetConverterPlugin, EncodesDecodesAndRefusesWithTheirCodes) {
    engine::ViewController c(100, 100, engine::Project("unused"), nullptr, withLabel);
    plugins::charsetConverterPluginRegisterWithRegistrar(
        c.engine()->registrarForPlugin(plugins::kCharsetConverterRegistrar));
    using Kind = engine::MethodReply::Kind;
    // Encoding takes its input under "text" as a string, decoding under "data" as bytes, so the
    // key is a parameter.
    auto args = [](const char* charset, const char* key, QVariant value) {
        return QVariantMap{{"charset", charset}, {key, value}};
    };
    struct Case {
        engine::MethodCall call;
        Kind kind;
        QVariant value;
        QString error;
    };
    // In windows-1252 ñ is F1, ú is FA and € is 80; in cp850 ñ is A4 and ú is A3. The byte
    // literals are split after the first escape because a hex escape would otherwise take in the
    // "a" that follows. A lone C3 opens a two-byte UTF-8 sequence that never ends, hence
    // invalid-data.
    const std::vector<Case> cases = {
        {{"encode", args("windows-1252", "text", QString("ñandú €"))},
         Kind::Success,
         QByteArray("\xF1"
                    "and\xFA \x80"),
         {}},
        {{"decode", args("cp850", "data",
                         QByteArray("\xA4"
                                    "and\xA3"))},
         Kind::Success,
         QString("ñandú"),
         {}},
        {{"encode", args("windows-1252", "text", QString("🍕"))}, Kind::Error, {}, "unmappable"},
        {{"decode", args("utf-8", "data", QByteArray("\xC3"))}, Kind::Error, {}, "invalid-data"},
        {{"encode", args("klingon", "text", QString("a"))}, Kind::Error, {}, "unknown-charset"},
        {{"encode", args("latin1", "text", QVariant::fromValue(QSize(1, 1)))}, Kind::Error, {}, "Bad arguments"},
        {{"convert", {}}, Kind::NotImplemented, {}, {}},
    };
    std::vector<engine::MethodCall> calls;
    for (const auto& k : cases) calls.push_back(k.call);
    const auto replies = callAll(c.engine(), plugins::kCharsetConverterChannel, calls);
    // Fatal, because the loop below indexes both vectors with the same i.
    ASSERT_EQ(replies.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(replies[i].kind, cases[i].kind);
        // The value means something for a success only and the code for an error only; a
        // NotImplemented reply is checked by its kind alone.
        if (cases[i].kind == Kind::Success) {
            EXPECT_EQ(replies[i].value, cases[i].value);
        }
        if (cases[i].kind == Kind::Error) {
            EXPECT_EQ(replies[i].errorCode, cases[i].error);
        }
    }
    const auto names = callAll(c.engine(), plugins::kCharsetConverterChannel, {{"availableCharsets", {}}});
    EXPECT_TRUE(names.at(0).value.toStringList().contains("windows-1252"));
}

TEST(WindowToFrontPlugin, RestoresAMinimisedWindow) {
    QWidget window;
    engine::ViewController c(100, 100, engine::Project("unused"), nullptr, withLabel);
    c.view()->setParent(&window);
    window.resize(200, 200);
    window.showMinimized();
    // Without this wait the window might not be minimised yet, and the checks at the end would
    // prove nothing.
    ASSERT_TRUE(testsupport::spinUntil([&] { return window.isMinimized(); }));
    plugins::windowToFrontPluginRegisterWithRegistrar(c.engine()->registrarForPlugin(plugins::kWindowToFrontRegistrar));
    const auto replies = callAll(c.engine(), plugins::kWindowToFrontChannel, {{"activate", {}}, {"maximize", {}}});
    EXPECT_EQ(replies.at(0).kind, engine::MethodReply::Kind::Success);
    EXPECT_EQ(replies.at(1).kind, engine::MethodReply::Kind::NotImplemented);
    // Qt counts a minimised window as visible, so it is the next check that shows the window was
    // restored.
    EXPECT_TRUE(window.isVisible());
    EXPECT_FALSE(window.isMinimized());
}

// Fonts installed while the program runs: Qt's font list is read again, and every widget hears that the
// fonts changed (so it lays its text out again); a frame follows.
TEST(Engine, ReloadingTheSystemFontsReachesEveryWidget) {
    engine::ViewController c(100, 100, engine::Project("unused"), nullptr, withLabel);
    // A top-level label outside the engine's view, so the event it hears shows that the reload
    // goes beyond the view's own tree.
    QLabel other("otra");
    struct Heard : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* e) override {
            count += e->type() == QEvent::ApplicationFontChange;
            // Returning false lets the event go on to the label, which still has to react to the
            // new fonts.
            return false;
        }
    } heard;
    other.installEventFilter(&heard);
    int databaseChanged = 0;
    QObject::connect(qApp, &QGuiApplication::fontDatabaseChanged, &heard, [&] { ++databaseChanged; });
    const int frames = c.engine()->framesRendered();
    c.engine()->reloadSystemFonts();
    // The event loop has not turned since the reload, so both notices must have been delivered
    // before reloadSystemFonts returned, and once each.
    EXPECT_EQ(heard.count, 1);
    EXPECT_EQ(databaseChanged, 1);
    c.view()->window()->show();
    EXPECT_TRUE(testsupport::spinUntil([&] { return c.engine()->framesRendered() > frames; }));
}

}  // namespace
