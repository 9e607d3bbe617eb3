#pragma once
// The machine-specific token stores behind TokenStore::platformDefault(). Internal to platform/.

#include "platform/token_store.h"

#include <functional>

namespace corvane::detail {

// One file holding every entry as JSON, sealed as a whole by `seal` and opened by `unseal` (on Windows the
// data-protection interface for the current user). A file that cannot be opened reads as empty and is
// replaced on the next write; nothing is written when sealing fails.
struct Sealer {
    std::function<bool(const std::string& plain, std::string* sealed)> seal;
    std::function<bool(const std::string& sealed, std::string* plain)> unseal;
    std::string kind;  // TokenStore::kind()
};
std::shared_ptr<TokenStore> makeSealedFileTokenStore(const QString& filePath, Sealer sealer);

#ifdef CORVANE_HAVE_LIBSECRET
// The desktop's Secret Service; none when no Secret Service answers on the session bus.
std::shared_ptr<TokenStore> makeSecretServiceTokenStore();
#endif

}  // namespace corvane::detail
