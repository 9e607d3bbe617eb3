#pragma once
// Console lines and named log records. Everything the program writes for diagnostics goes through here
// so that tests can capture it (LogCapture) and check texts, names and levels.
//
//   corvane::log::console("✅ Venta creada");                       // a console line
//   corvane::log::record("Corvane.main", "Firebase init failed", corvane::log::kError, "cause");
//
// Levels follow the usual numeric scale: 500 debug, 800 info, 900 warning, 1000 error. Debug records
// (whole request and reply bodies) are written only when debugging is on ($CORVANE_LOG_DEBUG=1 or
// setDebugEnabled): a caller that would build a large text checks debugEnabled() first.

#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace corvane::log {

inline constexpr int kDebug = 500;
inline constexpr int kInfo = 800;
inline constexpr int kWarning = 900;
inline constexpr int kError = 1000;

struct Record {
    bool isConsoleLine = true;  // false: a named log record
    std::string name;           // record name (empty for console lines)
    std::string message;
    int level = 0;      // 0 for console lines
    std::string error;  // the error attached to a record, if any
};

void console(const std::string& line);
void record(const std::string& name, const std::string& message, int level = kInfo, const std::string& error = {});

bool debugEnabled();
void setDebugEnabled(bool on);
// A debug-level record, or nothing when debugging is off.
void debug(const std::string& name, const std::string& message);

// While alive, collects every line and record written on any thread (and still prints them).
class LogCapture {
public:
    LogCapture();
    ~LogCapture();
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Record> records() const;
    std::vector<std::string> consoleLines() const;
    bool containsLine(const std::string& needle) const;       // some console line contains needle
    const Record* findRecord(const std::string& name) const;  // first named record with that name
    void clear();
    void add(Record r);  // called by the writers above

private:
    mutable std::mutex mutex_;
    std::vector<Record> records_;
    LogCapture* previous_ = nullptr;
};

}  // namespace corvane::log
