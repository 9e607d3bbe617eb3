#include "platform/token_store.h"

#include "platform/log.h"
#include "platform/token_store_backends.h"

#include <QDir>
#include <QStandardPaths>

namespace corvane {

namespace {
std::mutex g_instanceMutex;
std::shared_ptr<TokenStore> g_instance;
}  // namespace

std::shared_ptr<TokenStore> TokenStore::instance() {
    std::lock_guard lock(g_instanceMutex);
    if (!g_instance) g_instance = platformDefault();
    return g_instance;
}

void TokenStore::setInstance(std::shared_ptr<TokenStore> store) {
    std::lock_guard lock(g_instanceMutex);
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
    return detail::makeDpapiTokenStore(QDir(dir).filePath(QStringLiteral("tokens.dpapi")));
#else
#ifdef CORVANE_HAVE_LIBSECRET
    // Only where a session bus exists: without one there is no Secret Service to ask.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) {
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
    values_.erase(key);
    return true;
}

}  // namespace corvane
