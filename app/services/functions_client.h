#pragma once
// The one way the application posts to the project's HTTP cloud functions: a POST of a JSON body with
// "Content-Type: application/json" and "Authorization: Bearer <ID token>". The calls of one thread share
// one network manager and its kept-alive connection to each server (no cookies are kept between calls).
// A connection that closes before any answer arrives (a kept one the server let go as the call went out)
// makes the network layer send the call once more on a new connection: the server may then hear a call
// twice, so the calls the terminal makes are all ones their function recognises when they come again.
// The caller judges the reply; this class only reports what arrived.
//
// With several servers (a served cloud named by more than one address) a call that gets no answer moves
// to the next server's functions, as document calls do: always when it is known not to have reached the
// server (refused, no such host, TLS refused), and after a lost answer only when the call may be repeated
// (`resendable`: the function recognises it when it comes again). The server that answered is kept for
// the calls that follow.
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
    // The call may be sent again after its answer was lost: the function takes a repeat as the same call
    // (a sale by its id; a body with an idempotency key). See FunctionsClient::withIdempotencyKey.
    bool resendable = false;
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
    bool unsent = false;     // Failed before the request could reach the server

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
    // As currentIdToken, but a token the auth client cannot give fails with the auth client's own failure
    // (only a missing user is none).
    static QCoro::Task<std::optional<QString>> signedInIdToken();

    static QCoro::Task<FunctionReply> post(QUrl url, QByteArray jsonBody, QString idToken,
                                           FunctionCallOptions options = {});

    // The body with a fresh "idempotencyKey": the functions that record money (payment, cancellation,
    // invoice, register operations) run a call once per caller and key, so it may go again after a lost
    // answer. Make the key once per operation, before the first attempt.
    static cloud::Map withIdempotencyKey(cloud::Map body);
    static QCoro::Task<FunctionReply> post(QUrl url, const cloud::Json& body, QString idToken,
                                           FunctionCallOptions options = {});
};
