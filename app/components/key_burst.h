#pragma once
// A barcode scanner is a keyboard that types a whole code in one burst, a few milliseconds a key, and ends
// it with Enter; no hand types four keys 40 ms apart or faster. KeyBurst tells the two apart from the key
// presses a widget receives; every place that takes keys and must treat a scan differently asks it: the
// scanner panel's field, the count and amount fields, the numeric pads.
//
//   KeyBurst burst;                                   // one per widget that takes keys
//   switch (burst.feed(*keyEvent)) {
//       case KeyBurst::Step::runStarts: saved = field->text(); break;   // typing, a run begins
//       case KeyBurst::Step::typed: break;                               // typing
//       case KeyBurst::Step::burstStarts: field->setText(saved); ...     // a scan: undo the run so far
//       case KeyBurst::Step::burst: case KeyBurst::Step::burstEnds: ...  // the rest of it, its Enter
//   }
//
//   refuseScannedCodes(countField, [=] { takeCount(countField->text()); });   // a count field's guard

#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>

class QKeyEvent;
class QLineEdit;
class QWidget;

class KeyBurst {
public:
    // A key that follows the previous one within kMaxGap belongs to its run; a run of kMinKeys characters
    // is a scanner's burst. A hand's keys come 80 ms apart and more, and never four in a row under 40 ms; a
    // scanner (even a slow one) sends a key every 1 to 20 ms.
    static constexpr std::chrono::milliseconds kMaxGap{40};
    static constexpr int kMinKeys = 4;

    enum class Step {
        runStarts,    // a character after a pause: typing, and where a burst would begin
        typed,        // typing: a character of a run too short or too slow for a scan, or any other key
        burstStarts,  // this character makes the run a scanner's burst (the run's earlier keys were one too)
        burst,        // a further character of the burst
        burstEnds,    // the Enter that ends a burst
    };

    // Feeds a key press (other events are not keys and change nothing). Modifier keys alone (the Shift a
    // scanner presses for a capital) neither count nor break a run; an auto-repeated key (one held down)
    // and every key that types no character break it.
    Step feed(const QKeyEvent& e);

    bool inBurst() const { return burst_; }
    // The characters of the current run, as typed.
    const QString& runText() const { return runText_; }

private:
    // When the key was pressed: the platform's own stamp of the key when it gives one (so a busy event
    // loop does not stretch the gaps of keys that waited in its queue), else the program's clock.
    struct Stamp {
        std::uint64_t event = 0;
        std::int64_t clock = 0;
    };
    static Stamp stampOf(const QKeyEvent& e);
    bool followsLast(const Stamp& now) const;
    void endRun();

    Stamp last_;
    int keys_ = 0;
    bool burst_ = false;
    QString runText_;
};

// What the cashier is told when a scanned code reached a field that takes a count or an amount.
extern const char* const kScannedCodeRefused;

// A count or amount field that a scanner's burst must not fill: the burst's keys (its Enter too) are
// dropped, the field gets back the text it had before the burst, `restored` runs (the owner reads the
// field again) and a notice tells the cashier. Typing goes through untouched.
void refuseScannedCodes(QLineEdit* field, std::function<void()> restored);

// Tells the cashier once that a scanned code was refused: a notice over `where`'s window.
void tellScannedCodeRefused(QWidget* where);
