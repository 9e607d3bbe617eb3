/*
 * Tells a scanner from a hand by the time between character keys, and uses that to guard a line
 * edit. KeyBurst::feed stamps each character, extends or restarts the run and reports a Step.
 * ScanRefusal, an event filter on the field, acts on those steps: it saves the text when a run
 * starts, puts it back when the run proves to be a scan, and swallows the keys that follow.
 */
#include "components/key_burst.h"

#include "platform/clock.h"
#include "viewkit/snack_bar.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QPointer>

const char* const kScannedCodeRefused = "Código de barras ignorado: aquí se escribe una cantidad.";

namespace {

bool isModifierKey(int key) {
    switch (key) {
        case Qt::Key_Shift:
        case Qt::Key_Control:
        case Qt::Key_Meta:
        case Qt::Key_Alt:
        case Qt::Key_AltGr:
        case Qt::Key_CapsLock:
        case Qt::Key_NumLock:
        case Qt::Key_Super_L:
        case Qt::Key_Super_R:
        case Qt::Key_Hyper_L:
        case Qt::Key_Hyper_R: return true;
        default: return false;
    }
}

// A key that types a character: printable text and no Ctrl, Alt or Meta (a shortcut).
bool typesCharacter(const QKeyEvent& e) {
    if (e.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)) return false;
    const QString text = e.text();
    if (text.isEmpty()) return false;
    // Backspace, Tab and the like carry control characters as text; they type nothing.
    for (QChar c : text)
        if (!c.isPrint()) return false;
    return true;
}

bool isEnter(const QKeyEvent& e) { return e.key() == Qt::Key_Return || e.key() == Qt::Key_Enter; }

}  // namespace

KeyBurst::Stamp KeyBurst::stampOf(const QKeyEvent& e) { return {e.timestamp(), corvane::Clock::nowMillis()}; }

// Event stamps are used only when both keys have one, as the two time sources cannot be compared.
// The unsigned 32-bit difference survives a wrap: from 4294967290 to 5 is 11 ms. A clock set back
// gives a negative gap, which does not count as following.
bool KeyBurst::followsLast(const Stamp& now) const {
    // The platform stamps keys in milliseconds on a 32-bit counter that wraps; a gap is a small difference.
    const std::int64_t gap = now.event != 0 && last_.event != 0
                                 ? static_cast<std::int64_t>(static_cast<std::uint32_t>(now.event - last_.event))
                                 : now.clock - last_.clock;
    return gap >= 0 && gap <= kMaxGap.count();
}

// last_ may stay as it is: with keys_ at 0, feed does not consult it.
void KeyBurst::endRun() {
    keys_ = 0;
    burst_ = false;
    runText_.clear();
}

// Characters at 0, 10, 20 and 30 ms give runStarts, typed, typed, burstStarts; a fifth at 40 ms
// gives burst. The Enter check must read burst_ before endRun clears it.
KeyBurst::Step KeyBurst::feed(const QKeyEvent& e) {
    if (e.type() != QEvent::KeyPress || isModifierKey(e.key())) return Step::typed;
    if (isEnter(e)) {
        // A scanner's Enter comes as fast as its characters; an Enter after a pause is the cashier's.
        const bool ends = burst_ && followsLast(stampOf(e));
        endRun();
        return ends ? Step::burstEnds : Step::typed;
    }
    if (e.isAutoRepeat() || !typesCharacter(e)) {
        endRun();
        return Step::typed;
    }
    const Stamp now = stampOf(e);
    if (keys_ > 0 && followsLast(now)) {
        ++keys_;
        runText_ += e.text();
        last_ = now;
        if (burst_) return Step::burst;
        if (keys_ < kMinKeys) return Step::typed;
        burst_ = true;
        return Step::burstStarts;
    }
    // Too late for the old run, or the first key: this character opens a new run, even if a burst
    // was under way without its Enter.
    endRun();
    keys_ = 1;
    runText_ = e.text();
    last_ = now;
    return Step::runStarts;
}

void tellScannedCodeRefused(QWidget* where) {
    viewkit::showSnackBar(where, {.message = QString::fromUtf8(kScannedCodeRefused), .kind = viewkit::Notice::Warning});
}

namespace {

// Child of the field it watches, so it is destroyed with it. Returning true from the filter keeps
// the key from the field.
class ScanRefusal : public QObject {
public:
    ScanRefusal(QLineEdit* field, std::function<void()> restored)
        : QObject(field), field_(field), restored_(std::move(restored)) {}

    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() != QEvent::KeyPress) return false;
        switch (burst_.feed(*static_cast<QKeyEvent*>(e))) {
            // The filter runs before the field handles the key, so this text does not yet hold the
            // run's first character.
            case KeyBurst::Step::runStarts: saved_ = field_->text(); return false;
            case KeyBurst::Step::typed: return false;
            case KeyBurst::Step::burstStarts: {
                // The first three characters have already reached the field: "2" may read "2750"
                // by now and goes back to "2", while the fourth key is dropped. restored_ may
                // delete the field and this filter with it, so afterwards only the local QPointer
                // is consulted.
                QPointer<QLineEdit> field(field_);
                field_->setText(saved_);
                if (restored_) restored_();
                if (field) tellScannedCodeRefused(field);
                return true;
            }
            case KeyBurst::Step::burst:
            case KeyBurst::Step::burstEnds: return true;
        }
        return false;
    }

private:
    QLineEdit* field_;
    std::function<void()> restored_;
    KeyBurst burst_;
    QString saved_;  // the field's text before the run that turned out to be a scan
};

}  // namespace

// A null field is ignored. The filter needs no other owner than the field.
void refuseScannedCodes(QLineEdit* field, std::function<void()> restored) {
    if (field) field->installEventFilter(new ScanRefusal(field, std::move(restored)));
}
