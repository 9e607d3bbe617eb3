#pragma once
// A small secure key-value store for secrets the terminal must keep between runs (OAuth tokens, the
// auth client's refresh token). Values are never written in the clear and never logged.
//
//   auto store = corvane::TokenStore::instance();      // the machine's store, made on first use
//   store->write("https://oauth2.example/token", json); // false when it cannot keep the value safely
//   std::optional<std::string> v = store->read("https://oauth2.example/token");
//   store->remove("https://oauth2.example/token");
//
// The machine's store: on Windows one file in the user's application-data folder encrypted with the
// Windows data-protection interface for the current user; on Linux the Secret Service when one answers,
// else one file encrypted with a random key kept in a key file readable by the owner only (mode 0600).
// Tests install a MemoryTokenStore with setInstance().

#include <QString>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

namespace corvane {

class TokenStore {
public:
    virtual ~TokenStore() = default;

    // The value under key; none when absent or when the store cannot be read.
    virtual std::optional<std::string> read(const std::string& key) = 0;
    // Keeps value under key; false when the store refused to keep it (nothing is written in the clear).
    virtual bool write(const std::string& key, const std::string& value) = 0;
    // Forgets key (nothing happens when absent); false when the store could not be changed.
    virtual bool remove(const std::string& key) = 0;
    // A short name of the kind of store, for diagnostics: "memory", "encrypted-file", "secret-service",
    // "dpapi-file".
    virtual std::string kind() const = 0;

    // The store every caller shares. Made on first use with platformDefault().
    static std::shared_ptr<TokenStore> instance();
    // Replaces the shared store (tests); nullptr makes the next instance() build the machine's store again.
    static void setInstance(std::shared_ptr<TokenStore> store);
    // The machine's own store (see above), in the data folder `dataDir` (empty: the program's data folder).
    static std::shared_ptr<TokenStore> platformDefault(const QString& dataDir = {});
    // The program's data folder: $CORVANE_DATA_DIR, else the user's application-data folder.
    static QString defaultDataDir();
};

// Keeps values in memory only; for tests and for a machine that refuses to persist.
class MemoryTokenStore : public TokenStore {
public:
    std::optional<std::string> read(const std::string& key) override;
    bool write(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;
    std::string kind() const override { return "memory"; }

private:
    std::mutex mutex_;
    std::map<std::string, std::string> values_;
};

// One file holding every entry, encrypted and authenticated (XSalsa20-Poly1305) with a 32-byte random key
// kept in `keyPath`. The key file is created with mode 0600 and is refused when anybody but its owner may
// read or write it. A file that fails authentication reads as empty and is replaced on the next write.
class EncryptedFileTokenStore : public TokenStore {
public:
    EncryptedFileTokenStore(QString filePath, QString keyPath);
    std::optional<std::string> read(const std::string& key) override;
    bool write(const std::string& key, const std::string& value) override;
    bool remove(const std::string& key) override;
    std::string kind() const override { return "encrypted-file"; }

    const QString& filePath() const { return filePath_; }
    const QString& keyPath() const { return keyPath_; }

private:
    std::optional<std::string> loadKey(bool create);
    std::optional<std::map<std::string, std::string>> loadAll(const std::string& key);
    bool saveAll(const std::string& key, const std::map<std::string, std::string>& entries);

    std::mutex mutex_;
    QString filePath_, keyPath_;
};

}  // namespace corvane
