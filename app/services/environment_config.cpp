#include "services/environment_config.h"

#include "platform/installation_settings.h"

#include <QMutex>

namespace {
QMutex g_mutex;
QString g_override;
}  // namespace

QString EnvironmentConfig::functionsBaseUrl() {
    {
        QMutexLocker lock(&g_mutex);
        if (!g_override.isEmpty()) return g_override;
    }
    const auto& settings = corvane::InstallationSettings::current();
    if (!settings.functionsBaseUrl.isEmpty()) return settings.functionsBaseUrl;
    // No address set and no local cloud running: the cloud project's own endpoint in its region.
    const QString region = settings.functionsRegion.isEmpty() ? QString::fromLatin1(kRegion) : settings.functionsRegion;
    const QString project = settings.cloud.projectId.isEmpty() ? QStringLiteral("corvane") : settings.cloud.projectId;
    return QStringLiteral("https://%1-%2.cloudfunctions.net").arg(region, project);
}

void EnvironmentConfig::setFunctionsBaseUrl(const QString& baseUrl) {
    QMutexLocker lock(&g_mutex);
    g_override = baseUrl;
}

QUrl EnvironmentConfig::functionUrl(const QString& functionName) {
    return QUrl(functionsBaseUrl() + QLatin1Char('/') + functionName);
}
