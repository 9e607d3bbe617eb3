#pragma once
// The route families both servers of the local cloud share, each a controller in its own file that turns
// HTTP into a call of its service and the answer back into HTTP:
//
//   function_routes.cpp   POST /functions/<name>                the registry's functions (functions/function_call.h)
//   release_routes.cpp    GET  /corvane-releases/windows/<file> the release manifest and installers beside it
//
// `corvane-cloud serve` adds /auth and /documents (serve/cloud_server.cpp) on the same router. Every request
// is logged as "<method> <path> <status> uid=<uid|-> <ms>ms" under the server's record name; never a header
// value, a token or a body.

#include "localcloud/functions/function_registry.h"
#include "localcloud/net/router.h"

#include <QElapsedTimer>
#include <QString>

#include <string>

namespace cloud {
class Firestore;
}

namespace localcloud {

class AuthProvider;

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

void logRequest(const std::string& logName, const net::HttpRequest& request, int status, const std::string& uid,
                const QElapsedTimer& timer);
void replyJson(const std::shared_ptr<net::HttpExchange>& exchange, int status, const Json& body,
               const net::HttpExchange::Headers& extra = {});

}  // namespace routes
}  // namespace localcloud
