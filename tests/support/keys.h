#pragma once
// A cashier's keyboard and a barcode scanner, pressing keys on the test's clock. A scanner types a code a
// few milliseconds a key and then presses Enter; a hand presses a key every 150 ms or so. The program tells
// the two apart by the time between keys (corvane::Clock), so tests press keys on a KeyClock, which steps
// the program's clock between them, and never sleep.
//
//   testsupport::KeyClock clock;                                    // the program's clock until it ends
//   testsupport::typeKeys(testsupport::keyTarget(dialog), "25", clock);   // "2", 150 ms, "5"
//   testsupport::typeKey(field, Qt::Key_Return, clock);
//   testsupport::scanKeys(field, "7501000000011", clock);          // 13 keys 5 ms apart, then Enter
//   clock.advance(std::chrono::milliseconds(300));                 // the next scan 0.3 s later

#include "platform/clock.h"

#include <QDateTime>
#include <QString>
#include <Qt>

#include <chrono>
#include <cstdint>
#include <optional>

class QWidget;

namespace testsupport {

inline constexpr std::chrono::milliseconds kHandGap{150};   // between two keys of a hand
inline constexpr std::chrono::milliseconds kScannerGap{5};  // between two keys of a scanner

class KeyClock {
public:
    enum class Mode {
        frozen,   // stands still but for advance() and the keys pressed on it: exact for widget tests
        running,  // real time, moved on by advance() and the keys: for a whole program whose ids and days
                  // come from the clock (each run of keys holds it still, so its gaps are exact)
    };
    explicit KeyClock(Mode mode = Mode::frozen);
    KeyClock(const KeyClock&) = delete;
    KeyClock& operator=(const KeyClock&) = delete;

    QDateTime now() const;
    void advance(std::chrono::milliseconds d);

    // Holds the clock still (a running one too) while a run of keys is pressed; nests.
    void hold();
    void release();

private:
    std::optional<QDateTime> held_;
    std::int64_t offsetMs_ = 0;
    int holds_ = 0;
    corvane::ScopedClock source_;
};

// Where a keyboard's keys go in `w`'s window: the widget with the focus there, else the window itself.
QWidget* keyTarget(QWidget* w);

// Each character of `text` as a key press and release, `gap` after the previous key on the clock.
void typeKeys(QWidget* target, const QString& text, KeyClock& clock, std::chrono::milliseconds gap = kHandGap);
// One key (Enter, Backspace, ...), `gap` after the previous key.
void typeKey(QWidget* target, Qt::Key key, KeyClock& clock, Qt::KeyboardModifiers modifiers = Qt::NoModifier,
             std::chrono::milliseconds gap = kHandGap);
// A scanner reading `code`: its characters kScannerGap apart, then (unless `enter` is false) Enter.
void scanKeys(QWidget* target, const QString& code, KeyClock& clock, bool enter = true);

}  // namespace testsupport
