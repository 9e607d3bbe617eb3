// Windows: the token file encrypted with the data-protection interface for the current user.
#include "platform/token_store_backends.h"

#include "platform/log.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

#include <windows.h>
#include <dpapi.h>

#pragma comment(lib, "crypt32.lib")

namespace corvane::detail {

namespace {

// Keeps the entries as one JSON object sealed by CryptProtectData, which ties it to the current
// Windows user, so there is no key file to manage. Each operation reloads the file under the
// mutex, and a change seals the whole map again; loadAll and saveAll rely on the caller holding
// the lock.
class DpapiTokenStore : public TokenStore {
public:
    explicit DpapiTokenStore(QString filePath) : filePath_(std::move(filePath)) {}

    std::optional<std::string> read(const std::string& key) override {
        std::lock_guard lock(mutex_);
        auto entries = loadAll();
        if (!entries) return std::nullopt;
        auto it = entries->find(key);
        if (it == entries->end()) return std::nullopt;
        return it->second;
    }
    bool write(const std::string& key, const std::string& value) override {
        std::lock_guard lock(mutex_);
        auto entries = loadAll().value_or(std::map<std::string, std::string>{});
        entries[key] = value;
        return saveAll(entries);
    }
    bool remove(const std::string& key) override {
        std::lock_guard lock(mutex_);
        auto entries = loadAll();
        // None here means the file was there but could not be opened, so forgetting fails unless
        // it has since disappeared.
        if (!entries) return !QFile::exists(filePath_);
        if (entries->erase(key) == 0) return true;
        return saveAll(*entries);
    }
    std::string kind() const override { return "dpapi-file"; }

private:
    // A missing, undecryptable or malformed file gives an empty map; none is kept for a file that
    // exists but will not open.
    std::optional<std::map<std::string, std::string>> loadAll() {
        std::map<std::string, std::string> entries;
        QFile file(filePath_);
        if (!file.exists()) return entries;
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        QByteArray sealed = file.readAll();
        // The blob only points into sealed, so sealed must stay alive and unchanged until the call
        // returns.
        DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(sealed.data())};
        DATA_BLOB out{};
        // CRYPTPROTECT_UI_FORBIDDEN makes the call fail rather than show a prompt.
        if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
            log::record("Corvane.tokenStore", "The token file could not be decrypted; it reads as empty", log::kWarning,
                        std::to_string(GetLastError()));
            return entries;
        }
        std::string plain(reinterpret_cast<const char*>(out.pbData), out.cbData);
        // Windows allocated this buffer and leaves it to the caller to free with LocalFree. It
        // holds the decrypted tokens, so it is zeroed first, while the pointer is still valid.
        SecureZeroMemory(out.pbData, out.cbData);
        LocalFree(out.pbData);
        auto json = nlohmann::json::parse(plain, nullptr, false);
        SecureZeroMemory(plain.data(), plain.size());
        if (!json.is_object()) return entries;
        // Entries that are not strings are left out, so the next save drops them from the file.
        for (auto& [k, v] : json.items())
            if (v.is_string()) entries[k] = v.get<std::string>();
        return entries;
    }

    bool saveAll(const std::map<std::string, std::string>& entries) {
        nlohmann::json json = nlohmann::json::object();
        for (const auto& [k, v] : entries) json[k] = v;
        std::string plain = json.dump();
        DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
        DATA_BLOB out{};
        const BOOL ok = CryptProtectData(&in, L"Corvane POS tokens", nullptr, nullptr, nullptr,
                                         CRYPTPROTECT_UI_FORBIDDEN, &out);
        // Wiped before the result is checked, so that the failure path clears the plain text too.
        SecureZeroMemory(plain.data(), plain.size());
        if (!ok) return false;
        QByteArray sealed(reinterpret_cast<const char*>(out.pbData), static_cast<qsizetype>(out.cbData));
        // The bytes were copied into sealed above and are encrypted, so this buffer is freed
        // without zeroing.
        LocalFree(out.pbData);
        QDir().mkpath(QFileInfo(filePath_).absolutePath());
        QSaveFile file(filePath_);
        if (!file.open(QIODevice::WriteOnly)) return false;
        if (file.write(sealed) != sealed.size()) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }

    std::mutex mutex_;
    QString filePath_;
};

}  // namespace

std::shared_ptr<TokenStore> makeDpapiTokenStore(const QString& filePath) {
    return std::make_shared<DpapiTokenStore>(filePath);
}

}  // namespace corvane::detail
