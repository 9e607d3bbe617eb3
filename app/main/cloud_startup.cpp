#include "main/cloud_startup.h"

#include "cloud/firestore.h"

QCoro::Task<void> initializeCloudApp() {
    // START-UP SEAM: the cloud app's one-call start-up (installation settings, embedded local cloud, the
    // auth and document database instances) joins here. Until then nothing is initialised, the document
    // database steps report that they could not run, and the session runs on the repository that
    // reports nobody signed in (app/app/app_registry.cpp).
    co_return;
}

QCoro::Task<void> clearDocumentPersistence() { co_await cloud::Firestore::instance().clearPersistence(); }

void disableDocumentPersistence() {
    // The local store keeps no client cache, so "unlimited cache size" needs no setting of its own.
    cloud::Firestore::instance().setPersistenceEnabled(false);
}
