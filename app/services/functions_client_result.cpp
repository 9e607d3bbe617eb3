#include "services/functions_client_result.h"

FunctionResult::FunctionResult(cloud::Map reply)
    : reply_(std::move(reply)), success_(reply_.get("success") == cloud::Value(true)), message_(reply_.get("message").text()) {}

FunctionResult FunctionResult::fromReply(cloud::Map reply) { return FunctionResult(std::move(reply)); }

FunctionResult FunctionResult::failure(const std::string& message) {
    return FunctionResult(cloud::Map{{"success", false}, {"message", message}});
}

std::string FunctionResult::messageOr(std::string fallback) const {
    return message_ && !message_->empty() ? *message_ : std::move(fallback);
}
