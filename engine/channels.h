#pragma once
// Named method channels between the application module and the host's plug-ins. A call carries a method
// name and arguments; the other side answers once with a value, an error or "not implemented". Answers
// arrive on a later turn of the event loop, never inside the caller's stack.

#include <QString>
#include <QVariant>

#include <functional>
#include <memory>

namespace engine {

struct MethodCall {
    QString method;
    QVariant arguments;
};

struct MethodReply {
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    QVariant value;     // Success
    QString errorCode;  // Error
    QString errorMessage;
    QVariant errorDetails;
};

using ReplyCallback = std::function<void(const MethodReply&)>;

// The answering end handed to a handler; answering twice is ignored, never answering leaves the caller
// waiting (which is allowed: callers that must not wait do not await).
class MethodResult {
public:
    explicit MethodResult(ReplyCallback deliver) : deliver_(std::move(deliver)) {}
    void success(QVariant value = {}) { send({MethodReply::Kind::Success, std::move(value), {}, {}, {}}); }
    void error(QString code, QString message = {}, QVariant details = {}) {
        send({MethodReply::Kind::Error, {}, std::move(code), std::move(message), std::move(details)});
    }
    void notImplemented() { send({}); }

private:
    void send(MethodReply r) {
        if (auto d = std::exchange(deliver_, nullptr)) d(r);
    }
    ReplyCallback deliver_;
};

using MethodCallHandler = std::function<void(const MethodCall& call, std::unique_ptr<MethodResult> result)>;

}  // namespace engine
