/*
 * Chooses where tokens are stored and shares one store across the process. instance() builds the
 * platform's default on first use unless setInstance() supplied another. On Windows that is a file
 * sealed with DPAPI; elsewhere it is the Secret Service if available, otherwise an encrypted file.
 * A map-based store that keeps values in memory is implemented here too.
 */
#include "platform/token_store.h"

#include "platform/log.h"
#include "platform/token_store_backends.h"
#ifdef _WIN32
#include "platform/win/dpapi.h"
#endif

#include <QDir>
#include <QStandardPaths>

namespace corvane {

namespace {
std::mutex g_instanceMutex;
std::shared_ptr<TokenStore> g_instance;
}  // namespace

std::shared_ptr<TokenStore> TokenStore::instance() {
    std::lock_guard lock(g_instanceMutex);
    // Built while the lock is held, so simultaneous first callers share one store. Code reached
    // from platformDefault() must therefore not call instance(), as the mutex is not recursive.
    if (!g_instance) g_instance = platformDefault();
    return g_instance;
}

void TokenStore::setInstance(std::shared_ptr<TokenStore> store) {
    std::lock_guard lock(g_instanceMutex);
    // Callers holding the previous store keep it alive through their shared_ptr. Passing null
    // makes the next instance() build the default again.
    g_instance = std::move(store);
}

QString TokenStore::defaultDataDir() {
    const QString fromEnv = qEnvironmentVariable("CORVANE_DATA_DIR");
    if (!fromEnv.isEmpty()) return fromEnv;
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

std::shared_ptr<TokenStore> TokenStore::platformDefault(const QString& dataDir) {
    const QString dir = dataDir.isEmpty() ? defaultDataDir() : dataDir;
    QDir().mkpath(dir);
#ifdef _WIN32
    detail::Sealer dpapi;
    dpapi.seal = [](const std::string& plain, std::string* sealed) {
        std::uint32_t error = 0;
        return win::dpapiProtect(plain, "Corvane POS tokens", sealed, &error);
    };
    dpapi.unseal = [](const std::string& sealed, std::string* plain) {
        std::uint32_t error = 0;
        // A failure is logged with its system code and reported as false; the error from sealing
        // is not logged.
        if (win::dpapiUnprotect(sealed, plain, &error)) return true;
        log::record("Corvane.tokenStore", "The token file could not be decrypted; it reads as empty", log::kWarning,
                    std::to_string(error));
        return false;
    };
    dpapi.kind = "dpapi-file";
    return detail::makeSealedFileTokenStore(QDir(dir).filePath(QStringLiteral("tokens.dpapi")), std::move(dpapi));
#else
#ifdef CORVANE_HAVE_LIBSECRET
    // Only where a session bus exists: without one there is no Secret Service to ask.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
        // A null result falls through to the encrypted file below.
        if (auto store = detail::makeSecretServiceTokenStore()) return store;
    }
#endif
    log::record("Corvane.tokenStore", "No Secret Service; tokens are kept in an encrypted file", log::kInfo);
    return std::make_shared<EncryptedFileTokenStore>(QDir(dir).filePath(QStringLiteral("tokens.enc")),
                                                     QDir(dir).filePath(QStringLiteral("tokens.key")));
#endif
}

std::optional<std::string> MemoryTokenStore::read(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = values_.find(key);
    // nullopt means the key is absent, which keeps it distinct from a stored empty string.
    if (it == values_.end()) return std::nullopt;
    return it->second;
}

bool MemoryTokenStore::write(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    values_[key] = value;
    return true;
}

bool MemoryTokenStore::remove(const std::string& key) {
    std::lock_guard lock(mutex_);
    // Erasing an absent key does nothing and still counts as success.
    values_.erase(key);
    return true;
}

}  // namespace corvane
