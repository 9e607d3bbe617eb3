/*
 * Passes sales, payments and cancellations to the repository and turns exceptions into failed
 * results, so callers get an answer instead of a throw. Each call publishes SaleUploading first.
 * Creating a sale has its own path because it logs and adds the created id; payments and
 * cancellations share one through a pointer to the repository method. After the await, the object
 * may be gone, so state is published only through a guarded pointer.
 */
#include "features/sales/presentation/cubits/sales_cubit.h"

#include "cloud/value_text.h"
#include "features/sales/data/function_reply_json.h"
#include "platform/log.h"

#include <QPointer>

namespace {

const char* kLog = "SalesCubit";

// Takes the reply by value, so the key is added to a copy and the repository's reply stays as it
// was.
FunctionResult withCreatedId(FunctionResult reply, const std::string& id) {
    reply.set("createdSaleId", id);
    return reply;
}

}  // namespace

SalesCubit::SalesCubit(SaleRepo& repo, QObject* parent)
    : viewkit::Cubit<SaleState>(SaleInitial{}, parent), repo_(repo) {}

std::string SalesCubit::createdSaleId(const FunctionResult& reply, const std::string& fallback) {
    return reply.replySaleIdOr(fallback);
}

QCoro::Task<FunctionResult> SalesCubit::createSale(Sale sale) {
    // The coroutine can outlive this object while it waits. Past the await it uses only locals and
    // static functions until this pointer has been checked.
    QPointer<SalesCubit> self(this);
    std::string error;
    try {
        publish(SaleUploading{});
        const Sale copy = sale.copyWith();
        // Whole bodies only when debugging: a sale's text is kilobytes, written on every sale.
        if (corvane::log::debugEnabled())
            corvane::log::debug(kLog, "📤 [createSale] Payload recibido en Cubit:\n" + salesjson::pretty(copy.toJson()));

        const FunctionResult reply = co_await repo_.createSale(copy);
        // A reply that names no order falls back to the id of the sale that was sent, so the
        // caller still has an id to work with.
        const std::string id = createdSaleId(reply, copy.id);
        FunctionResult result = withCreatedId(reply, id);
        corvane::log::console("🧾 [SalesCubit] id nueva venta: " + id);
        if (corvane::log::debugEnabled())
            corvane::log::debug(kLog, "📥 [createSale] Respuesta recibida en Cubit:\n" +
                                          salesjson::pretty(result.reply()) +
                                          "\n🧾 [createSale] id nueva venta: " + id);
        co_return result;
    } catch (const std::exception& e) {
        error = e.what();
    }
    corvane::log::console("🚨 [SalesCubit] Error createSale: " + error);
    corvane::log::record(kLog, "🚨 [createSale] Error en Cubit: " + error, corvane::log::kError, error);
    if (self) publish(SaleError{});
    co_return FunctionResult::failure(error);
}

QCoro::Task<FunctionResult> SalesCubit::createPayment(cloud::Map paymentRequest) {
    return post(&SaleRepo::createPayment, std::move(paymentRequest));
}

// Not a coroutine itself: the request is turned into a map before post starts, so the caller's
// object need not live until the reply arrives.
QCoro::Task<FunctionResult> SalesCubit::createPayment(const PaymentRequest& request) {
    return post(&SaleRepo::createPayment, request.toJson());
}

QCoro::Task<FunctionResult> SalesCubit::cancelSale(const SaleCancellationRequest& request) {
    return post(&SaleRepo::cancelSale, request.toJson());
}

QCoro::Task<FunctionResult> SalesCubit::cancelSale(cloud::Map cancellation) {
    return post(&SaleRepo::cancelSale, std::move(cancellation));
}

QCoro::Task<FunctionResult> SalesCubit::post(RepoCall call, cloud::Map body) {
    QPointer<SalesCubit> self(this);
    std::string error;
    try {
        publish(SaleUploading{});
        // The member pointer selects payment or cancellation. The body is moved into the call and
        // must not be read afterwards.
        QCoro::Task<FunctionResult> posted = (repo_.*call)(std::move(body));
        FunctionResult result = co_await std::move(posted);
        // Covers a reply that reports failure without throwing; it is still returned whole, so its
        // message and keys reach the caller.
        if (self && !isSuccess(result)) publish(SaleError{});
        co_return result;
    } catch (const std::exception& e) {
        error = e.what();
    }
    if (self) publish(SaleError{});
    co_return FunctionResult::failure(error);
}
