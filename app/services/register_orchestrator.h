#pragma once
// Posts register operations ("open", "balance", "close", "transfer-create", "transfer-post",
// "transfer-reject") to the cloud function "updateRegisterOnCall". One instance per operation.
//
//   try { co_await RegisterOrchestrator().update(payload); }
//   catch (const RegisterOrchestratorException& e) { showError(e.message); }   // a sentence for the cashier
//
// The body is {"data": payload, "idempotencyKey": key}; the reply succeeds with a 2xx status, no "error"
// and a "data" or "result" key. The time-out (20 s) is the operation's one total deadline: within it a
// call whose answer was lost or whose server hangs is sent again, to the next server or the same one,
// with the same key, so the function records it once and the terminal learns what it recorded. When no
// answer comes in time the operation fails with a sentence that says whether it may have been recorded;
// the same operation started again (the same payload) then carries the same key (OperationKeys), so a
// retry never records it twice.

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
struct RegisterOperation;
class OperationKeys;

class RegisterOrchestratorException : public std::runtime_error {
public:
    explicit RegisterOrchestratorException(std::string message)
        : std::runtime_error(message), message(std::move(message)) {}
    std::string message;
};

// No answer came within the time-out, and the call may have reached the function: whether the operation
// was recorded is not known. Its message tells the cashier so, and that the same operation may go again.
class RegisterTimeoutException : public RegisterOrchestratorException {
public:
    using RegisterOrchestratorException::RegisterOrchestratorException;
};

class RegisterOrchestrator {
public:
    // The signed-in user's ID token (never forced); none when nobody is signed in.
    using TokenProvider = std::function<QCoro::Task<std::optional<QString>>()>;

    // The operation's total deadline (FunctionLimits::registerOperation, which tests shorten).
    static constexpr std::chrono::milliseconds kTimeout{20000};

    // The installation's function address, the default cloud app's user, FunctionLimits::registerOperation.
    RegisterOrchestrator();
    RegisterOrchestrator(QUrl endpoint, TokenProvider tokens, std::chrono::milliseconds timeout = kTimeout);

    QCoro::Task<void> update(cloud::Map payload);
    QCoro::Task<void> transfer(cloud::Map payload);
    QCoro::Task<void> update(RegisterOperation operation);
    QCoro::Task<void> transfer(RegisterOperation operation);

    // The keys of the operations whose outcome is not known, for their retries (one for the program).
    static OperationKeys& unsettledKeys();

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
