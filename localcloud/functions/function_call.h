#pragma once
// One cloud-function call as every server of the local cloud takes it: the embedded functions server and
// `corvane-cloud serve` refuse the same requests with the same replies and run the handler alike. Each
// server checks, in its own order around its size limit,
//
//   if (auto r = functioncall::refuseMethodOrName(method, entry)) -> reply r (405 with Allow: POST, or 404)
//   auto claims = functioncall::bearerCaller(authorization, provider);   // none: 401 kSessionExpired
//   auto body = functioncall::parseBody(bytes);                          // a Refusal: 400
//   FunctionReply reply = co_await functioncall::run(*entry, std::move(ctx), std::move(json), log, path);

#include "localcloud/auth/auth_provider.h"
#include "localcloud/functions/function_registry.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace localcloud::functioncall {

inline constexpr const char* kSessionExpired = "Tu sesión expiró. Inicia sesión de nuevo.";
// Deepest nesting of arrays and objects a function body may have.
inline constexpr int kMaxBodyDepth = 32;

// A request refused before its function runs; the reply's shape is the function's error style.
struct Refusal {
    int status = 400;
    std::string message;
    std::vector<std::pair<QByteArray, QByteArray>> headers;
};

// 405 (with "Allow: POST") for a method other than POST, 404 for a function the registry does not have.
std::optional<Refusal> refuseMethodOrName(std::string_view method, const FunctionEntry* entry);

// The verified caller of an "Authorization: Bearer <ID token>" header; none for anything else.
std::optional<IdTokenClaims> bearerCaller(const QByteArray& authorization, const AuthProvider& auth);

// Whether the JSON text nests arrays and objects deeper than `limit`, counted without building anything
// (brackets inside strings do not count). Malformed text is left to the parser.
bool nestedDeeperThan(const QByteArray& text, int limit);

// The body as a JSON object, or its 400: nested too deep (refused before parsing, since walking it could
// exhaust the stack), or not a JSON object.
std::variant<Json, Refusal> parseBody(const QByteArray& text);

// Runs the function. A handler that throws, or answers with a body that is not an object, gives 500
// "Error interno."; the failure is logged under `logName` with the path, never the body.
QCoro::Task<FunctionReply> run(const FunctionEntry& entry, FunctionContext ctx, Json body, std::string logName,
                               std::string loggedPath);

// What a log line may show of a path: printable ASCII, at most 200 characters.
std::string loggablePath(const QString& path);

// A file GET /corvane-releases/windows/<name> serves from <releasesDir>/windows; none (404) for a name that
// is not one plain file name there.
struct ReleaseFile {
    QByteArray bytes;
    QByteArray contentType;
};
std::optional<ReleaseFile> readReleaseFile(const QString& releasesDir, const QString& name);

}  // namespace localcloud::functioncall
