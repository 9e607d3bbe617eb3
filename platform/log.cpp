/*
 * Prints console lines to stdout and named records to stderr, then hands them to the active
 * capture. Both kinds pass through emitRecord(), whose mutex keeps output whole and in the same
 * order as the captured records. Captures form a chain from the innermost outwards, and each
 * passes what it receives to the one before it.
 */
#include "platform/log.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace corvane::log {
namespace {
std::mutex g_mutex;
std::atomic<int> g_debug{-1};  // -1: not yet read from the environment
LogCapture* g_capture = nullptr;

void emitRecord(Record r) {
    std::lock_guard lock(g_mutex);
    if (r.isConsoleLine) {
        std::fprintf(stdout, "%s\n", r.message.c_str());
        std::fflush(stdout);
    } else {
        std::fprintf(stderr, "[%s] (%d) %s%s%s\n", r.name.c_str(), r.level, r.message.c_str(),
                     r.error.empty() ? "" : ": ", r.error.c_str());
    }
    // Comes last because it moves the record away. The capture's own mutex is taken while g_mutex
    // is held, so code holding a capture's mutex must not log.
    if (g_capture) g_capture->add(std::move(r));
}
}  // namespace

void console(const std::string& line) { emitRecord(Record{true, {}, line, 0, {}}); }

void record(const std::string& name, const std::string& message, int level, const std::string& error) {
    emitRecord(Record{false, name, message, level, error});
}

bool debugEnabled() {
    int on = g_debug.load(std::memory_order_relaxed);
    if (on < 0) {
        const char* env = std::getenv("CORVANE_LOG_DEBUG");
        // Unset, empty and "0" mean off; other values, such as "1", mean on. The answer is kept,
        // so later changes to the variable have no effect.
        on = env && *env && std::strcmp(env, "0") != 0 ? 1 : 0;
        g_debug.store(on, std::memory_order_relaxed);
    }
    return on == 1;
}

void setDebugEnabled(bool on) { g_debug.store(on ? 1 : 0, std::memory_order_relaxed); }

void debug(const std::string& name, const std::string& message) {
    if (debugEnabled()) record(name, message, kDebug);
}

LogCapture::LogCapture() {
    std::lock_guard lock(g_mutex);
    previous_ = g_capture;
    g_capture = this;
}

LogCapture::~LogCapture() {
    std::lock_guard lock(g_mutex);
    // Correct only when captures end in reverse order of their creation, as nested scopes do.
    g_capture = previous_;
}

void LogCapture::add(Record r) {
    std::lock_guard lock(mutex_);
    records_.push_back(std::move(r));
    // Passes on a copy of the stored record, since r has already been moved from.
    if (previous_) previous_->add(records_.back());
}

std::vector<Record> LogCapture::records() const {
    std::lock_guard lock(mutex_);
    return records_;
}

std::vector<std::string> LogCapture::consoleLines() const {
    std::lock_guard lock(mutex_);
    std::vector<std::string> out;
    for (const auto& r : records_)
        if (r.isConsoleLine) out.push_back(r.message);
    return out;
}

bool LogCapture::containsLine(const std::string& needle) const {
    // No lock here: consoleLines() takes the mutex itself, and it is not recursive.
    for (const auto& l : consoleLines())
        if (l.find(needle) != std::string::npos) return true;
    return false;
}

const Record* LogCapture::findRecord(const std::string& name) const {
    std::lock_guard lock(mutex_);
    for (const auto& r : records_)
        if (!r.isConsoleLine && r.name == name) return &r;
    return nullptr;
}

void LogCapture::clear() {
    std::lock_guard lock(mutex_);
    // Outer captures keep their own copies.
    records_.clear();
}

}  // namespace corvane::log
