// GET /corvane-releases/windows/<file>: the release manifest and the installers beside it, never cached.
#include "localcloud/functions/function_call.h"
#include "localcloud/server/routes.h"

namespace localcloud::routes {

namespace {
const QString kPrefix = QStringLiteral("/corvane-releases/windows/");
}

void addReleaseRoutes(net::Router& router, const ServerParts& parts) {
    // Both captures are copies, so this handler needs nothing of parts once it is registered.
    router.add(kPrefix, [releasesDir = parts.releasesDir, logName = parts.logName](
                            net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex) {
        QElapsedTimer timer;
        timer.start();
        if (req.method != "GET") {
            replyJson(ex, 405, Json{{"success", false}, {"message", "Método no permitido."}}, {{"Allow", "GET"}});
        } else if (auto file = functioncall::readReleaseFile(releasesDir, req.path.mid(kPrefix.size()))) {
            // no-cache lets a client store the file but makes it ask again before reuse, so a
            // replaced manifest is noticed. The 404 below carries it too, so a file added later is
            // not hidden by a remembered miss.
            ex->reply(200, file->bytes, file->contentType, {{"Cache-Control", "no-cache"}});
        } else {
            replyJson(ex, 404, Json{{"success", false}, {"message", "No encontrado."}},
                      {{"Cache-Control", "no-cache"}});
        }
        // The status is read back from the exchange because three branches set it; no caller is
        // identified here, so uid is empty.
        logRequest(logName, req, ex->status(), {}, timer);
    });
}

}  // namespace localcloud::routes
