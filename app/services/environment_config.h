#pragma once
// The addresses of the project's HTTP cloud functions. The base address is a setting of the installation
// (the local cloud's server on 127.0.0.1 by default); a function's address is the base, "/" and its name.
//
//   QUrl url = EnvironmentConfig::createSaleHttp();
//   QUrl reg = EnvironmentConfig::functionUrl("updateRegisterOnCall");

#include <QString>
#include <QUrl>

class EnvironmentConfig {
public:
    // The functions' region in the cloud project.
    static constexpr const char* kRegion = "us-central1";

    // The base address of the project's functions.
    static QString functionsBaseUrl();
    // Overrides the installation's base address for the rest of the run (an empty text drops the
    // override). The embedded local cloud sets it once its server listens; tests point it at their server.
    static void setFunctionsBaseUrl(const QString& baseUrl);

    static QUrl functionUrl(const QString& functionName);

    static QUrl getUserProfile() { return functionUrl(QStringLiteral("getUserProfile")); }
    static QUrl createSaleHttp() { return functionUrl(QStringLiteral("createSaleHttp")); }
    static QUrl createPaymentHttp() { return functionUrl(QStringLiteral("createPaymentHttp")); }
    static QUrl updateSaleHttp() { return functionUrl(QStringLiteral("updateSaleHttp")); }
    static QUrl createInvoiceHttp() { return functionUrl(QStringLiteral("createInvoiceHttp")); }
};
