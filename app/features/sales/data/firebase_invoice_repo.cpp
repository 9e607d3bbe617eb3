/*
 * Asks a cloud function to create an invoice and turns its reply into either a map or an
 * exception. createInvoice obtains a session token, posts the request and hands a reply that
 * arrived to judgeInvoiceReply, which reads the body through replyObject. Failures found along the
 * way become AppExceptions, and createInvoice logs them before passing them on.
 */
#include "features/sales/data/firebase_invoice_repo.h"

#include "cloud/value_json.h"
#include "common/app_exception.h"
#include "features/sales/data/function_reply_json.h"
#include "features/sales/domain/entities/function_requests.h"
#include "platform/log.h"
#include "services/environment_config.h"
#include "services/functions_client.h"

using namespace salesjson;

namespace {

// The reply as a map; a body that is not a JSON object is an invalid reply.
cloud::Map replyObject(const FunctionReply& reply) {
    // Covers both a body that does not decode and valid JSON of another shape, such as an array.
    const Decoded decoded = decode(reply);
    if (!decoded.json || !decoded.json->is_object())
        throw AppException("Respuesta inválida del servidor (" + statusText(reply.status) + ")");
    return cloud::mapFromJson(*decoded.json);
}

// Success needs status 200, an ok result and a map under "data"; the whole reply is then returned,
// not just that map. A 200 that is not ok throws the server's message or "Failed to create
// invoice". Any other status, 201 included, throws the message or a text such as "HTTP Error 500".
cloud::Map judgeInvoiceReply(const FunctionReply& reply) {
    const std::string status = statusText(reply.status);
    if (reply.status == 200) {
        const FunctionResult result = FunctionResult::fromReply(replyObject(reply));
        if (result.ok()) {
            const cloud::Value& data = result.get("data");
            // Checked before asMap() reads the invoice id, so an ok reply without usable data
            // becomes an error.
            if (!data.isMap()) throw AppException("La factura no trae datos en la respuesta del servidor.");
            corvane::log::console("✅ Factura creada con éxito: " + data.asMap().get("invoiceId").toDisplayString());
            return result.reply();
        }
        const std::optional<std::string>& message = result.message();
        corvane::log::console("⚠️ Fallo al crear factura: " + message.value_or("null"));
        throw AppException(message.value_or("Failed to create invoice"));
    }
    // A body that is not a JSON object throws inside replyObject, so the HTTP console line below
    // is not written for it.
    const FunctionResult result = FunctionResult::fromReply(replyObject(reply));
    const std::optional<std::string>& message = result.message();
    corvane::log::console("🚨 Error HTTP factura: " + status + " - " + message.value_or("null"));
    throw AppException(message.value_or("HTTP Error " + status));
}

}  // namespace

// The provider is kept rather than a token, and createInvoice calls it for every request.
FirebaseInvoiceRepo::FirebaseInvoiceRepo(IdTokenProvider idToken) : idToken_(std::move(idToken)) {}

QCoro::Task<cloud::Map> FirebaseInvoiceRepo::createInvoice(std::string contactId, std::string invoiceUse,
                                                           std::string orderId, std::string paymentForm,
                                                           std::string paymentMethod) {
    try {
        const std::optional<QString> token = co_await idToken_();
        // No token and an empty token get different messages: the first tells the user to sign in
        // again, the second that the session could not be validated.
        if (!token) throw AppException("La sesión expiró. Inicia sesión para solicitar la factura.");
        if (token->isEmpty()) throw AppException("No se pudo validar la sesión para solicitar la factura.");

        const cloud::Map body = InvoiceRequest{.orderId = orderId,
                                               .contactId = contactId,
                                               .paymentForm = paymentForm,
                                               .paymentMethod = paymentMethod,
                                               .invoiceUse = invoiceUse}
                                    .toJson();
        // The idempotency key is added later, in the post call, so the logged JSON does not
        // contain it.
        corvane::log::console("🟢 Creando factura - JSON enviado: " + compact(body));
        FunctionCallOptions options;
        options.resendable = true;  // the body carries an idempotency key
        const FunctionReply reply =
            co_await FunctionsClient::post(EnvironmentConfig::createInvoiceHttp(),
                                           cloud::toJson(FunctionsClient::withIdempotencyKey(body)), *token, options);
        // Must come before judging: without a reply there is no status or body to read, only the
        // transport's error text.
        if (!reply.replied()) throw AppException("Error de red: " + reply.errorText.toStdString());
        corvane::log::console("📡 Respuesta HTTP factura: " + statusText(reply.status) + " - " + bodyText(reply));
        co_return judgeInvoiceReply(reply);
    } catch (const std::exception& e) {
        // Exceptions thrown by judgeInvoiceReply pass through here too, so a refused invoice
        // writes its own line and then this one. The bare throw keeps the exception's type for the
        // caller.
        corvane::log::console("🚨 Error inesperado en createInvoice: " + std::string(e.what()));
        throw;
    }
}
