// The function clients as the root view makes them: the signed-in user's token from the auth client and
// the Web API key from the installation's cloud client options. Kept apart so that code built with
// scripted tokens does not pull in the auth client.
#include "features/sales/data/firebase_invoice_repo.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "platform/installation_settings.h"
#include "services/functions_client.h"

static QString installationApiKey() { return corvane::InstallationSettings::current().cloud.apiKey; }

FirebaseSalesRepo::FirebaseSalesRepo()
    : FirebaseSalesRepo([] { return FunctionsClient::currentIdToken(); }, installationApiKey) {}

FirebaseInvoiceRepo::FirebaseInvoiceRepo() : FirebaseInvoiceRepo([] { return FunctionsClient::currentIdToken(); }) {}
