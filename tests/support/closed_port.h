#pragma once
// A server that is not there: a port on 127.0.0.1 that was just free, so a connection to it is refused.
//
//   EnvironmentConfig::setFunctionsBaseUrl(testsupport::closedFunctionsUrl());

#include <QHostAddress>
#include <QString>
#include <QTcpServer>

namespace testsupport {

inline quint16 closedPort() {
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

inline QString closedFunctionsUrl() { return QStringLiteral("http://127.0.0.1:%1/functions").arg(closedPort()); }

}  // namespace testsupport
