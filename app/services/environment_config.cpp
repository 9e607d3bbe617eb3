/*
 * Keeps one process-wide override of the base address and builds function addresses from it or
 * from the regional default.
 */
#include "services/environment_config.h"

#include <QMutex>

namespace {
// Guards g_override, so that one thread can set it while another builds an address.
QMutex g_mutex;
QString g_override;
}  // namespace

QString EnvironmentConfig::functionsBaseUrl() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty()) return g_override;
    }
    // The cloud project's own functions endpoint in its region.
    return QStringLiteral("https://%1-corvane.cloudfunctions.net").arg(QLatin1String(kRegion));
}

void EnvironmentConfig::setFunctionsBaseUrl(const QString& baseUrl) {
    QMutexLocker lock(&g_mutex);
    g_override = baseUrl;
}

// The slash is added here, so the base should not end with one.
QUrl EnvironmentConfig::functionUrl(const QString& functionName) {
    return QUrl(functionsBaseUrl() + QLatin1Char('/') + functionName);
}
