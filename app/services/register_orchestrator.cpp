#include "services/register_orchestrator.h"

#include "platform/log.h"
#include "services/functions_client.h"

namespace {
const char* kNoSession = "No hay una sesión autenticada para actualizar la caja.";
const char* kInvalidReply = "La función devolvió una respuesta inválida.";
}  // namespace

RegisterOrchestrator::RegisterOrchestrator(QUrl endpoint, TokenProvider tokens, std::chrono::milliseconds timeout)
    : endpoint_(std::move(endpoint)), tokens_(std::move(tokens)), timeout_(timeout) {}

QCoro::Task<void> RegisterOrchestrator::update(cloud::Map payload) { co_await _updateWithHttp(std::move(payload)); }

QCoro::Task<void> RegisterOrchestrator::transfer(cloud::Map payload) { co_await _updateWithHttp(std::move(payload)); }

QCoro::Task<void> RegisterOrchestrator::_updateWithHttp(cloud::Map payload) {
    // Copies: the instance may be gone by the time the reply arrives.
    const QUrl endpoint = endpoint_;
    const auto timeout = timeout_;
    const std::optional<QString> token = co_await tokens_();
    if (!token || token->isEmpty()) throw RegisterOrchestratorException(kNoSession);

    // The key lets the call go again to another server after a lost answer without acting twice.
    const std::string envelope =
        cloud::toJsonText(FunctionsClient::withIdempotencyKey(cloud::Map{{"data", std::move(payload)}}));
    const std::string address = endpoint.toString().toStdString();
    _log("POST " + address + " payload=" + envelope);

    FunctionCallOptions options;
    options.timeout = timeout;
    options.resendable = true;
    const FunctionReply reply =
        co_await FunctionsClient::post(endpoint, QByteArray::fromStdString(envelope), *token, options);
    if (reply.outcome == FunctionReply::Outcome::TimedOut)
        throw RegisterTimeoutException("TimeoutException after " + std::to_string(timeout.count() / 1000) +
                                       " s: no reply from updateRegisterOnCall");
    if (!reply.replied()) throw std::runtime_error(reply.errorText.toStdString());

    _log("POST " + address + " status=" + std::to_string(reply.status) + " response=" + reply.body.toStdString());
    _validateResponse(reply);
}

cloud::Map RegisterOrchestrator::_decodeResponse(const QByteArray& body) {
    try {
        cloud::Value decoded =
            cloud::parseJsonText(std::string_view(body.constData(), static_cast<size_t>(body.size())));
        if (decoded.isMap()) return decoded.asMap();
    } catch (const std::exception&) {}
    throw RegisterOrchestratorException(kInvalidReply);
}

void RegisterOrchestrator::_validateResponse(const FunctionReply& response) {
    const cloud::Map reply = _decodeResponse(response.body);
    const cloud::Value& error = reply.get("error");
    const bool success = response.status >= 200 && response.status <= 299;
    if (success && error.isNull()) {
        if (reply.contains("data") || reply.contains("result")) return;
        throw RegisterOrchestratorException(kInvalidReply);
    }
    if (error.isMap()) {
        const cloud::Value& message = error.asMap().get("message");
        if (!message.isNull()) throw RegisterOrchestratorException(message.toDisplayString());
    }
    throw RegisterOrchestratorException("No se pudo actualizar la caja (" + std::to_string(response.status) + ").");
}

void RegisterOrchestrator::_log(const std::string& text) { corvane::log::record("RegisterOrchestrator", text); }
