#pragma once
// What a network reply that failed says about its request: whether it can have reached the server. The
// functions client and the served cloud's link both decide by it whether a call may go again.
//
//   if (cloud::failedBeforeSending(reply->error())) ...   // nothing was sent: safe to send anywhere

#include <QNetworkReply>

namespace cloud {

// The request surely did not reach the server: refused, no such host, TLS refused, no proxy.
inline bool failedBeforeSending(QNetworkReply::NetworkError error) {
    switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::SslHandshakeFailedError:
        case QNetworkReply::ProxyConnectionRefusedError:
        case QNetworkReply::ProxyNotFoundError: return true;
        default: return false;
    }
}

}  // namespace cloud
