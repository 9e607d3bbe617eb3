/*
 * Keeps the process's one default app together with the options it was created from. initializeApp
 * must run before instance, which throws otherwise; reset destroys the app, so references handed
 * out earlier must not be used after it.
 */
#include "cloud/app.h"

#include "cloud/firestore.h"

#include <memory>

namespace cloud {
namespace {

std::unique_ptr<App> g_app;

bool sameOptions(const corvane::CloudOptions& a, const corvane::CloudOptions& b) {
    return a.apiKey == b.apiKey && a.appId == b.appId && a.messagingSenderId == b.messagingSenderId &&
           a.projectId == b.projectId && a.authDomain == b.authDomain && a.storageBucket == b.storageBucket &&
           a.measurementId == b.measurementId;
}

}  // namespace

App& App::initializeApp(const corvane::CloudOptions& options) {
    // An id made only of spaces counts as empty, but the id is stored and compared untrimmed.
    if (options.projectId.trimmed().isEmpty())
        throw Exception("invalid-argument", "The project id of the cloud app is empty.", "core");
    if (g_app) {
        if (!sameOptions(g_app->options_, options))
            throw Exception("duplicate-app", "The default cloud app was already initialised with other options.",
                            "core");
        return *g_app;
    }
    g_app.reset(new App(options));
    return *g_app;
}

bool App::isInitialized() { return g_app != nullptr; }

App& App::instance() {
    if (!g_app) throw Exception("no-app", "No cloud app has been initialised; call App::initializeApp first.", "core");
    return *g_app;
}

void App::reset() { g_app.reset(); }

}  // namespace cloud
