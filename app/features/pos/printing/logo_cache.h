#pragma once
// The organisation's logo, downloaded once and kept for the rest of the run (one entry: a new address
// replaces it). The invoice ticket and the logo preload fill it; tickets print scaled copies.

#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QImage>
#include <QString>

#include <optional>
#include <string>

namespace printing {

class LogoCache {
public:
    static bool hasValidCache(const std::string& address);
    static std::optional<QImage> getCachedImage();
    static void setCache(const std::string& address, const QImage& image);
    static void resetForTests();
};

// The reply of a logo download: the HTTP status and body when a reply came, else the error text.
struct LogoFetch {
    std::optional<int> status;
    QByteArray body;
    std::optional<std::string> error;
};

// One HTTP GET of the address (http and https only; other addresses are refused as errors), with no extra
// header and no time-out.
QCoro::Task<LogoFetch> fetchLogo(std::string address);

}  // namespace printing
