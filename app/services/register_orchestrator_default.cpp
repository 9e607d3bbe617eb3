// The default client: the installation's function address and the signed-in user of the default cloud
// app. Kept apart so that code using only the explicit constructor does not pull in the auth client.
#include "services/environment_config.h"
#include "services/functions_client.h"
#include "services/register_orchestrator.h"

RegisterOrchestrator::RegisterOrchestrator()
    : RegisterOrchestrator(
          EnvironmentConfig::functionUrl(QStringLiteral("updateRegisterOnCall")),
          [] { return FunctionsClient::signedInIdToken(); }, FunctionsClient::limits().registerOperation) {}
