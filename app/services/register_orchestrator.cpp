/*
 * Sends one register operation and turns its outcome into a normal return or an exception. The
 * four public methods feed one path: get a token, take a key for the payload's text, post the
 * envelope, then judge the reply. An unknown outcome puts the key back into the program-wide store
 * before the exception leaves, so a later instance given the same payload finds it.
 */
#include "services/register_orchestrator.h"

#include "features/cajas/domain/entities/register_operation.h"
#include "platform/log.h"
#include "services/functions_client.h"
#include "services/operation_keys.h"

namespace {
const char* kNoSession = "No hay una sesión autenticada para actualizar la caja.";
const char* kInvalidReply = "La función devolvió una respuesta inválida.";
const char* kUnreachable =
    "No se pudo conectar con el servidor; la operación de caja no se registró. Revisa la red e inténtalo de nuevo.";
const char* kUnknownOutcome =
    "El servidor no respondió a tiempo; no se sabe si la operación de caja se registró. Vuelve a intentarla: si ya "
    "se registró, no se registrará dos veces.";
}  // namespace

OperationKeys& RegisterOrchestrator::unsettledKeys() {
    static OperationKeys keys;
    return keys;
}

RegisterOrchestrator::RegisterOrchestrator(QUrl endpoint, TokenProvider tokens, std::chrono::milliseconds timeout)
    : endpoint_(std::move(endpoint)), tokens_(std::move(tokens)), timeout_(timeout) {}

QCoro::Task<void> RegisterOrchestrator::update(cloud::Map payload) { co_await _updateWithHttp(std::move(payload)); }

QCoro::Task<void> RegisterOrchestrator::transfer(cloud::Map payload) { co_await _updateWithHttp(std::move(payload)); }

QCoro::Task<void> RegisterOrchestrator::update(RegisterOperation operation) {
    cloud::Map payload = operation.toJson();
    co_await _updateWithHttp(std::move(payload));
}

QCoro::Task<void> RegisterOrchestrator::transfer(RegisterOperation operation) {
    cloud::Map payload = operation.toJson();
    co_await _updateWithHttp(std::move(payload));
}

QCoro::Task<void> RegisterOrchestrator::_updateWithHttp(cloud::Map payload) {
    // Copies: the instance may be gone by the time the reply arrives.
    const QUrl endpoint = endpoint_;
    const auto timeout = timeout_;
    // The members have been read by now; after this suspension only locals and static methods are
    // used, and new code below must keep to that.
    const std::optional<QString> token = co_await tokens_();
    if (!token || token->isEmpty()) throw RegisterOrchestratorException(kNoSession);

    // The key lets the call go again after a lost answer without acting twice: the transport resends it
    // within the deadline, and the cashier's retry of the same operation carries it too.
    const std::string request = cloud::toJsonText(payload);
    // Taken after the session check, because take() removes the key and a throw for a missing
    // session would lose it. The lookup uses the payload text alone: the envelope contains the key
    // itself, so it could not serve to find one.
    const std::string key = unsettledKeys().take(request);
    const std::string envelope = cloud::toJsonText(cloud::Map{{"data", std::move(payload)}, {"idempotencyKey", key}});
    const std::string address = endpoint.toString().toStdString();
    _log("POST " + address + " payload=" + envelope);

    FunctionCallOptions options;
    options.timeout = timeout;
    options.resendable = true;
    const FunctionReply reply =
        co_await FunctionsClient::post(endpoint, QByteArray::fromStdString(envelope), *token, options);
    if (!reply.outcomeKnown()) unsettledKeys().keep(request, key);
    if (!reply.replied()) {
        _log("POST " + address + " sin respuesta tras " + std::to_string(reply.attempts) +
             " intentos: " + reply.detail.toStdString());
        if (reply.unsent) throw RegisterOrchestratorException(kUnreachable);
        // The timeout type derives from RegisterOrchestratorException, so a handler that tells the
        // two apart must catch it first.
        throw RegisterTimeoutException(kUnknownOutcome);
    }

    _log("POST " + address + " status=" + std::to_string(reply.status) + " response=" + reply.body.toStdString());
    _validateResponse(reply);
}

cloud::Map RegisterOrchestrator::_decodeResponse(const QByteArray& body) {
    try {
        cloud::Value decoded =
            cloud::parseJsonText(std::string_view(body.constData(), static_cast<size_t>(body.size())));
        // Valid JSON that is not an object, such as a list, falls through to the same exception as
        // a parse failure.
        if (decoded.isMap()) return decoded.asMap();
    } catch (const std::exception&) {}
    throw RegisterOrchestratorException(kInvalidReply);
}

// The body is decoded before the status is looked at, so a 500 with a non-JSON body gives
// kInvalidReply, not the text with the status. A 200 whose "error" is not null still fails.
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
    // Reached with, say, status 404 and an "error" that is missing or plain text: the message then
    // ends in "(404)" instead of naming a cause.
    throw RegisterOrchestratorException("No se pudo actualizar la caja (" + std::to_string(response.status) + ").");
}

void RegisterOrchestrator::_log(const std::string& text) { corvane::log::record("RegisterOrchestrator", text); }
