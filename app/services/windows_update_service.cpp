/*
 * Fetches the release manifest, validates it and hands back a release only when its version number
 * is higher than the running one. checkForUpdate sends one request through client_, waits at most
 * timeout_, decodes the body and passes it to WindowsRelease::fromJson, which unwraps and checks
 * the download address. isNewerVersion then compares the numbers. Problems found on the way are
 * thrown as UpdateCheckException, and after close() a new check fails before anything is sent.
 */
#include "services/windows_update_service.h"

#include "cloud/value_text.h"

#include <QCoreApplication>
#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>

namespace {

// Shared by the refusals in checkedDownloadUrl, so the message does not tell which rule the
// address broke.
const char* kBadLink = "El enlace de descarga no es válido.";

// For optional fields: a value without a text form becomes an empty string instead of failing the
// whole manifest.
QString textForm(const cloud::Value& v) { return QString::fromStdString(cloud::asTextOr(v, {})); }

// The address is accepted only in its plain form: a percent-encoded dot, slash or backslash could hide
// a path outside the release folder from the prefix check.
bool hidesPathCharacters(const QString& text) {
    static const QRegularExpression encoded(QStringLiteral("%(2e|2f|5c)"), QRegularExpression::CaseInsensitiveOption);
    return text.contains(encoded) || text.contains(QLatin1Char('\\'));
}

// The order matters: raw text first, then strict parsing, then resolving dot-segments, and only
// then the prefix test. The path "/corvane-releases/windows/../other/a.exe" becomes
// "/corvane-releases/other/a.exe" and is refused; tested unresolved, it would have matched the
// prefix.
QUrl checkedDownloadUrl(const QString& text, const QString& releaseHost) {
    if (hidesPathCharacters(text)) throw UpdateCheckException(kBadLink);
    // Strict mode rejects a malformed address, where Qt's default tolerant mode would try to
    // repair it.
    const QUrl raw(text, QUrl::StrictMode);
    if (!raw.isValid()) throw UpdateCheckException(kBadLink);
    const QUrl url = raw.adjusted(QUrl::NormalizePathSegments);
    const QString path = url.path(QUrl::FullyEncoded);
    // The host must be non-empty as well as equal, since two empty hosts would compare equal.
    // Scheme, host and ".exe" ignore case, but the folder prefix does not.
    const bool ok = url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0 && !url.host().isEmpty() &&
                    url.host().compare(releaseHost, Qt::CaseInsensitive) == 0 &&
                    path.startsWith(QLatin1String("/corvane-releases/windows/")) &&
                    path.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive) && url.userInfo().isEmpty() &&
                    !path.contains(QLatin1String("/../")) && !path.endsWith(QLatin1String("/.."));
    if (!ok) throw UpdateCheckException(kBadLink);
    // The resolved address is returned, so callers get the same form that was checked.
    return url;
}

}  // namespace

// The pattern is anchored at both ends, so text around the link prevents a match. A link to
// another scheme stays whole and then fails in checkedDownloadUrl.
QString WindowsRelease::_normalizeDownloadUrl(const QString& trimmed) {
    static const QRegularExpression link(QStringLiteral(R"(^\[[^\]]+\]\((https://[^)]+)\)$)"));
    const auto m = link.match(trimmed);
    return m.hasMatch() ? m.captured(1) : trimmed;
}

// The first bad field throws, so a half-filled release is not returned. The version only has to be
// non-blank here; its number format is checked later by _versionParts.
WindowsRelease WindowsRelease::fromJson(const cloud::Map& json, const QString& releaseHost) {
    WindowsRelease r;
    const cloud::Value& version = json.get("version");
    if (!version.isString() || QString::fromStdString(version.asString()).trimmed().isEmpty())
        throw UpdateCheckException("La publicación no contiene una versión.");
    r.version = QString::fromStdString(version.asString()).trimmed();
    const cloud::Value& download = json.get("downloadUrl");
    if (!download.isString() || QString::fromStdString(download.asString()).trimmed().isEmpty())
        throw UpdateCheckException("La publicación no contiene el enlace de descarga.");
    // Trimming comes before unwrapping because a trailing space would keep the anchored link
    // pattern from matching.
    r.downloadUrl =
        checkedDownloadUrl(_normalizeDownloadUrl(QString::fromStdString(download.asString()).trimmed()), releaseHost);
    const cloud::Value& mandatory = json.get("mandatory");
    // A missing or null flag means false. The text "true" is an error, so a wrongly typed flag is
    // not silently read as optional.
    if (!mandatory.isNull() && !mandatory.isBool())
        throw UpdateCheckException("El indicador mandatory debe ser booleano.");
    r.mandatory = mandatory.boolOr(false);
    r.releaseDate = textForm(json.get("releaseDate"));
    r.changelog = textForm(json.get("changelog"));
    return r;
}

// The network manager belongs to the thread that constructs the service, so checks have to run on
// that thread.
WindowsUpdateService::WindowsUpdateService(QUrl manifestUrl, std::chrono::milliseconds timeout)
    : manifestUrl_(std::move(manifestUrl)), timeout_(timeout), client_(std::make_unique<QNetworkAccessManager>()) {}

// Defined here because the header only forward-declares QNetworkAccessManager, and unique_ptr
// needs the complete type to delete it.
WindowsUpdateService::~WindowsUpdateService() = default;

// Leaves client_ null, which checkForUpdate tests; a second call changes nothing.
void WindowsUpdateService::close() { client_.reset(); }

// Reads the leading dotted numbers and ignores a lower-case "v" in front and any suffix after "-"
// or "+": "v1.10.0-beta+3" gives 1, 10, 0.
std::vector<std::uint64_t> WindowsUpdateService::_versionParts(const QString& version) {
    static const QRegularExpression form(QStringLiteral(R"(^v?([0-9]+(?:\.[0-9]+)*)(?:[-+].*)?$)"),
                                         QRegularExpression::DotMatchesEverythingOption);
    const auto m = form.match(version.trimmed());
    if (!m.hasMatch()) throw UpdateCheckException(("Formato de versión no válido: " + version).toStdString());
    std::vector<std::uint64_t> parts;
    for (const QString& group : m.captured(1).split(QLatin1Char('.'))) {
        bool ok = false;
        const qulonglong n = group.toULongLong(&ok);
        // The pattern lets only digits through, so the conversion fails only when a part does not
        // fit in 64 bits.
        if (!ok) throw UpdateCheckException(("Formato de versión no válido: " + version).toStdString());
        parts.push_back(n);
    }
    return parts;
}

// Compares part by part as numbers, so 1.10.0 is newer than 1.9.9 although it sorts lower as text.
// The first difference decides. Suffixes play no part: 1.0.9-beta and 1.0.9 are equal, and equal
// is not newer.
bool WindowsUpdateService::isNewerVersion(const QString& candidate, const QString& current) {
    const auto a = _versionParts(candidate);
    const auto b = _versionParts(current);
    for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        // The shorter version is padded with zeros, which makes 1.2 equal to 1.2.0.
        const std::uint64_t x = i < a.size() ? a[i] : 0;
        const std::uint64_t y = i < b.size() ? b[i] : 0;
        if (x != y) return x > y;
    }
    return false;
}

// The version is taken by value because the coroutine suspends while waiting, and a reference
// could outlive the caller's string.
QCoro::Task<std::optional<WindowsRelease>> WindowsUpdateService::checkForUpdate(QString currentVersion) {
    if (!client_) throw UpdateCheckException("El servicio de actualizaciones está cerrado.");
    // A local copy, because the address is needed again after the wait for the error text and the
    // release host.
    const QUrl manifest = manifestUrl_;
    QNetworkRequest request(manifest);
    // Asks caches on the way to revalidate, so a newly published manifest is not hidden by a
    // stored one.
    request.setRawHeader("Cache-Control", "no-cache");
    // Redirects are not followed. One arrives as a 3xx status and fails the test for 200, so the
    // manifest comes from the configured address itself.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::ManualRedirectPolicy);
    // Qt leaves deleting the reply to the caller; the unique_ptr does it on each return and throw.
    std::unique_ptr<QNetworkReply> reply(client_->get(request));
    const bool finished = co_await qCoro(reply.get()).waitForFinished(timeout_);
    // False means the time ran out. The transfer is stopped before throwing; with the default
    // limit the message says 10000 ms.
    if (!finished) {
        reply->abort();
        throw UpdateCheckException(
            QStringLiteral("TimeoutException after %1 ms: Future not completed").arg(timeout_.count()).toStdString());
    }
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // Without an HTTP status no response came, as when the connection fails, so Qt's own error
    // text is reported.
    if (!status.isValid()) throw UpdateCheckException(reply->errorString().toStdString());
    if (status.toInt() != 200)
        throw UpdateCheckException(
            QStringLiteral("ClientException: La consulta de actualizaciones respondió HTTP %1., uri=%2")
                .arg(status.toInt())
                .arg(manifest.toString())
                .toStdString());
    const QByteArray body = reply->readAll();
    cloud::Value decoded;
    // Parser errors are rethrown under the one exception type that callers of the check handle.
    try {
        decoded = cloud::parseJsonText(std::string_view(body.constData(), static_cast<std::size_t>(body.size())));
    } catch (const std::exception& e) {
        throw UpdateCheckException(std::string("FormatException: ") + e.what());
    }
    if (!decoded.isMap()) throw UpdateCheckException("El archivo de actualización debe contener un objeto JSON.");
    // The release is read in full before the versions are compared, so a faulty manifest is
    // reported even when it offers nothing newer. The allowed download host is the manifest's own.
    WindowsRelease release = WindowsRelease::fromJson(decoded.asMap(), manifest.host());
    if (!isNewerVersion(release.version, currentVersion)) co_return std::nullopt;
    co_return release;
}

// Without a "+" the whole text comes back. _versionParts ignores such a suffix too, so a
// comparison gives the same result with or without this cut.
QString currentProgramVersion() {
    const QString full = QCoreApplication::applicationVersion();
    const int plus = full.indexOf(QLatin1Char('+'));
    return plus < 0 ? full : full.left(plus);
}
