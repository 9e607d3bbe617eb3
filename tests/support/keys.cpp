/*
 * Keys go out through QTest while a KeyClock supplies the time. Each run of keys holds the clock,
 * advances it by the gap before every press and releases it at the end, so the real time spent
 * delivering keys does not count.
 */
#include "support/keys.h"

#include <QTest>
#include <QWidget>

namespace testsupport {

KeyClock::KeyClock(Mode mode)
    : held_(mode == Mode::frozen ? std::optional<QDateTime>(QDateTime::currentDateTime()) : std::nullopt),
      holds_(mode == Mode::frozen ? 1 : 0),
      source_([this] { return now(); }) {}

QDateTime KeyClock::now() const { return held_ ? *held_ : QDateTime::currentDateTime().addMSecs(offsetMs_); }

void KeyClock::advance(std::chrono::milliseconds d) {
    if (held_)
        held_ = held_->addMSecs(d.count());
    else
        offsetMs_ += d.count();
}

void KeyClock::hold() {
    // A frozen clock starts with a count of 1, so paired holds neither take a fresh time here nor
    // let it go in release().
    if (holds_++ == 0) held_ = now();
}

void KeyClock::release() {
    // Only the outermost release restarts time, and one without a hold does nothing. Held at
    // 10:00:00.465 with real time at 10:00:00.002, the offset becomes 463 ms.
    if (holds_ == 0 || --holds_ > 0) return;
    // Time goes on from where it was held: it never runs backwards.
    offsetMs_ = held_->toMSecsSinceEpoch() - QDateTime::currentMSecsSinceEpoch();
    held_.reset();
}

QWidget* keyTarget(QWidget* w) {
    QWidget* window = w->window();
    return window->focusWidget() ? window->focusWidget() : window;
}

namespace {
struct Held {
    explicit Held(KeyClock& c) : clock(c) { clock.hold(); }
    ~Held() { clock.release(); }
    KeyClock& clock;
};
}  // namespace

void typeKeys(QWidget* target, const QString& text, KeyClock& clock, std::chrono::milliseconds gap) {
    Held held(clock);
    for (QChar c : text) {
        clock.advance(gap);
        QTest::keyClicks(target, QString(c));
    }
}

void typeKey(QWidget* target, Qt::Key key, KeyClock& clock, Qt::KeyboardModifiers modifiers,
             std::chrono::milliseconds gap) {
    Held held(clock);
    clock.advance(gap);
    QTest::keyClick(target, key, modifiers);
}

void scanKeys(QWidget* target, const QString& code, KeyClock& clock, bool enter) {
    Held held(clock);
    clock.advance(kHandGap);  // a scan begins after a pause
    bool first = true;
    for (QChar c : code) {
        // The first key has had its pause already: "123" with Enter takes 150 + 5 + 5 + 5 = 165
        // ms.
        if (!first) clock.advance(kScannerGap);
        first = false;
        QTest::keyClicks(target, QString(c));
    }
    if (enter) {
        clock.advance(kScannerGap);
        QTest::keyClick(target, Qt::Key_Return);
    }
}

}  // namespace testsupport
