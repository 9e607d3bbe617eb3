/*
 * Takes a raw HTTP request through the steps of a function call: method and name, bearer token,
 * body, then the handler. The steps share no state; the first three give back a refusal or an
 * empty result that the server turns into its reply, and only run reaches the handler. Two helpers
 * stand beside that path, one making a path fit for a log line and one loading a release file from
 * disk.
 */
#include "localcloud/functions/function_call.h"

#include "localcloud/net/wire.h"
#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace localcloud::functioncall {

// The method is judged first, so a GET for an unknown name gets 405, not 404. Once this returns
// nullopt, entry is not null and may be dereferenced.
std::optional<Refusal> refuseMethodOrName(std::string_view method, const FunctionEntry* entry) {
    if (method != "POST") return Refusal{405, "Método no permitido.", {{"Allow", "POST"}}};
    if (!entry) return Refusal{404, "Función no encontrada.", {}};
    return std::nullopt;
}

std::optional<IdTokenClaims> bearerCaller(const QByteArray& authorization, const AuthProvider& auth) {
    const QByteArray value = authorization.trimmed();
    // The prefix alone takes 7 bytes, so a shorter or equal value holds no token. The scheme
    // matches in any case: "BEARER abc" passes.
    if (value.size() <= 7 || value.left(7).toLower() != "bearer ") return std::nullopt;
    return auth.verifyIdToken(value.mid(7).trimmed().toStdString());
}

bool nestedDeeperThan(const QByteArray& text, int limit) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            // In "a\"[" the backslash marks the next quote as plain text, so the string goes on
            // and the bracket is not counted.
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"': inString = true; break;
            case '[':
            case '{':
                if (++depth > limit) return true;
                break;
            case ']':
            case '}': --depth; break;
            default: break;
        }
    }
    return false;
}

std::variant<Json, Refusal> parseBody(const QByteArray& text) {
    if (nestedDeeperThan(text, kMaxBodyDepth)) return Refusal{400, "La solicitud está anidada demasiado profundo.", {}};
    if (auto why = wire::textRefusal(std::string_view(text.constData(), static_cast<std::size_t>(text.size()))))
        return Refusal{400, *why, {}};
    // The last argument turns parse exceptions off; malformed text comes back as a discarded
    // value, tested next.
    Json body = Json::parse(text.constBegin(), text.constEnd(), nullptr, false);
    if (body.is_discarded() || !body.is_object()) return Refusal{400, "La solicitud debe ser un objeto JSON.", {}};
    return body;
}

QCoro::Task<FunctionReply> run(const FunctionEntry& entry, FunctionContext ctx, Json body, std::string logName,
                               std::string loggedPath) {
    // Copied before ctx is moved into the handler, because the failure replies below still need
    // it.
    const ErrorStyle style = ctx.errorStyle;
    FunctionReply reply;
    std::string error;
    try {
        reply = co_await entry.handler(std::move(ctx), std::move(body));
    } catch (const std::exception& e) {
        error = e.what();
    } catch (...) {
        error = "unknown exception";
    }
    if (!error.empty()) {
        corvane::log::record(logName, "function " + loggedPath + " failed", corvane::log::kError, error);
        co_return FunctionReply::failure(style, 500, "Error interno.");
    }
    if (!reply.body.is_object()) co_return FunctionReply::failure(style, 500, "Error interno.");
    co_return reply;
}

std::string loggablePath(const QString& path) {
    std::string out;
    // A space or line break also becomes '?', so "a b" is logged as "a?b".
    for (QChar c : path.left(200))
        out += (c.unicode() >= 0x21 && c.unicode() < 0x7f) ? static_cast<char>(c.unicode()) : '?';
    return out;
}

std::optional<ReleaseFile> readReleaseFile(const QString& releasesDir, const QString& name) {
    static const QRegularExpression safeName(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._-]{0,127}$"));
    const QString file = QDir(releasesDir).filePath(QStringLiteral("windows/") + name);
    // The pattern admits no slash, and the disk is asked about the file only after the name has
    // passed.
    if (!safeName.match(name).hasMatch() || name.contains(QStringLiteral("..")) || !QFileInfo(file).isFile())
        return std::nullopt;
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return std::nullopt;
    const bool json = name.endsWith(QStringLiteral(".json"));
    return ReleaseFile{f.readAll(),
                       json ? QByteArray("application/json; charset=utf-8") : QByteArray("application/octet-stream")};
}

}  // namespace localcloud::functioncall
