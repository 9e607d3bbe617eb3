#pragma once
// The local project's Web API key. Like any cloud project's Web key it is public and ships with every
// installation; it is no credential: the cancellation of an order sends it as the "appkey" header, and
// the functions (embedded or served) neither require nor read it. An installation that names its own
// ([cloud] apiKey, CORVANE_CLOUD_APIKEY) keeps it.

#include "platform/installation_settings.h"

namespace localcloud {

inline constexpr char kLocalWebApiKey[] = "corvane-local-web";

// Gives the installation's cloud client options the local project's key when they name none.
inline void useLocalWebApiKeyUnlessSet(corvane::CloudOptions& cloud) {
    if (cloud.apiKey.isEmpty()) cloud.apiKey = QString::fromLatin1(kLocalWebApiKey);
}

}  // namespace localcloud
