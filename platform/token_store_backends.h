#pragma once
// The machine-specific token stores behind TokenStore::platformDefault(). Internal to platform/.

#include "platform/token_store.h"

namespace corvane::detail {

#ifdef _WIN32
// One file encrypted with the Windows data-protection interface for the current user.
std::shared_ptr<TokenStore> makeDpapiTokenStore(const QString& filePath);
#endif

#ifdef CORVANE_HAVE_LIBSECRET
// The desktop's Secret Service; none when no Secret Service answers on the session bus.
std::shared_ptr<TokenStore> makeSecretServiceTokenStore();
#endif

}  // namespace corvane::detail
