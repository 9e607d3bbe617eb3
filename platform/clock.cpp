#include "platform/clock.h"

#include <mutex>

namespace corvane {
namespace {
std::mutex g_mutex;
std::function<QDateTime()> g_source;
}  // namespace

namespace {
std::function<QDateTime()> source() {
    std::lock_guard lock(g_mutex);
    return g_source;
}
}  // namespace

QDateTime Clock::now() {
    const auto pinned = source();
    return pinned ? pinned() : QDateTime::currentDateTime();
}

// Without the local time zone: reading it costs a look at the zone file on every call.
std::int64_t Clock::nowMillis() {
    const auto pinned = source();
    return pinned ? pinned().toMSecsSinceEpoch() : QDateTime::currentMSecsSinceEpoch();
}

void Clock::setSource(std::function<QDateTime()> source) {
    std::lock_guard lock(g_mutex);
    g_source = std::move(source);
}

}  // namespace corvane
