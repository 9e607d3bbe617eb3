#include "main/cloud_startup.h"

#include "cloud/firestore.h"
#include "localcloud/client/remote_cloud.h"
#include "localcloud/local_cloud.h"
#include "platform/installation_settings.h"

QCoro::Task<void> initializeCloudApp() {
    // A served cloud when the installation names one; else the embedded local cloud: store, auth, functions.
    if (!corvane::InstallationSettings::current().cloudServerUrl.isEmpty()) {
        co_await localcloud::RemoteCloud::initializeDefaultApp();
        co_return;
    }
    co_await localcloud::LocalCloud::initializeDefaultApp();
}

QCoro::Task<void> clearDocumentPersistence() { co_await cloud::Firestore::instance().clearPersistence(); }

void disableDocumentPersistence() {
    // The local store keeps no client cache, so "unlimited cache size" needs no setting of its own.
    cloud::Firestore::instance().setPersistenceEnabled(false);
}
