/*
 * Helpers with which the controllers answer and log: JSON bodies, failures whose HTTP status is
 * derived from their error code, and one log line per call, where an empty uid shows as "-".
 */
#include "localcloud/server/routes.h"

#include "localcloud/functions/function_call.h"
#include "localcloud/net/wire.h"
#include "platform/log.h"

namespace localcloud::routes {

void logRequest(const std::string& logName, const net::HttpRequest& request, int status, const std::string& uid,
                const QElapsedTimer& timer) {
    corvane::log::record(logName, request.method.toStdString() + " " + functioncall::loggablePath(request.path) + " " +
                                      std::to_string(status) + " uid=" + (uid.empty() ? std::string("-") : uid) + " " +
                                      std::to_string(timer.elapsed()) + "ms");
}

void replyJson(const std::shared_ptr<net::HttpExchange>& exchange, int status, const Json& body,
               const net::HttpExchange::Headers& extra) {
    // By default dump() throws on text that is not valid UTF-8; with the replace handler the bad
    // bytes become U+FFFD and the reply still goes out.
    exchange->reply(status,
                    QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::detail::error_handler_t::replace)),
                    "application/json; charset=utf-8", extra);
}

void replyFailure(const std::shared_ptr<net::HttpExchange>& exchange, const std::string& code,
                  const std::string& message) {
    exchange->reply(wire::statusForCode(code), wire::errorBody(code, message), wire::kContentType);
}

}  // namespace localcloud::routes
