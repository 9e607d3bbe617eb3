#include "features/auth/data/google_oauth_client.h"

GoogleOAuthConfig GoogleOAuthConfig::fromInstallationSettings() {
    // Until the installation names an OAuth client, the Google sign-in stays unconfigured.
    return {};
}
