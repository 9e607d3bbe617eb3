/*
 * Imitates a spooler in memory behind the raw printer interface. Each call is logged first, then
 * its handle is checked against the open jobs, then failing() looks for an injected error, and
 * only then does the step take effect. Jobs refer to their entry in documents_, where the written
 * bytes collect for later inspection. One mutex guards all state, and the private helpers expect
 * it to be held already.
 */
#include "platform/printing/recording_raw_printer.h"

#include <algorithm>

namespace corvane::printing {

RecordingRawPrinter::RecordingRawPrinter(QStringList printers) : printers_(std::move(printers)) {}

RecordingRawPrinter::~RecordingRawPrinter() {
    // Frees the jobs of handles that were never closed.
    for (auto* j : open_) delete j;
}

QStringList RecordingRawPrinter::enumeratePrinters() {
    std::lock_guard lock(mutex_);
    calls_.push_back(QStringLiteral("EnumPrintersW"));
    // Affects enumeration alone: openPrinter() consults printers_ directly, and lastError_ is not
    // touched.
    if (enumerationError_) throw PrinterEnumerationError(enumerationError_->toStdString());
    return printers_;
}

// An error set for the job's printer wins over the general one. With failStep(Write, 5) and
// failStepOnPrinter("Cocina", Write, 28), a write to Cocina fails with 28 and one to Caja with 5.
bool RecordingRawPrinter::failing(const Job* job, Step step) {
    if (job) {
        auto it = printerFailures_.find({job->printer, step});
        if (it != printerFailures_.end()) {
            lastError_ = it->second;
            return true;
        }
    }
    auto it = failures_.find(step);
    if (it == failures_.end()) return false;
    lastError_ = it->second;
    return true;
}

// Compares pointers without dereferencing them, so a closed, null or unknown handle yields nullptr
// instead of a crash.
RecordingRawPrinter::Job* RecordingRawPrinter::job(Handle h) {
    auto* j = static_cast<Job*>(h);
    return std::find(open_.begin(), open_.end(), j) != open_.end() ? j : nullptr;
}

bool RecordingRawPrinter::openPrinter(const QString& name, Handle* handle) {
    std::lock_guard lock(mutex_);
    calls_.push_back(QStringLiteral("OpenPrinterW ") + name);
    *handle = nullptr;
    // No job exists yet, so a temporary one carries the name for the per-printer lookup. Injected
    // errors come before the name check and so also apply to unlisted printers.
    Job probe{name};
    if (failing(&probe, Step::Open)) return false;
    if (!printers_.contains(name)) {
        lastError_ = kInvalidPrinterName;
        return false;
    }
    auto* j = new Job{name};
    open_.push_back(j);
    *handle = j;
    return true;
}

bool RecordingRawPrinter::startDocPrinter(Handle h, const QString& documentName, const QString& dataType) {
    std::lock_guard lock(mutex_);
    calls_.push_back(QStringLiteral("StartDocPrinterW ") + documentName + QLatin1Char(' ') + dataType);
    Job* j = job(h);
    if (!j) {
        lastError_ = 6;
        return false;
    }  // ERROR_INVALID_HANDLE
    if (failing(j, Step::StartDoc)) return false;
    documents_.push_back(Document{j->printer, documentName, dataType, {}, false});
    // An index, not a pointer, because documents_ may reallocate as it grows. The first document
    // gets 0; -1 marks a job without one.
    j->document = int(documents_.size()) - 1;
    return true;
}

bool RecordingRawPrinter::startPagePrinter(Handle h) {
    std::lock_guard lock(mutex_);
    calls_.push_back(QStringLiteral("StartPagePrinter"));
    Job* j = job(h);
    if (!j) {
        lastError_ = 6;
        return false;
    }
    return !failing(j, Step::StartPage);
}

bool RecordingRawPrinter::writePrinter(Handle h, const char* data, std::uint32_t length, std::uint32_t* written) {
    std::lock_guard lock(mutex_);
    calls_.push_back(QStringLiteral("WritePrinter %1").arg(length));
    *written = 0;
    Job* j = job(h);
    if (!j) {
        lastError_ = 6;
        return false;
    }
    if (failing(j, Step::Write)) return false;
    // The limit applies to each call, not to the total: with a limit of 4, writing 10 bytes keeps
    // 4, sets written to 4 and still returns true.
    const std::uint32_t n = acceptLimit_ ? std::min(*acceptLimit_, length) : length;
    // Without a started document the bytes are counted in written but not stored.
    if (j->document >= 0) documents_[j->document].data.append(data, n);
    *written = n;
    return true;
}

bool RecordingRawPrinter::endPagePrinter(Handle h) {
    std::lock_guard lock(mutex_);
    calls_.push_back(QStringLiteral("EndPagePrinter"));
    Job* j = job(h);
    if (!j) {
        lastError_ = 6;
        return false;
    }
    return !failing(j, Step::EndPage);
}

bool RecordingRawPrinter::endDocPrinter(Handle h) {
    std::lock_guard lock(mutex_);
    calls_.push_back(QStringLiteral("EndDocPrinter"));
    Job* j = job(h);
    if (!j) {
        lastError_ = 6;
        return false;
    }
    // An injected failure leaves finished false, so the document shows as started but incomplete.
    if (failing(j, Step::EndDoc)) return false;
    if (j->document >= 0) documents_[j->document].finished = true;
    return true;
}

bool RecordingRawPrinter::closePrinter(Handle h) {
    std::lock_guard lock(mutex_);
    calls_.push_back(QStringLiteral("ClosePrinter"));
    Job* j = job(h);
    if (!j) {
        lastError_ = 6;
        return false;
    }
    open_.erase(std::find(open_.begin(), open_.end(), j));
    // Has to run before the delete, since it reads the job's printer name.
    const bool failed = failing(j, Step::Close);
    delete j;  // the handle is gone either way, as with the real spooler
    return !failed;
}

std::uint32_t RecordingRawPrinter::lastError() {
    std::lock_guard lock(mutex_);
    return lastError_;
}

void RecordingRawPrinter::setPrinters(QStringList printers) {
    // Jobs already open carry on; the list is consulted only when a printer is opened or
    // enumerated.
    std::lock_guard lock(mutex_);
    printers_ = std::move(printers);
}

void RecordingRawPrinter::failEnumeration(std::optional<QString> error) {
    std::lock_guard lock(mutex_);
    enumerationError_ = std::move(error);
}

void RecordingRawPrinter::failStep(Step step, std::uint32_t errorCode) {
    std::lock_guard lock(mutex_);
    // The entry's presence is what makes the step fail, so even code 0 does. Setting the same step
    // again replaces its code.
    failures_[step] = errorCode;
}

void RecordingRawPrinter::failStepOnPrinter(const QString& printer, Step step, std::uint32_t errorCode) {
    std::lock_guard lock(mutex_);
    printerFailures_[{printer, step}] = errorCode;
}

void RecordingRawPrinter::acceptAtMost(std::optional<std::uint32_t> bytes) {
    std::lock_guard lock(mutex_);
    acceptLimit_ = bytes;
}

std::vector<QString> RecordingRawPrinter::calls() const {
    // Returns a copy made under the lock, so a test can inspect it while other threads go on
    // printing.
    std::lock_guard lock(mutex_);
    return calls_;
}

std::vector<RecordingRawPrinter::Document> RecordingRawPrinter::documents() const {
    std::lock_guard lock(mutex_);
    return documents_;
}

QByteArray RecordingRawPrinter::lastData() const {
    std::lock_guard lock(mutex_);
    return documents_.empty() ? QByteArray() : documents_.back().data;
}

int RecordingRawPrinter::openHandles() const {
    std::lock_guard lock(mutex_);
    return int(open_.size());
}

void RecordingRawPrinter::clear() {
    std::lock_guard lock(mutex_);
    calls_.clear();
    documents_.clear();
}

}  // namespace corvane::printing
