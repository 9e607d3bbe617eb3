#pragma once
// A failure that the application raises with a message of its own. Its text form (what()) is
// "Exception: " followed by the message, which is what a state holder puts behind its own prefix
// ("Error al crear factura: Exception: La orden no existe."); message() is the bare message.

#include <stdexcept>
#include <string>

class AppException : public std::runtime_error {
public:
    explicit AppException(std::string message)
        : std::runtime_error("Exception: " + message), message_(std::move(message)) {}
    const std::string& message() const { return message_; }

private:
    std::string message_;
};
