#pragma once
// The update check: the release manifest ("windows/latest.json" of the release folder) says which build
// of the Windows program is the latest and where its installer is. The terminal only offers the address;
// it downloads and runs nothing itself.
//
//   WindowsUpdateService service(manifestUrl);
//   std::optional<WindowsRelease> newer = co_await service.checkForUpdate("1.0.9");   // fails on any error
//   service.close();
//
// The download address must be https, on the release host, under "/corvane-releases/windows/" once its
// dot-segments are resolved (percent-encoded dots and slashes are refused), end in ".exe" and carry no
// user information.

#include "cloud/value.h"

#include <QString>
#include <QUrl>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

class QNetworkAccessManager;

// A failure of the check whose text is meant for the log ("La publicación no contiene una versión.").
class UpdateCheckException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct WindowsRelease {
    QString version;      // trimmed
    QString releaseDate;  // as stored
    QUrl downloadUrl;
    bool mandatory = false;
    QString changelog;  // as stored, line breaks included

    // Reads the manifest object; `releaseHost` is the host every download address must be on.
    static WindowsRelease fromJson(const cloud::Map& json, const QString& releaseHost);
    // A whole-text "[label](https://...)" link gives its address; anything else stays as it is.
    static QString _normalizeDownloadUrl(const QString& trimmed);
};

class WindowsUpdateService {
public:
    static constexpr std::chrono::milliseconds kTimeout{10000};

    // `manifestUrl`: the installation's release manifest address; its host is the release host.
    explicit WindowsUpdateService(QUrl manifestUrl, std::chrono::milliseconds timeout = kTimeout);
    ~WindowsUpdateService();

    // The published release when it is newer than `currentVersion`, else none.
    QCoro::Task<std::optional<WindowsRelease>> checkForUpdate(QString currentVersion);
    static bool isNewerVersion(const QString& candidate, const QString& current);
    static std::vector<std::uint64_t> _versionParts(const QString& version);
    void close();

private:
    QUrl manifestUrl_;
    std::chrono::milliseconds timeout_;
    std::unique_ptr<QNetworkAccessManager> client_;
};

// The program's own version: the build's version text up to its first "+" ("1.0.9+9" gives "1.0.9").
QString currentProgramVersion();
