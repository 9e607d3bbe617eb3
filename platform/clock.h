#pragma once
// "Now" for the whole program. Tests pin it with ScopedClock; production reads the system clock.

#include <QDateTime>

#include <cstdint>
#include <functional>

namespace corvane {

class Clock {
public:
    static QDateTime now();           // local time
    static std::int64_t nowMillis();  // milliseconds since the epoch
    // Replaces the source of "now" (nullptr restores the system clock).
    static void setSource(std::function<QDateTime()> source);
};

// Pins "now" for the lifetime of the object.
class ScopedClock {
public:
    explicit ScopedClock(QDateTime fixed) {
        Clock::setSource([fixed] { return fixed; });
    }
    explicit ScopedClock(std::function<QDateTime()> source) { Clock::setSource(std::move(source)); }
    ~ScopedClock() { Clock::setSource(nullptr); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;
};

}  // namespace corvane
