#pragma once
// The route families both servers of the local cloud share, each a controller in its own file that turns
// HTTP into a call of its service and the answer back into HTTP:
//
//   function_routes.cpp   POST /functions/<name>                the registry's functions (functions/function_call.h)
//   release_routes.cpp    GET  /corvane-releases/windows/<file> the release manifest and installers beside it
//
// and the families only `corvane-cloud serve` adds on the same router (serve/cloud_server.cpp):
//
//   auth_routes.cpp       POST /auth/<operation>                accounts and tokens (an auth backend)
//   document_routes.cpp   /documents/...                        the document database (serve/document_service.h)
//
// Every request is logged as "<method> <path> <status> uid=<uid|-> <ms>ms" under the server's record name;
// never a header value, a token or a body.

#include "localcloud/functions/function_registry.h"
#include "localcloud/net/router.h"

#include <QElapsedTimer>
#include <QString>

#include <string>

namespace cloud {
class AuthBackend;
class Firestore;
}  // namespace cloud

namespace localcloud {

class AuthProvider;
class DocumentService;

namespace routes {

// What the controllers of one server share.
struct ServerParts {
    const FunctionRegistry& registry;
    cloud::Firestore& db;
    AuthProvider& auth;
    QString releasesDir;
    std::string logName;  // "LocalCloud.server", "LocalCloud.serve"
};

void addFunctionRoutes(net::Router& router, const ServerParts& parts);
void addReleaseRoutes(net::Router& router, const ServerParts& parts);
// POST /auth/signUp | signInWithPassword | token | signOut, answered by `accounts`.
void addAuthRoutes(net::Router& router, std::shared_ptr<cloud::AuthBackend> accounts, const std::string& logName);
// /documents/..., every call with a bearer ID token `auth` verifies, answered by `documents`.
void addDocumentRoutes(net::Router& router, DocumentService& documents, const AuthProvider& auth,
                       const std::string& logName);

void logRequest(const std::string& logName, const net::HttpRequest& request, int status, const std::string& uid,
                const QElapsedTimer& timer);
void replyJson(const std::shared_ptr<net::HttpExchange>& exchange, int status, const Json& body,
               const net::HttpExchange::Headers& extra = {});
// A failure as the served cloud answers it: {"error": {"code", "message"}} with the code's status (net/wire.h).
void replyFailure(const std::shared_ptr<net::HttpExchange>& exchange, const std::string& code,
                  const std::string& message);

}  // namespace routes
}  // namespace localcloud
