/*
 * Fills the Google sign-in configuration with the client and endpoint values of the current
 * installation settings.
 */
#include "features/auth/data/google_oauth_client.h"
#include "platform/installation_settings.h"

GoogleOAuthConfig GoogleOAuthConfig::fromInstallationSettings() {
    const auto& google = corvane::InstallationSettings::current().google;
    return {google.clientId, google.clientSecret, google.authorizationEndpoint, google.tokenEndpoint};
}
