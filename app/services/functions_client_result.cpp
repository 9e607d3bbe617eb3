#include "services/functions_client_result.h"

#include "cloud/value_text.h"

FunctionResult::FunctionResult(cloud::Map reply)
    : reply_(std::move(reply)),
      success_(reply_.get("success") == cloud::Value(true)),
      message_(cloud::asText(reply_.get("message"))) {}

FunctionResult FunctionResult::fromReply(cloud::Map reply) { return FunctionResult(std::move(reply)); }

FunctionResult FunctionResult::failure(const std::string& message) {
    return FunctionResult(cloud::Map{{"success", false}, {"message", message}});
}

std::string FunctionResult::messageOr(std::string fallback) const {
    return message_ && !message_->empty() ? *message_ : std::move(fallback);
}
