// A barcode scanner's burst told from a cashier's typing: the rule itself as a table of key sequences, the
// guard of a count field, and the numeric pad typed at with a keyboard, through real widgets offscreen.
#include "components/key_burst.h"
#include "components/pos_numpad_widget.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/keys.h"
#include "support/notices.h"
#include "support/screens.h"
#include "viewkit/snack_bar.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>

using namespace std::chrono_literals;
using testsupport::KeyClock;

namespace {

// One key press as the rule sees it. '\n' is Enter, '<' Backspace, '^' a Shift press, '*' the key held down
// (auto-repeat) and '#' Ctrl+A.
std::unique_ptr<QKeyEvent> keyEvent(char c, std::uint64_t stamp = 0) {
    Qt::Key key = Qt::Key_unknown;
    QString text(QChar::fromLatin1(c));
    Qt::KeyboardModifiers mods = Qt::NoModifier;
    bool repeat = false;
    switch (c) {
        case '\n': key = Qt::Key_Return, text = "\r"; break;
        case '<': key = Qt::Key_Backspace, text = "\b"; break;
        case '^': key = Qt::Key_Shift, text.clear(), mods = Qt::ShiftModifier; break;
        case '*': key = Qt::Key_1, text = "1", repeat = true; break;
        case '#': key = Qt::Key_A, text = "\x01", mods = Qt::ControlModifier; break;
        default: key = static_cast<Qt::Key>(QChar::fromLatin1(c).toUpper().unicode());
    }
    auto e = std::make_unique<QKeyEvent>(QEvent::KeyPress, key, mods, text, repeat);
    e->setTimestamp(stamp);
    return e;
}

char letterOf(KeyBurst::Step s) {
    switch (s) {
        case KeyBurst::Step::runStarts: return 'R';
        case KeyBurst::Step::typed: return 't';
        case KeyBurst::Step::burstStarts: return 'S';
        case KeyBurst::Step::burst: return 'b';
        case KeyBurst::Step::burstEnds: return 'E';
    }
    return '?';
}

TEST(KeyBurst, TellsAScannersBurstFromTyping) {
    struct Case {
        const char* what;
        const char* keys;
        std::vector<int> gapsMs;  // before each key (the last one repeats for the rest)
        const char* steps;        // R run starts, t typed, S burst starts, b burst, E its Enter
    };
    const std::vector<Case> cases = {
        {"a scanner: 13 digits 5 ms apart, then Enter", "7501000000011\n", {500, 5}, "RttSbbbbbbbbbE"},
        {"a slow scanner, 20 ms a key", "ABC-12\n", {500, 20}, "RttSbbE"},
        {"a hand, 150 ms a key", "25000\n", {500, 150}, "RRRRRt"},
        {"a quick hand, 60 ms a key", "1234\n", {500, 60}, "RRRRt"},
        {"three quick keys are no scan; their Enter is the cashier's", "123\n", {500, 5}, "Rttt"},
        {"a scan without Enter, then the cashier's Enter after a pause", "75010\n", {500, 5, 5, 5, 5, 600}, "RttSbt"},
        {"the Shift of a capital neither counts nor breaks the burst", "^A^B^C^D\n", {500, 5}, "tRtttttSE"},
        {"Backspace breaks a run", "12<34\n", {500, 5}, "RttRtt"},
        {"a key held down is typing", "1****\n", {500, 30}, "Rttttt"},
        {"a shortcut breaks a run", "12#34\n", {500, 5}, "RttRtt"},
        {"a scan after typing starts its own run",
         "12"
         "7501000\n",
         {500, 150, 300, 5},
         "RRRttSbbbE"},
        {"a pause inside a burst ends it",
         "75010"
         "99\n",
         {500, 5, 5, 5, 5, 100, 5},
         "RttSbRtt"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KeyClock clock;
        KeyBurst burst;
        std::string steps;
        for (std::size_t i = 0; c.keys[i]; ++i) {
            clock.advance(std::chrono::milliseconds(c.gapsMs[std::min(i, c.gapsMs.size() - 1)]));
            steps += letterOf(burst.feed(*keyEvent(c.keys[i])));
        }
        EXPECT_EQ(steps, c.steps);
    }
}

TEST(KeyBurst, ThePlatformsKeyStampsDecideWhenTheyAreGiven) {
    // The event loop was busy: the scanner's keys waited in its queue and reach the rule 60 ms apart on the
    // program's clock, but the platform stamped them 4 ms apart as they were pressed.
    KeyClock clock;
    KeyBurst burst;
    std::string steps;
    std::uint64_t stamp = 0xFFFFFFF2;  // the platform's 32-bit millisecond counter wraps in the middle
    for (char c : std::string("75010\n")) {
        clock.advance(60ms);
        stamp += 4;
        steps += letterOf(burst.feed(*keyEvent(c, stamp & 0xFFFFFFFF)));
    }
    EXPECT_EQ(steps, "RttSbE");
    // A hand's keys stamped 150 ms apart stay typing however fast the loop takes them.
    KeyBurst typing;
    steps.clear();
    for (char c : std::string("1234\n")) {
        stamp += 150;
        steps += letterOf(typing.feed(*keyEvent(c, stamp)));
    }
    EXPECT_EQ(steps, "RRRRt");
}

class KeysAtAWindow : public ::testing::Test {
protected:
    void SetUp() override {
        window_.setObjectName("KeysWindow");
        window_.resize(640, 480);
        new QVBoxLayout(&window_);
    }
    void show() {
        window_.show();
        window_.activateWindow();
        testsupport::spinFor(20ms);
    }
    QString notice() { return testsupport::currentNotice(&window_); }
    void clearNotices() { viewkit::SnackBarHost::of(&window_)->clear(); }

    KeyClock clock_;
    QWidget window_;
};

TEST_F(KeysAtAWindow, ACountFieldRefusesAScannedCodeAndKeepsWhatItHad) {
    auto* field = new QLineEdit(&window_);
    field->setObjectName("CountField");
    window_.layout()->addWidget(field);
    int restored = 0;
    QString seenAtRestore;
    refuseScannedCodes(field, [&] {
        ++restored;
        seenAtRestore = field->text();
    });
    show();
    field->setFocus();
    struct Case {
        const char* what;
        const char* before;
        bool scanned;
        const char* keys;
        const char* after;
    } cases[] = {
        {"typed by hand", "4", false, "12", "412"},
        {"a code scanned onto a count", "4", true, "7501000000028", "4"},
        {"a code scanned into the empty field", "", true, "7501000000028", ""},
        {"a short code (three keys) cannot be told from typing", "", true, "750", "750"},
        {"a hand's long number is still typing", "", false, "25000", "25000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        field->setText(c.before);
        clearNotices();
        restored = 0;
        int entered = 0;
        const auto conn = QObject::connect(field, &QLineEdit::returnPressed, [&] { ++entered; });
        if (c.scanned)
            testsupport::scanKeys(field, c.keys, clock_);
        else
            testsupport::typeKeys(field, c.keys, clock_);
        EXPECT_EQ(field->text(), c.after);
        const bool refused = c.scanned && std::strlen(c.keys) >= KeyBurst::kMinKeys;
        EXPECT_EQ(restored, refused ? 1 : 0);
        if (refused) {
            EXPECT_EQ(seenAtRestore, c.before);  // the owner reads the field back as it was
            EXPECT_EQ(entered, 0);               // the scanner's Enter is dropped with its code
            EXPECT_EQ(notice(), kScannedCodeRefused);
        } else {
            EXPECT_EQ(notice(), "");
        }
        QObject::disconnect(conn);
    }
    // The cashier's own Enter after a refused scan takes the count as usual.
    int entered = 0;
    QObject::connect(field, &QLineEdit::returnPressed, [&] { ++entered; });
    testsupport::scanKeys(field, "7501000000028", clock_, /*enter=*/false);
    testsupport::typeKey(field, Qt::Key_Return, clock_);
    EXPECT_EQ(entered, 1);
}

// A pad in a window with a button (where the focus rests) and a text field of its own.
struct PadWindow {
    explicit PadWindow(QWidget& window, bool allowDecimal = true) {
        entry = new QLineEdit(&window);
        entry->hide();
        display = new QLabel(&window);
        display->setObjectName("PadDisplay");
        QObject::connect(entry, &QLineEdit::textChanged, display, [this](const QString& t) { display->setText(t); });
        pad = new PosNumpadWidget(
            {.controller = entry, .onSubmit = [this] { ++submitted; }, .allowDecimal = allowDecimal}, &window);
        button = new QPushButton("Otro", &window);
        button->setObjectName("SomeButton");
        other = new QLineEdit(&window);
        other->setObjectName("OtherField");
        for (QWidget* w : {static_cast<QWidget*>(display), static_cast<QWidget*>(pad), static_cast<QWidget*>(button),
                           static_cast<QWidget*>(other)})
            window.layout()->addWidget(w);
    }
    QLineEdit* entry;
    QLabel* display;
    PosNumpadWidget* pad;
    QPushButton* button;
    QLineEdit* other;
    int submitted = 0;
};

TEST_F(KeysAtAWindow, TheKeyboardTypesIntoTheShownPad) {
    PadWindow p(window_);
    show();
    p.button->setFocus();
    struct Case {
        const char* what;
        const char* before;
        const char* typed;  // by hand; '<' is Backspace, '\n' Enter
        const char* after;
    } cases[] = {
        {"digits and the point", "", "150.5", "150.5"},
        {"a second point is ignored, as on the pad", "", "1.5.", "1.5"},
        {"Backspace drops the last character", "150.5", "<<", "150"},
        {"Backspace on an empty entry", "", "<", ""},
        {"Enter is no pad key: it submits nothing", "20", "\n", "20"},
        {"letters are not typed", "20", "ab", "20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        p.entry->setText(c.before);
        for (const char* k = c.typed; *k; ++k) {
            if (*k == '<')
                testsupport::typeKey(testsupport::keyTarget(&window_), Qt::Key_Backspace, clock_);
            else if (*k == '\n')
                testsupport::typeKey(testsupport::keyTarget(&window_), Qt::Key_Return, clock_);
            else
                testsupport::typeKeys(testsupport::keyTarget(&window_), QString(QChar::fromLatin1(*k)), clock_);
        }
        EXPECT_EQ(p.entry->text(), c.after);
        EXPECT_EQ(p.display->text(), c.after);
        EXPECT_EQ(p.submitted, 0);
    }
    // With no widget focused the window takes the keys, and so does the pad.
    p.entry->clear();
    p.button->clearFocus();
    window_.setFocus();
    testsupport::typeKeys(testsupport::keyTarget(&window_), "75", clock_);
    EXPECT_EQ(p.entry->text(), "75");
}

TEST_F(KeysAtAWindow, AScannersBurstIsNotTypedIntoThePad) {
    PadWindow p(window_);
    show();
    p.button->setFocus();
    p.entry->setText("20");
    testsupport::scanKeys(testsupport::keyTarget(&window_), "7501000000011", clock_);
    EXPECT_EQ(p.entry->text(), "20");
    EXPECT_EQ(p.submitted, 0);
    EXPECT_EQ(notice(), kScannedCodeRefused);
    testsupport::spinFor(60ms);
    testsupport::saveScreen(&window_, "pos_numpad_widget_scan_refused");
    // Typing goes on as before once the burst is over.
    testsupport::typeKeys(testsupport::keyTarget(&window_), "5", clock_);
    EXPECT_EQ(p.entry->text(), "205");
}

TEST_F(KeysAtAWindow, ThePadTakesNoKeysThatAreNotItsOwn) {
    struct Case {
        const char* what;
        std::function<void(PadWindow&)> arrange;
        const char* entryAfter;
        const char* otherAfter;
    } cases[] = {
        {"a text field with the focus takes its keys", [](PadWindow& p) { p.other->setFocus(); }, "", "1.2"},
        {"a disabled pad (the register opening) takes none",
         [](PadWindow& p) {
             p.button->setFocus();
             p.pad->setEnabled(false);
         },
         "", ""},
        {"a hidden pad (the other method's) takes none",
         [](PadWindow& p) {
             p.button->setFocus();
             p.pad->hide();
         },
         "", ""},
        {"without decimals the point is not typed",
         [](PadWindow& p) {
             p.button->setFocus();
             p.pad->setEnabled(true);
         },
         "12", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QWidget window;
        new QVBoxLayout(&window);
        PadWindow p(window, /*allowDecimal=*/false);
        window.show();
        testsupport::spinFor(10ms);
        c.arrange(p);
        testsupport::typeKeys(testsupport::keyTarget(&window), "1.2", clock_);
        EXPECT_EQ(p.entry->text(), c.entryAfter);
        EXPECT_EQ(p.other->text(), c.otherAfter);
    }
}

}  // namespace
