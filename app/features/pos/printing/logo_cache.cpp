/*
 * Keeps one decoded logo in memory for the process and downloads logos over HTTP. The two halves
 * do not call each other: a caller asks the cache first, fetches on a miss, decodes the body and
 * stores the image itself.
 */
#include "features/pos/printing/logo_cache.h"

#include <QCoro/QCoroNetworkReply>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QUrl>

#include <memory>

namespace printing {
namespace {
std::optional<std::string> g_address;
std::optional<QImage> g_image;
}  // namespace

// An empty optional equals no string, so this is false until the first setCache.
bool LogoCache::hasValidCache(const std::string& address) { return g_address == address && g_image.has_value(); }

std::optional<QImage> LogoCache::getCachedImage() { return g_image; }

void LogoCache::setCache(const std::string& address, const QImage& image) {
    g_address = address;
    g_image = image;
}

void LogoCache::resetForTests() {
    g_address.reset();
    g_image.reset();
}

QCoro::Task<LogoFetch> fetchLogo(std::string address) {
    LogoFetch result;
    const QUrl url(QString::fromStdString(address), QUrl::StrictMode);
    if (!url.isValid()) {
        result.error = "dirección no válida: " + address;
        co_return result;
    }
    // Only web addresses: a logo address from the cloud must not make the terminal read local files.
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https")) {
        result.error = "esquema no admitido: " + scheme.toStdString();
        co_return result;
    }
    if (url.host().isEmpty()) {
        result.error = "dirección no válida: " + address;
        co_return result;
    }
    // Declared before the reply so that it is destroyed after it; the manager is the reply's
    // parent and would otherwise delete it first.
    auto manager = std::make_unique<QNetworkAccessManager>();
    QNetworkRequest request(url);
    std::unique_ptr<QNetworkReply> reply(manager->get(request));
    if (!reply->isFinished()) co_await reply.get();
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // An HTTP status counts as a reply even when it is 404, and error then stays empty, so callers
    // must check the status.
    if (status.isValid()) {
        result.status = status.toInt();
        result.body = reply->readAll();
    } else {
        result.error = reply->errorString().toStdString();
    }
    co_return result;
}

}  // namespace printing
