/*
 * Answers the character-set channel by passing calls to the charset library and turning its empty
 * results into named errors. One handler serves every method: the list is answered at once, while
 * encode and decode share the check of the charset name before they part. Each path answers
 * `result` exactly once and returns, and nothing is kept between calls.
 */
#include "plugins/charset_converter_plugin.h"

#include "engine/engine.h"
#include "platform/charset.h"

#include <QByteArray>
#include <QStringList>
#include <QVariantMap>

namespace plugins {

void charsetConverterPluginRegisterWithRegistrar(engine::PluginRegistrar* registrar) {
    registrar->setMethodCallHandler(
        kCharsetConverterChannel, [](const engine::MethodCall& call, std::unique_ptr<engine::MethodResult> result) {
            namespace cs = corvane::charset;
            if (call.method == QLatin1String("availableCharsets")) {
                QStringList names;
                for (const auto& n : cs::knownCharsets()) names << QString::fromStdString(n);
                result->success(names);
                return;
            }
            const bool encode = call.method == QLatin1String("encode");
            // Past this point the method is either encode or decode, so `encode` alone decides the
            // branch.
            if (!encode && call.method != QLatin1String("decode")) {
                result->notImplemented();
                return;
            }
            const QVariantMap args = call.arguments.toMap();
            const std::string charset = args.value(QStringLiteral("charset")).toString().toStdString();
            // Checked first, so that an empty result further down can be blamed on the text or the
            // bytes rather than on the name.
            if (!cs::charsetCodePage(charset)) {
                result->error("unknown-charset", "Unknown character set: " + QString::fromStdString(charset));
                return;
            }
            if (encode) {
                const QVariant text = args.value(QStringLiteral("text"));
                // A missing text is refused here; otherwise toString would turn it into an empty
                // text and encode that.
                if (!text.canConvert<QString>()) {
                    result->error("Bad arguments", "Expected a text");
                    return;
                }
                // Kept in a named variable because the string_view only borrows its bytes.
                const QByteArray utf8 = text.toString().toUtf8();
                const auto bytes = cs::encode(std::string_view(utf8.constData(), utf8.size()), charset);
                if (!bytes) {
                    result->error("unmappable", "The text has characters the character set lacks");
                    return;
                }
                // The length is passed explicitly, so zero bytes in the encoded form do not cut it
                // short.
                result->success(QByteArray(bytes->data(), static_cast<qsizetype>(bytes->size())));
                return;
            }
            const QByteArray data = args.value(QStringLiteral("data")).toByteArray();
            const auto text = cs::decode(std::string_view(data.constData(), data.size()), charset);
            if (!text) {
                result->error("invalid-data", "The bytes are not valid in the character set");
                return;
            }
            result->success(QString::fromStdString(*text));
        });
}

}  // namespace plugins
