#pragma once
// A spooler stand-in for tests: records every call in order, keeps the bytes of each document, and fails
// chosen steps on demand.
//
//   corvane::printing::RecordingRawPrinter spooler({"Caja", "Cocina"});
//   corvane::printing::ScopedRawPrinter use(spooler);
//   spooler.failStep(RecordingRawPrinter::Step::Write, 5);   // WritePrinter returns false, lastError 5
//   ... print ...
//   spooler.calls();  // {"OpenPrinterW Caja", "StartDocPrinterW Ticket POS RAW", ...}

#include "platform/printing/raw_printer.h"

#include <QByteArray>

#include <map>
#include <mutex>
#include <optional>
#include <vector>

namespace corvane::printing {

class RecordingRawPrinter : public RawPrinterBackend {
public:
    enum class Step { Open, StartDoc, StartPage, Write, EndPage, EndDoc, Close };

    struct Document {
        QString printer;
        QString name;
        QString dataType;
        QByteArray data;
        bool finished = false;  // EndDocPrinter succeeded
    };

    // Error code reported for a name that is not among the printers (Windows' ERROR_INVALID_PRINTER_NAME).
    static constexpr std::uint32_t kInvalidPrinterName = 1801;

    explicit RecordingRawPrinter(QStringList printers = {});
    ~RecordingRawPrinter() override;

    QString errorSource() const override { return QStringLiteral("Win32"); }
    QStringList enumeratePrinters() override;
    bool openPrinter(const QString& name, Handle* handle) override;
    bool startDocPrinter(Handle handle, const QString& documentName, const QString& dataType) override;
    bool startPagePrinter(Handle handle) override;
    bool writePrinter(Handle handle, const char* data, std::uint32_t length, std::uint32_t* written) override;
    bool endPagePrinter(Handle handle) override;
    bool endDocPrinter(Handle handle) override;
    bool closePrinter(Handle handle) override;
    std::uint32_t lastError() override;

    // Set-up.
    void setPrinters(QStringList printers);
    void failEnumeration(std::optional<QString> error);  // enumeratePrinters throws with this text
    void failStep(Step step, std::uint32_t errorCode);   // every call of that step fails
    void failStepOnPrinter(const QString& printer, Step step, std::uint32_t errorCode);
    void acceptAtMost(std::optional<std::uint32_t> bytes);  // WritePrinter reports a short write

    // What happened.
    std::vector<QString> calls() const;
    std::vector<Document> documents() const;  // every started document, in order
    QByteArray lastData() const;              // data of the last document (empty when none)
    int openHandles() const;                  // opened and not yet closed
    void clear();                             // forgets calls and documents, keeps the set-up

private:
    struct Job {
        QString printer;
        int document = -1;
    };
    bool failing(const Job* job, Step step);
    Job* job(Handle h);

    mutable std::mutex mutex_;
    QStringList printers_;
    std::optional<QString> enumerationError_;
    std::map<Step, std::uint32_t> failures_;
    std::map<std::pair<QString, Step>, std::uint32_t> printerFailures_;
    std::optional<std::uint32_t> acceptLimit_;
    std::vector<QString> calls_;
    std::vector<Document> documents_;
    std::vector<Job*> open_;
    std::uint32_t lastError_ = 0;
};

}  // namespace corvane::printing
