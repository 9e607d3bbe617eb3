#pragma once
// The application module's side of the engine: the engine handed to the entry point, method channels
// and runApp. Lives in the module (each shared object keeps its own copy of this state).
//
//   engine::Binding::ensureInitialized();                               // before any channel is used
//   engine::MethodChannel("corvane/window_size").invokeMethod("setWindowTitle", "Corvane - POS");
//   engine::Binding::runApp(new MyApp(nullptr, nullptr, engine::Binding::rootParent()));

#include "engine/engine_api.h"

#include <QVariant>

#include <stdexcept>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

namespace engine {

// A channel call answered with an error.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message)
        : std::runtime_error("PlatformException(" + code.toStdString() + ", " + message.toStdString() + ")"),
          code_(std::move(code)),
          message_(std::move(message)) {}
    const QString& code() const { return code_; }
    const QString& message() const { return message_; }

private:
    QString code_, message_;
};

// A channel that nothing on the host answers.
class MissingPluginException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class Binding {
public:
    // Called by the module's entry points with the engine that runs them.
    static void install(EngineApi* api);
    // Throws std::logic_error when the module was not started by an engine.
    static EngineApi& ensureInitialized();
    static EngineApi* api();
    // The module's root view; throws like ensureInitialized().
    static void runApp(QWidget* root);
    // The parent to make the root view with (see EngineApi::rootParent); throws like ensureInitialized().
    static QWidget* rootParent();
};

class MethodChannel {
public:
    explicit MethodChannel(QString name) : name_(std::move(name)) {}
    const QString& name() const { return name_; }

    // Sends the call at once (throwing at once when there is no engine) and returns the pending answer:
    // its value, or PlatformException / MissingPluginException. Callers that must not wait drop the task.
    QCoro::Task<QVariant> invokeMethod(const QString& method, const QVariant& arguments = {}) const;

private:
    QString name_;
};

}  // namespace engine
