/*
 * Posts a sale, a payment or a cancellation to its HTTP function and turns the outcome into a
 * FunctionResult. The three coroutines follow the same path: obtain the token, build the body,
 * post it, then pass a reply to the matching judge function. A request without a reply becomes an
 * unanswered result, because the server may still have acted on it, while a standard exception on
 * that path becomes a failure carrying its text. A reply counts as success only when its status is
 * 200 and its body reports success too.
 */
#include "features/sales/data/firebase_sale_repo.h"

#include "cloud/value_json.h"
#include "features/sales/data/function_reply_json.h"
#include "platform/log.h"
#include "services/environment_config.h"
#include "services/functions_client.h"

using namespace salesjson;

namespace {

const char* kLog = "FirebaseSalesRepo";

// Level 0 marks ordinary progress; warnings and errors pass the constants of corvane::log.
void logRecord(const std::string& message, int level, const std::string& error = {}) {
    corvane::log::record(kLog, message, level, error);
}

cloud::Map saleBody(const Sale& sale) {
    cloud::Map body;
    body.set("sale", sale.toJson());
    return body;
}

FunctionCallOptions withAppKey(const QString& key) {
    FunctionCallOptions options;
    options.extraHeaders.emplace_back("appkey", key.toUtf8());
    options.resendable = true;  // the cancellation carries an idempotency key
    return options;
}

// A call the function recognises when it comes again (the sale by its id, the others by their key).
FunctionCallOptions resendable() {
    FunctionCallOptions options;
    options.resendable = true;
    return options;
}

std::string urlText(const QUrl& url) { return url.toString().toStdString(); }

// The body with the operation's idempotency key: the one it carries (the same operation tried again),
// else a new one for this call.
cloud::Map keyed(cloud::Map body) {
    // A key that is missing, not a string or empty counts as none, so {"idempotencyKey": ""} gets
    // a new one. The new key goes only into the posted body: a caller that wants a later attempt
    // recognised as the same operation has to set its own key beforehand.
    if (const cloud::Value& key = body.get("idempotencyKey"); key.isString() && !key.asString().empty()) return body;
    return FunctionsClient::withIdempotencyKey(std::move(body));
}

// What a sale reply means, with its log record.
FunctionResult judgeSaleReply(const FunctionReply& reply) {
    const std::string status = statusText(reply.status);
    const Decoded decoded = decode(reply);
    // Valid JSON is not enough, since the fields are read from an object: a body of [] is refused
    // here just like an HTML error page. With status 502 either one gives "Respuesta inválida del
    // servidor (502)".
    if (!decoded.json || !decoded.json->is_object()) {
        logRecord("❌ [createSale] Respuesta no es JSON válido\n   HTTP " + status + "\n   Body: " + bodyText(reply),
                  corvane::log::kError, decoded.error);
        return FunctionResult::failure("Respuesta inválida del servidor (" + status + ")");
    }
    FunctionResult result = FunctionResult::fromReply(cloud::mapFromJson(*decoded.json));
    const cloud::Map& json = result.reply();
    // Both conditions count: a 200 whose body reports a refusal fails, and so does a 201 whose
    // body reports success.
    if (reply.status == 200 && result.ok()) {
        logRecord(framed({"✅ [createSale] Respuesta exitosa", "   HTTP " + status, "   Respuesta:", pretty(json)}), 0);
        return result;
    }
    logRecord(framed({"⚠️  [createSale] Respuesta con error lógico",
                      "   HTTP " + status + " " + reply.reasonPhrase.toStdString(), "   Respuesta:", pretty(json)}),
              corvane::log::kWarning);
    // Only the message survives a refused sale; the reply's other keys stay in the log record
    // above.
    return FunctionResult::failure(result.message().value_or("Error desconocido del servidor"));
}

FunctionResult judgePaymentReply(const FunctionReply& reply) {
    const Decoded decoded = decode(reply);
    if (!decoded.json) {
        // The decoding error itself becomes the caller's message here, where an unreadable sale
        // reply gets a fixed sentence with the status.
        logRecord("Error en createPaymentHttp: " + decoded.error, corvane::log::kError, decoded.error);
        return FunctionResult::failure(decoded.error);
    }
    if (!decoded.json->is_object())
        return FunctionResult::failure("Respuesta inválida del servidor (" + statusText(reply.status) + ").");
    cloud::Map json = cloud::mapFromJson(*decoded.json);
    FunctionResult result = FunctionResult::fromReply(json);
    // A 500 whose body says "success" true does not return here; it goes on to have that key
    // overwritten, so the caller cannot take it for a recorded payment.
    if (reply.status == 200 && result.ok()) return result;
    // A refused payment keeps the reply's other keys.
    json.set("success", false);
    // The result was built before json was changed, so this is still the server's own message,
    // with the fixed text used only when it sent none.
    json.set("message", result.message().value_or("No se pudo registrar el pago."));
    return FunctionResult::fromReply(std::move(json));
}

FunctionResult judgeCancelReply(const FunctionReply& reply) {
    // Logged before decoding, so that a body that turns out not to be JSON is still on record.
    logRecord("📥 [cancelSale] Respuesta HTTP\n   Status: " + statusText(reply.status) + " " +
                  reply.reasonPhrase.toStdString() + "\n   Body: " + bodyText(reply),
              0);
    const Decoded decoded = decode(reply);
    if (!decoded.json) {
        logRecord("🚨 [cancelSale] Error al cancelar venta mediante HTTP: " + decoded.error, corvane::log::kError,
                  decoded.error);
        return FunctionResult::failure(decoded.error);
    }
    if (!decoded.json->is_object()) {
        logRecord("⚠️ [cancelSale] La respuesta HTTP no contiene un objeto JSON", corvane::log::kWarning);
        return FunctionResult::failure("Respuesta inválida del servidor (" + statusText(reply.status) + ")");
    }
    FunctionResult result = FunctionResult::fromReply(cloud::mapFromJson(*decoded.json));
    const cloud::Map& json = result.reply();
    if (reply.status == 200 && result.ok()) {
        logRecord("✅ [cancelSale] Cancelación HTTP confirmada:\n" + pretty(json), 0);
        return result;
    }
    logRecord("⚠️ [cancelSale] Error lógico HTTP:\n" + pretty(json), corvane::log::kWarning);
    return FunctionResult::failure(result.message().value_or("No fue posible cancelar la venta"));
}

}  // namespace

// Both sources are kept as callables and asked again on each operation, so a renewed token is
// picked up by the next call without rebuilding the repo.
FirebaseSalesRepo::FirebaseSalesRepo(IdTokenProvider idToken, std::function<QString()> apiKey)
    : idToken_(std::move(idToken)), apiKey_(std::move(apiKey)) {}

// The sale is taken by value because the coroutine suspends while it waits for the token and the
// reply; a reference could outlive the caller's object.
QCoro::Task<FunctionResult> FirebaseSalesRepo::createSale(Sale sale) {
    const QUrl url = EnvironmentConfig::createSaleHttp();
    try {
        const std::optional<QString> token = co_await idToken_();
        // No token and an empty token get different messages, but both end before anything is
        // posted, so they are plain failures rather than unanswered results.
        if (!token) co_return FunctionResult::failure("La sesión expiró. Inicia sesión para registrar la venta.");
        if (token->isEmpty())
            co_return FunctionResult::failure("No se pudo validar la sesión para registrar la venta.");

        const cloud::Map body = saleBody(sale);
        // The guard spares formatting the whole payload when debug records are off.
        if (corvane::log::debugEnabled())
            corvane::log::debug(kLog, framed({"📤 [createSale] Llamada HTTP", "   Endpoint : " + urlText(url),
                                              "   Payload  :", pretty(body)}));
        const FunctionReply reply = co_await FunctionsClient::post(url, cloud::toJson(body), *token, resendable());
        if (!reply.replied()) {
            // The cashier reads whether the sale may have been recorded; the log keeps the network's words.
            const std::string message = reply.errorText.toStdString();
            logRecord(framed({"🚨 [createSale] ConnectionError (red/conexión)", "   Mensaje : " + message,
                              "   URI     : " + urlText(url)}),
                      corvane::log::kError, reply.detail.toStdString());
            // The second argument tells whether the sale may exist on the server. A request that
            // never left (unsent true) passes false; one that was sent and then lost its reply
            // passes true, because the function may have recorded the sale before the connection
            // failed.
            co_return FunctionResult::unanswered("Error de red: " + message, !reply.unsent);
        }
        co_return judgeSaleReply(reply);
    } catch (const std::exception& e) {
        // Caught by reference, so typeid names the exception's actual class; the spelling of that
        // name depends on the compiler.
        logRecord(framed({"🚨 [createSale] Error inesperado en llamada HTTP",
                          "   Tipo    : " + std::string(typeid(e).name()), "   Detalle : " + std::string(e.what())}),
                  corvane::log::kError, e.what());
        co_return FunctionResult::failure(e.what());
    }
}

QCoro::Task<FunctionResult> FirebaseSalesRepo::createPayment(cloud::Map paymentRequest) {
    logRecord("createPayment iniciado por HTTP.", 0);
    try {
        const std::optional<QString> token = co_await idToken_();
        if (!token) co_return FunctionResult::failure("La sesión expiró. Inicia sesión para registrar el pago.");
        if (token->isEmpty()) co_return FunctionResult::failure("No se pudo validar la sesión para registrar el pago.");

        // The request is moved into keyed(), so it must not be read after this statement. The key
        // is settled before posting, which is what lets the call be marked resendable.
        const FunctionReply reply =
            co_await FunctionsClient::post(EnvironmentConfig::createPaymentHttp(),
                                           cloud::toJson(keyed(std::move(paymentRequest))), *token, resendable());
        if (!reply.replied()) {
            const std::string message = reply.errorText.toStdString();
            logRecord("Error en createPaymentHttp: " + message, corvane::log::kError, reply.detail.toStdString());
            co_return FunctionResult::unanswered(message, !reply.unsent);
        }
        co_return judgePaymentReply(reply);
    } catch (const std::exception& e) {
        logRecord("Error en createPaymentHttp: " + std::string(e.what()), corvane::log::kError, e.what());
        co_return FunctionResult::failure(e.what());
    }
}

QCoro::Task<FunctionResult> FirebaseSalesRepo::cancelSale(cloud::Map cancellation) {
    // Checked before the token is requested: without the key the cancellation ends here and
    // nothing is sent.
    const QString appKey = apiKey_();
    if (appKey.isEmpty()) {
        logRecord("🚨 [cancelSale] Firebase no tiene una appkey configurada", corvane::log::kError);
        co_return FunctionResult::failure("No hay una appkey configurada para cancelar la venta");
    }
    const QUrl url = EnvironmentConfig::updateSaleHttp();
    try {
        const std::optional<QString> token = co_await idToken_();
        if (!token) co_return FunctionResult::failure("La sesión expiró. Inicia sesión para cancelar la venta.");
        if (token->isEmpty()) co_return FunctionResult::failure("No se pudo validar la sesión para cancelar la venta.");

        // The key is a public client setting, but it is still kept out of the logs.
        if (corvane::log::debugEnabled())
            corvane::log::debug(
                kLog, "📤 [cancelSale] Llamada HTTP\n   Endpoint: " + urlText(url) +
                          "\n   Header appkey: [tomada de las opciones del cliente de Firebase]\n   Payload:\n" +
                          pretty(cancellation));
        // This has to stay below the debug record, which still reads the cancellation that is
        // moved away here. That record therefore shows the payload without a key generated by
        // keyed().
        const FunctionReply reply = co_await FunctionsClient::post(url, cloud::toJson(keyed(std::move(cancellation))),
                                                                   *token, withAppKey(appKey));
        if (!reply.replied()) {
            const std::string message = reply.errorText.toStdString();
            logRecord("🚨 [cancelSale] Error al cancelar venta mediante HTTP: " + message, corvane::log::kError,
                      reply.detail.toStdString());
            co_return FunctionResult::unanswered(message, !reply.unsent);
        }
        co_return judgeCancelReply(reply);
    } catch (const std::exception& e) {
        logRecord("🚨 [cancelSale] Error al cancelar venta mediante HTTP: " + std::string(e.what()),
                  corvane::log::kError, e.what());
        co_return FunctionResult::failure(e.what());
    }
}
