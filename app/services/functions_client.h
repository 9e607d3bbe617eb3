#pragma once
// The one way the application posts to the project's HTTP cloud functions: a POST of a JSON body with
// "Content-Type: application/json" and "Authorization: Bearer <ID token>", over a connection of its own
// (a fresh network manager per call). The caller judges the reply; this class only reports what arrived.
//
//   auto token = co_await FunctionsClient::currentIdToken();          // none: nobody is signed in
//   if (!token || token->isEmpty()) ...                                // the caller's own message
//   FunctionReply r = co_await FunctionsClient::post(EnvironmentConfig::createSaleHttp(), body, *token);
//   if (r.replied() && r.status == 200) { auto json = r.json(); ... }
//
// Timeouts are optional per call; without one the call waits as long as the connection lives.

#include "cloud/value.h"
#include "cloud/value_json.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

struct FunctionCallOptions {
    // Give up after this long (the reply then counts as timed out). None: no limit.
    std::optional<std::chrono::milliseconds> timeout;
    // Further request headers (e.g. "appkey"); never logged here.
    std::vector<std::pair<QByteArray, QByteArray>> extraHeaders;
};

struct FunctionReply {
    enum class Outcome {
        Replied,   // an HTTP status line arrived (any status)
        TimedOut,  // the call's time-out passed first
        Failed,    // no HTTP reply: refused, reset, DNS, TLS, ...
    };
    Outcome outcome = Outcome::Failed;
    int status = 0;  // 0 unless Replied
    QByteArray reasonPhrase;
    QByteArray contentType;  // the raw Content-Type header
    QByteArray body;         // the raw bytes that arrived
    QString errorText;       // the transport failure's text (TimedOut/Failed)

    bool replied() const { return outcome == Outcome::Replied; }

    // The charset parameter of the content type, lower-cased; empty when none is named.
    QByteArray charset() const;
    // The body as text in the character set the content type names, Latin-1 when it names none (or one
    // this build does not know). None when the bytes are not valid in the named character set.
    std::optional<QString> bodyText() const;
    // The body parsed as JSON from bodyText(); none when it cannot be decoded or is not JSON.
    std::optional<cloud::Json> json() const;
    // The body parsed as JSON from its UTF-8 bytes (what the JSON replies of the functions carry);
    // none when it is not JSON.
    std::optional<cloud::Json> jsonUtf8() const;
};

class FunctionsClient {
public:
    // The signed-in user's current ID token (cached by the auth client, never forced). None when nobody is
    // signed in; an empty text when the auth client gave none. Never throws.
    static QCoro::Task<std::optional<QString>> currentIdToken();

    static QCoro::Task<FunctionReply> post(QUrl url, QByteArray jsonBody, QString idToken,
                                           FunctionCallOptions options = {});
    static QCoro::Task<FunctionReply> post(QUrl url, const cloud::Json& body, QString idToken,
                                           FunctionCallOptions options = {});
};
