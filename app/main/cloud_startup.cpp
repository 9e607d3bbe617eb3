#include "main/cloud_startup.h"

#include "cloud/firestore.h"
#include "localcloud/local_cloud.h"

QCoro::Task<void> initializeCloudApp() {
    // With no cloud settings the installation runs the embedded local cloud: store, auth, functions.
    co_await localcloud::LocalCloud::initializeDefaultApp();
}

QCoro::Task<void> clearDocumentPersistence() { co_await cloud::Firestore::instance().clearPersistence(); }

void disableDocumentPersistence() {
    // The local store keeps no client cache, so "unlimited cache size" needs no setting of its own.
    cloud::Firestore::instance().setPersistenceEnabled(false);
}
