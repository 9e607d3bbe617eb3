// The token file sealed as a whole (on Windows with the data-protection interface).
#include "platform/token_store_backends.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>

namespace corvane::detail {
namespace {

// Writes through a volatile pointer, because the compiler may drop a plain clearing of a string
// that is not read again.
void wipe(std::string& s) {
    volatile char* p = s.data();
    for (std::size_t i = 0; i < s.size(); ++i) p[i] = 0;
}

// Each operation loads the whole file under the mutex; write, and a remove that found its key,
// seal it all again. loadAll and saveAll do not lock, since one thread must not lock a std::mutex
// twice.
class SealedFileTokenStore : public TokenStore {
public:
    SealedFileTokenStore(QString filePath, Sealer sealer)
        : filePath_(std::move(filePath)), sealer_(std::move(sealer)) {}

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
        // loadAll gave none, so the file existed but could not be opened; this reports failure
        // unless the file has gone in the meantime.
        if (!entries) return !QFile::exists(filePath_);
        // An absent key is already forgotten, so the file is not rewritten.
        if (entries->erase(key) == 0) return true;
        return saveAll(*entries);
    }
    std::string kind() const override { return sealer_.kind; }

private:
    // None when the file exists but cannot be read; an unopenable seal reads as empty.
    std::optional<std::map<std::string, std::string>> loadAll() {
        std::map<std::string, std::string> entries;
        QFile file(filePath_);
        if (!file.exists()) return entries;
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const QByteArray bytes = file.readAll();
        std::string plain;
        if (!sealer_.unseal(bytes.toStdString(), &plain)) return entries;
        // Parsing without exceptions turns bad JSON into a discarded value, which the object test
        // below reads as empty.
        auto json = nlohmann::json::parse(plain, nullptr, false);
        wipe(plain);
        if (!json.is_object()) return entries;
        for (auto& [k, v] : json.items())
            if (v.is_string()) entries[k] = v.get<std::string>();
        return entries;
    }

    bool saveAll(const std::map<std::string, std::string>& entries) {
        nlohmann::json json = nlohmann::json::object();
        for (const auto& [k, v] : entries) json[k] = v;
        std::string plain = json.dump();
        std::string sealed;
        // Sealing comes before the file is touched, and the plain text is wiped whether or not it
        // worked.
        const bool ok = sealer_.seal(plain, &sealed);
        wipe(plain);
        if (!ok) return false;
        QDir().mkpath(QFileInfo(filePath_).absolutePath());
        // commit() puts the finished temporary file in place of the old one, so a failed write
        // keeps the earlier entries.
        QSaveFile file(filePath_);
        if (!file.open(QIODevice::WriteOnly)) return false;
        const QByteArray bytes = QByteArray::fromStdString(sealed);
        if (file.write(bytes) != bytes.size()) {
            file.cancelWriting();
            return false;
        }
        return file.commit();
    }

    std::mutex mutex_;
    QString filePath_;
    Sealer sealer_;
};

}  // namespace

std::shared_ptr<TokenStore> makeSealedFileTokenStore(const QString& filePath, Sealer sealer) {
    return std::make_shared<SealedFileTokenStore>(filePath, std::move(sealer));
}

}  // namespace corvane::detail
