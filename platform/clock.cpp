/*
 * Serves the current time from a replaceable source, falling back to the system clock.
 */
#include "platform/clock.h"

#include <mutex>

namespace corvane {
namespace {
std::mutex g_mutex;
std::function<QDateTime()> g_source;
}  // namespace

QDateTime Clock::now() {
    // Copied under the lock but called after its release, so a source may itself use Clock without
    // deadlock.
    std::function<QDateTime()> source;
    {
        std::lock_guard lock(g_mutex);
        source = g_source;
    }
    return source ? source() : QDateTime::currentDateTime();
}

std::int64_t Clock::nowMillis() { return now().toMSecsSinceEpoch(); }

void Clock::setSource(std::function<QDateTime()> source) {
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}

}  // namespace corvane
