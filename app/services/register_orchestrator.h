#pragma once
// Posts register operations ("open", "balance", "close", "transfer-create", "transfer-post",
// "transfer-reject") to the cloud function "updateRegisterOnCall". One instance per operation.
//
//   try { co_await RegisterOrchestrator().update(payload); }
//   catch (const RegisterOrchestratorException& e) { showError(e.message); }   // a sentence for the cashier
//
// The body is {"data": payload}; the reply succeeds with a 2xx status, no "error" and a "data" or "result"
// key. A reply later than the time-out (20 s) is not awaited and the request is not repeated.

#include "cloud/value.h"

#include <QUrl>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <chrono>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

struct FunctionReply;

class RegisterOrchestratorException : public std::runtime_error {
public:
    explicit RegisterOrchestratorException(std::string message)
        : std::runtime_error(message), message(std::move(message)) {}
    std::string message;
};

// The reply did not come within the time-out.
class RegisterTimeoutException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class RegisterOrchestrator {
public:
    // The signed-in user's ID token (never forced); none when nobody is signed in.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    static constexpr std::chrono::milliseconds kTimeout{20000};

    RegisterOrchestrator();  // the installation's function address and the default cloud app's user
    RegisterOrchestrator(QUrl endpoint, TokenProvider tokens, std::chrono::milliseconds timeout = kTimeout);

    QCoro::Task<void> update(cloud::Map payload);
    QCoro::Task<void> transfer(cloud::Map payload);

    const QUrl& endpoint() const { return endpoint_; }

private:
    QCoro::Task<void> _updateWithHttp(cloud::Map payload);
    static cloud::Map _decodeResponse(const QByteArray& body);
    static void _validateResponse(const FunctionReply& response);
    static void _log(const std::string& text);

    QUrl endpoint_;
    TokenProvider tokens_;
    std::chrono::milliseconds timeout_;
};
