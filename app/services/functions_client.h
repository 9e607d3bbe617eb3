#pragma once
// The one way the application posts to the project's HTTP cloud functions: a POST of a JSON body with
// "Content-Type: application/json" and "Authorization: Bearer <ID token>". The calls of one thread share
// one network manager and its kept-alive connection to each server (no cookies are kept between calls).
// A connection that closes before any answer arrives (a kept one the server let go as the call went out)
// makes the network layer send the call once more on a new connection: the server may then hear a call
// twice, so the calls the terminal makes are all ones their function recognises when they come again.
// The caller judges the reply; this class only reports what arrived.
//
// A call has one total deadline across every attempt and address (`timeout`; without one, the house
// limit for recording calls, FunctionLimits::call). A call the function recognises when it comes again
// (`resendable`: the sale by its id, the rest by their "idempotencyKey") is sent again, with the same body
// and key, until an answer arrives or that deadline passes:
//   - to the next server (a served cloud named by more than one address) when a server refuses it (no
//     connection, or 503: refused before it was handled), lets the connection go before answering, or
//     says nothing for FunctionLimits::silentServer (a hung server is left within seconds, not at the
//     deadline);
//   - to the same servers again, after a short pause that grows, once each has been tried;
// so a call whose answer was lost learns its outcome from the server: a repeat of a call the server
// committed gets the first answer again. A call that is not resendable goes again (to the next server, or
// the same after the pause) only while it surely reached no server (refused, no such host, TLS refused),
// and otherwise waits for its one answer until the deadline. The server that answered is kept for the calls that
// follow.
//
//   auto token = co_await FunctionsClient::currentIdToken();          // none: nobody is signed in
//   if (!token || token->isEmpty()) ...                                // the caller's own message
//   FunctionReply r = co_await FunctionsClient::post(EnvironmentConfig::createSaleHttp(), body, *token);
//   if (r.replied() && r.status == 200) { auto json = r.json(); ... }
//   else if (!r.replied()) show(r.errorText);                          // a Spanish sentence: known or not
//
// Failures without an answer say in errorText, as a Spanish sentence for the cashier, whether the call
// surely did nothing (`unsent`) or may have been recorded; the network layer's own words are in `detail`.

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
#include <string>
#include <utility>
#include <vector>

// The limits every function call works within. Tests shorten them (tests/support/function_limits.h).
struct FunctionLimits {
    // One attempt of a resendable call that hears nothing for this long is left for the next server (or
    // the same one again): a hung server, not a slow one, since a function answers in well under a second.
    std::chrono::milliseconds silentServer{5000};
    // The total of a call that names none: a sale, a payment, a cancellation, an invoice. The cashier
    // waits at the counter for these.
    std::chrono::milliseconds call{30000};
    // The total of a register operation (open, count, close, transfer).
    std::chrono::milliseconds registerOperation{20000};
    // The pause before the addresses are tried again, once each refused or lost the call; it doubles up
    // to four times this.
    std::chrono::milliseconds retryPause{250};
};

struct FunctionCallOptions {
    // The call's total deadline across every attempt and address (the reply then counts as timed out).
    // None: FunctionLimits::call.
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
    // TimedOut/Failed: a Spanish sentence for the cashier saying whether the call may have been recorded.
    QString errorText;
    QString detail;       // TimedOut/Failed: the network layer's own words for the last failure (logs)
    bool unsent = false;  // no attempt can have reached a server: the call surely did nothing
    int attempts = 0;     // how many times the call went out

    bool replied() const { return outcome == Outcome::Replied; }
    // Whether the caller knows what the call did: an answer arrived, or it surely reached no server.
    bool outcomeKnown() const { return replied() || unsent; }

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

    // The limits of every call (tests shorten them).
    static FunctionLimits& limits();

    // A fresh idempotency key. The functions that record money (payment, cancellation, invoice, register
    // operations) run a call once per caller and key, so it may go again after a lost answer: make the key
    // once, when the cashier starts the operation, and keep it for every retry of that operation until
    // its outcome is known.
    static std::string newIdempotencyKey();
    // The body with its "idempotencyKey": the one it carries, else a fresh one.
    static cloud::Map withIdempotencyKey(cloud::Map body);
    static QCoro::Task<FunctionReply> post(QUrl url, const cloud::Json& body, QString idToken,
                                           FunctionCallOptions options = {});
};
