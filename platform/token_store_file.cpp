/*
 * Keeps string entries in one file, sealed as a whole with libsodium's secretbox under a random
 * key held in a second file. Each public operation takes the mutex, gets the key with loadKey and
 * decrypts the whole file into a map with loadAll; write, and a remove that found its entry, then
 * seal it all again with saveAll. Only write may create the key. The private helpers take no lock
 * themselves, so the caller must hold the mutex.
 */
#include "platform/log.h"
#include "platform/token_store.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <nlohmann/json.hpp>
#include <sodium.h>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstring>

namespace corvane {

namespace {

constexpr char kMagic[] = "CVTS1";  // file layout: magic, nonce, secretbox(JSON object of entries)
constexpr std::size_t kMagicSize = sizeof(kMagic) - 1;

void warn(const std::string& message) { log::record("Corvane.tokenStore", message, log::kWarning); }

// Wipes a key held in a std::string when it goes out of scope.
struct KeyWiper {
    // A reference, so the caller's own string is wiped; that string must be declared before the
    // wiper to be still alive when the destructor runs.
    std::string& key;
    ~KeyWiper() {
        if (!key.empty()) sodium_memzero(key.data(), key.size());
    }
};

}  // namespace

EncryptedFileTokenStore::EncryptedFileTokenStore(QString filePath, QString keyPath)
    : filePath_(std::move(filePath)), keyPath_(std::move(keyPath)) {
    if (sodium_init() < 0) warn("libsodium could not start; tokens will not be kept");
}

// With create set, a new random key is made when lstat finds no file. A file that exists but fails
// a check is refused and not replaced: a new key could not open entries sealed with the old one.
std::optional<std::string> EncryptedFileTokenStore::loadKey(bool create) {
    const QByteArray path = QFile::encodeName(keyPath_);
#ifndef _WIN32
    struct stat st {};
    // lstat looks at a symbolic link itself, so a link fails the regular-file test below instead
    // of being followed.
    if (::lstat(path.constData(), &st) != 0) {
        if (!create) return std::nullopt;
        QDir().mkpath(QFileInfo(keyPath_).absolutePath());
        // O_EXCL: never reuse or follow a file somebody else put there.
        int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (fd < 0) {
            warn("The token key file could not be created");
            return std::nullopt;
        }
        std::string key(crypto_secretbox_KEYBYTES, '\0');
        randombytes_buf(key.data(), key.size());
        // The key must reach the disk before any entry is sealed with it: if a crash lost it, the
        // token file could not be opened again.
        const bool ok = ::write(fd, key.data(), key.size()) == static_cast<ssize_t>(key.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            ::unlink(path.constData());
            sodium_memzero(key.data(), key.size());
            warn("The token key file could not be written");
            return std::nullopt;
        }
        return key;
    }
    // The mask 077 picks the group and other bits: 0640 & 077 is 040, so that file is refused,
    // while 0600 gives 0 and passes.
    if (!S_ISREG(st.st_mode) || st.st_uid != ::geteuid() || (st.st_mode & 077) != 0) {
        warn("The token key file is not private to its owner (mode 0600); it is not used");
        return std::nullopt;
    }
    int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) return std::nullopt;
    std::string key(crypto_secretbox_KEYBYTES, '\0');
    const ssize_t n = ::read(fd, key.data(), key.size());
    ::close(fd);
    if (n != static_cast<ssize_t>(key.size())) {
        sodium_memzero(key.data(), key.size());
        warn("The token key file is damaged; it is not used");
        return std::nullopt;
    }
    return key;
#else
    // On Windows the data-protection store is used; this file store is for the other systems.
    Q_UNUSED(create);
    Q_UNUSED(path);
    return std::nullopt;
#endif
}

// None means the file exists but could not be opened; write and remove then fail and leave it
// alone. A missing, damaged or undecryptable file gives an empty map instead, so the next write
// starts afresh.
std::optional<std::map<std::string, std::string>> EncryptedFileTokenStore::loadAll(const std::string& key) {
    std::map<std::string, std::string> entries;
    QFile file(filePath_);
    if (!file.exists()) return entries;
    if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray data = file.readAll();
    const std::size_t header = kMagicSize + crypto_secretbox_NONCEBYTES;
    // The smallest accepted file is 5 + 24 + 16 = 45 bytes. Testing the size first keeps memcmp in
    // bounds and stops the plain text length below from wrapping around.
    if (static_cast<std::size_t>(data.size()) < header + crypto_secretbox_MACBYTES ||
        std::memcmp(data.constData(), kMagic, kMagicSize) != 0) {
        warn("The token file is damaged; it reads as empty");
        return entries;
    }
    const auto* nonce = reinterpret_cast<const unsigned char*>(data.constData() + kMagicSize);
    const auto* cipher = reinterpret_cast<const unsigned char*>(data.constData() + header);
    const std::size_t cipherLen = data.size() - header;
    std::string plain(cipherLen - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()), cipher, cipherLen, nonce,
                                   reinterpret_cast<const unsigned char*>(key.data())) != 0) {
        warn("The token file does not match its key; it reads as empty");
        return entries;
    }
    auto json = nlohmann::json::parse(plain, nullptr, false);
    sodium_memzero(plain.data(), plain.size());
    if (!json.is_object()) return entries;
    for (auto& [k, v] : json.items())
        if (v.is_string()) entries[k] = v.get<std::string>();
    return entries;
}

bool EncryptedFileTokenStore::saveAll(const std::string& key, const std::map<std::string, std::string>& entries) {
    nlohmann::json json = nlohmann::json::object();
    for (const auto& [k, v] : entries) json[k] = v;
    std::string plain = json.dump();
    QByteArray out(
        static_cast<qsizetype>(kMagicSize + crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size()),
        '\0');
    std::memcpy(out.data(), kMagic, kMagicSize);
    auto* nonce = reinterpret_cast<unsigned char*>(out.data() + kMagicSize);
    // Each save needs a fresh nonce, because the same key seals every version of the file and a
    // repeated nonce would break secretbox's secrecy.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(reinterpret_cast<unsigned char*>(out.data() + kMagicSize + crypto_secretbox_NONCEBYTES),
                          reinterpret_cast<const unsigned char*>(plain.data()), plain.size(), nonce,
                          reinterpret_cast<const unsigned char*>(key.data()));
    sodium_memzero(plain.data(), plain.size());

    QDir().mkpath(QFileInfo(filePath_).absolutePath());
    // QSaveFile writes to a temporary file that commit() renames over the old one, so a failure on
    // the way keeps the earlier entries.
    QSaveFile file(filePath_);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(out) != out.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

std::optional<std::string> EncryptedFileTokenStore::read(const std::string& entry) {
    std::lock_guard lock(mutex_);
    auto key = loadKey(false);
    if (!key) return std::nullopt;
    KeyWiper wipe{*key};
    auto entries = loadAll(*key);
    if (!entries) return std::nullopt;
    auto it = entries->find(entry);
    if (it == entries->end()) return std::nullopt;
    return it->second;
}

bool EncryptedFileTokenStore::write(const std::string& entry, const std::string& value) {
    std::lock_guard lock(mutex_);
    auto key = loadKey(true);
    if (!key) return false;
    KeyWiper wipe{*key};
    auto entries = loadAll(*key);
    if (!entries) return false;
    (*entries)[entry] = value;
    return saveAll(*key, *entries);
}

bool EncryptedFileTokenStore::remove(const std::string& entry) {
    std::lock_guard lock(mutex_);
    auto key = loadKey(false);
    // Without a usable key nothing can be taken out of an existing file, so this succeeds only
    // when there is no token file.
    if (!key) return !QFile::exists(filePath_);
    KeyWiper wipe{*key};
    auto entries = loadAll(*key);
    if (!entries) return false;
    if (entries->erase(entry) == 0) return true;
    return saveAll(*key, *entries);
}

}  // namespace corvane
