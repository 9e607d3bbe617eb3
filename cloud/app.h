#pragma once
// The default cloud app: the project's client options, kept once the start-up has initialised it.
// The clients themselves (cloud::Firestore::instance(), cloud::Auth::instance()) are installed by whoever
// provides the project; with no cloud settings that is the embedded local cloud
// (localcloud::LocalCloud::initializeDefaultApp, which also calls App::initializeApp).
//
//   cloud::App::initializeApp(corvane::InstallationSettings::current().cloud);
//   cloud::App::instance().options().projectId   // "corvane"

#include "platform/installation_settings.h"

namespace cloud {

class App {
public:
    // Initialises the default app. Throws cloud::Exception("invalid-argument") when the project id is empty.
    // A second call with the same options returns the same app; with other options it throws
    // "duplicate-app".
    static App& initializeApp(const corvane::CloudOptions& options);
    static bool isInitialized();
    // Throws cloud::Exception("no-app") before initializeApp.
    static App& instance();
    // Forgets the default app (tests).
    static void reset();

    const corvane::CloudOptions& options() const { return options_; }

private:
    explicit App(corvane::CloudOptions options) : options_(std::move(options)) {}
    corvane::CloudOptions options_;
};

}  // namespace cloud
