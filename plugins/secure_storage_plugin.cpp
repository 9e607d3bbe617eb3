/*
 * Serves the secure-storage channel by checking each call and handing it to the process's token
 * store. The method name is checked first, then the key, and only then is the store fetched, so a
 * malformed call never touches it. Nothing is cached here: every read goes to the store. Each path
 * answers `result` once.
 */
#include "plugins/secure_storage_plugin.h"

#include "engine/engine.h"
#include "platform/token_store.h"

#include <QVariantMap>

namespace plugins {

void secureStoragePluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
    registrar->setMethodCallHandler(
        kSecureStorageChannel, [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            const QVariantMap args = call.arguments.toMap();
            const QString key = args.value(QStringLiteral("key")).toString();
            // Tested before the key, so an unknown method without a key is reported as not
            // implemented rather than as bad arguments.
            const bool known = call.method == QLatin1String("write") || call.method == QLatin1String("read") ||
                               call.method == QLatin1String("containsKey") || call.method == QLatin1String("delete");
            if (!known) {
                result->notImplemented();
                return;
            }
            if (key.isEmpty()) {
                result->error("Bad arguments", "Expected a key");
                return;
            }
            auto store = corvane::TokenStore::instance();
            if (call.method == QLatin1String("write")) {
                const QVariant value = args.value(QStringLiteral("value"));
                // Without this a missing value would be stored as an empty text.
                if (!value.canConvert<QString>()) {
                    result->error("Bad arguments", "Expected a value text");
                    return;
                }
                if (!store->write(key.toStdString(), value.toString().toStdString())) {
                    result->error("not-persisted", "The secure store refused to keep the value");
                    return;
                }
                result->success();
            } else if (call.method == QLatin1String("read")) {
                auto value = store->read(key.toStdString());
                // An absent key answers with an invalid QVariant, the channel's null, which keeps
                // it apart from a stored empty text.
                result->success(value ? QVariant(QString::fromStdString(*value)) : QVariant());
            } else if (call.method == QLatin1String("containsKey")) {
                // Reads the value and drops it; a stored empty text counts as present.
                result->success(store->read(key.toStdString()).has_value());
            } else {
                // Only "delete" can arrive here, because `known` let no other method through.
                if (!store->remove(key.toStdString())) {
                    result->error("not-persisted", "The secure store could not forget the value");
                    return;
                }
                result->success();
            }
        });
}

}  // namespace plugins
