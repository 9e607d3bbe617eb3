#include "main/cloud_startup.h"

#include "cloud/firestore.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/local_cloud.h"
#include "platform/installation_settings.h"

#include <optional>

QCoro::Task<void> initializeCloudApp() {
    // A served cloud when the installation names one; else the embedded local cloud: store, auth, functions.
    const auto& settings = corvane::InstallationSettings::current();
    // A misspelt key or section would leave its setting empty, and an empty serverUrl means a cloud of the
    // terminal's own: nothing starts until the file is right.
    if (!settings.fileProblems.isEmpty()) throw UnusableConfiguration(settings.fileProblemsMessage().toStdString());
    if (!settings.cloudServerUrl.isEmpty()) {
        std::optional<std::string> unusable;
        try {
            co_await localcloud::RemoteCloud::initializeDefaultApp();
        } catch (const cloud::Exception& e) {
            unusable = e.message();
        }
        if (unusable)
            throw UnusableConfiguration("No se puede usar la nube configurada (serverUrl = " +
                                        settings.cloudServerUrl.toStdString() + "): " + *unusable);
        co_return;
    }
    co_await localcloud::LocalCloud::initializeDefaultApp();
}

QCoro::Task<void> clearDocumentPersistence() { co_await cloud::Firestore::instance().clearPersistence(); }

void disableDocumentPersistence() {
    // The local store keeps no client cache, so "unlimited cache size" needs no setting of its own.
    cloud::Firestore::instance().setPersistenceEnabled(false);
}
