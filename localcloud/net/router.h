#pragma once
// The routes of one HTTP server of the local cloud: each family of routes (functions, release files, auth,
// documents) is a controller in a file of its own that takes the requests under its path prefix and hands
// the work to its service; the router only picks the controller.
//
//   net::Router router;
//   router.add(QStringLiteral("/functions/"), [](net::HttpRequest req, std::shared_ptr<net::HttpExchange> ex) { ... });
//   router.setNotFound(...);                        // anything no route takes
//   net::HttpServer server(router.handler(), limits);

#include "localcloud/net/http_server.h"

#include <QString>

#include <utility>
#include <vector>

namespace localcloud::net {

class Router {
public:
    // Requests whose path begins with `prefix` go to `handler`; of several matching prefixes the longest.
    void add(QString prefix, HttpHandler handler) { routes_.emplace_back(std::move(prefix), std::move(handler)); }
    void setNotFound(HttpHandler handler) { notFound_ = std::move(handler); }

    void dispatch(HttpRequest request, std::shared_ptr<HttpExchange> exchange) const {
        const HttpHandler* best = nullptr;
        qsizetype bestLength = -1;
        for (const auto& [prefix, handler] : routes_) {
            if (prefix.size() > bestLength && request.path.startsWith(prefix)) {
                best = &handler;
                bestLength = prefix.size();
            }
        }
        if (!best) best = &notFound_;
        if (*best)
            (*best)(std::move(request), std::move(exchange));
        else
            exchange->reply(404, R"({"success":false,"message":"No encontrado."})", "application/json; charset=utf-8");
    }

    // The router as the handler of an HttpServer; it must outlive the server.
    HttpHandler handler() const {
        return [this](HttpRequest request, std::shared_ptr<HttpExchange> exchange) {
            dispatch(std::move(request), std::move(exchange));
        };
    }

private:
    std::vector<std::pair<QString, HttpHandler>> routes_;
    HttpHandler notFound_;
};

}  // namespace localcloud::net
