#include "engine/binding.h"

#include <QCoro/QCoroSignal>

#include <memory>
#include <optional>

namespace engine {
namespace {
EngineApi* g_api = nullptr;

// The answer of one call, awaited by a coroutine (resumed from the event loop, never inline).
struct ReplyState {
    std::optional<MethodReply> reply;
    std::coroutine_handle<> waiter;
};
// Borrows the state that the awaiting coroutine keeps alive.
struct ReplyAwaiter {
    ReplyState* state;
    bool await_ready() const noexcept { return state->reply.has_value(); }
    void await_suspend(std::coroutine_handle<> h) { state->waiter = h; }
    MethodReply await_resume() { return *state->reply; }
};

QCoro::Task<QVariant> awaitReply(std::shared_ptr<ReplyState> state, QString channel, QString method) {
    // A named awaiter: GCC 12 destroys a temporary one in a co_await twice (here: the state released twice).
    ReplyAwaiter awaiter{state.get()};
    MethodReply r = co_await awaiter;
    switch (r.kind) {
        case MethodReply::Kind::Success: co_return r.value;
        case MethodReply::Kind::Error: throw PlatformException(r.errorCode, r.errorMessage);
        case MethodReply::Kind::NotImplemented: break;
    }
    throw MissingPluginException("No implementation found for method " + method.toStdString() + " on channel " +
                                 channel.toStdString());
}
}  // namespace

void Binding::install(EngineApi* api) { g_api = api; }

EngineApi* Binding::api() { return g_api; }

EngineApi& Binding::ensureInitialized() {
    if (!g_api)
        throw std::logic_error("the engine binding is not initialised: the module was not started by an engine");
    return *g_api;
}

void Binding::runApp(QWidget* root) { ensureInitialized().runApp(root); }

QWidget* Binding::rootParent() { return ensureInitialized().rootParent(); }

QCoro::Task<QVariant> MethodChannel::invokeMethod(const QString& method, const QVariant& arguments) const {
    EngineApi& api = Binding::ensureInitialized();  // throws now, not inside the task
    auto state = std::make_shared<ReplyState>();
    api.invokeMethod(name_, MethodCall{method, arguments}, [state](const MethodReply& r) {
        state->reply = r;
        if (auto h = std::exchange(state->waiter, nullptr)) h.resume();
    });
    return awaitReply(state, name_, method);
}

}  // namespace engine
