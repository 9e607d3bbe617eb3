#include "main/cloud_startup.h"

// START-UP SEAM: the cloud app's one-call start-up (installation settings, local cloud, auth and document
// database instances) is not part of the build yet. Until it is, these steps do nothing, and the session
// runs on the repository that reports nobody signed in (see app/app/app_registry.cpp).

QCoro::Task<void> initializeCloudApp() { co_return; }

QCoro::Task<void> clearDocumentPersistence() { co_return; }

void disableDocumentPersistence() {}
