#include "localcloud/auth/auth_provider.h"

#include "localcloud/auth/jwt.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <sodium.h>
#include <sqlite3.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace localcloud {
namespace {

using cloud::AuthException;

constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

[[noreturn]] void fail(const std::string& code) {
    static const std::map<std::string, std::string> messages = {
        {"invalid-email", "The email address is badly formatted."},
        {"invalid-credential", "Credenciales inválidas."},
        {"user-disabled", "Esta cuenta ha sido deshabilitada"},
        {"too-many-requests", "Demasiados intentos; espera 15 minutos."},
        {"email-already-in-use", "The email address is already in use by another account."},
        {"weak-password", "Password should be at least 8 characters."},
        {"operation-not-allowed", "Este método de inicio de sesión no está habilitado."},
        {"invalid-refresh-token", "La sesión ya no es válida. Inicia sesión de nuevo."},
        {"user-not-found", "No existe una cuenta con este email"},
        {"unknown", "Error interno."},
    };
    auto it = messages.find(code);
    throw AuthException(code, it != messages.end() ? it->second : "Error interno.");
}

std::string randomText(std::size_t length) {
    if (sodium_init() < 0) fail("unknown");
    std::string out(length, 'A');
    for (auto& c : out) c = kAlphabet[randombytes_uniform(62)];
    return out;
}

std::string sha256Hex(const std::string& text) {
    unsigned char digest[crypto_hash_sha256_BYTES];
    crypto_hash_sha256(digest, reinterpret_cast<const unsigned char*>(text.data()), text.size());
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(sizeof digest * 2);
    for (unsigned char b : digest) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

bool looksLikeEmail(const std::string& e) {
    if (e.empty() || e.size() > 254) return false;
    const auto at = e.find('@');
    if (at == std::string::npos || at == 0 || e.find('@', at + 1) != std::string::npos) return false;
    const std::string domain = e.substr(at + 1);
    if (domain.size() < 3 || domain.front() == '.' || domain.back() == '.' || domain.find('.') == std::string::npos ||
        domain.find("..") != std::string::npos)
        return false;
    return std::none_of(e.begin(), e.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; });
}

std::size_t codePoints(const std::string& s) {
    return static_cast<std::size_t>(std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

std::int64_t nowSeconds() { return corvane::Clock::nowMillis() / 1000; }

// A prepared statement that finalises itself.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        if (sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) fail("unknown");
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt& bind(int i, const std::string& v) {
        sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bind(int i, std::int64_t v) {
        sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    // true while a row is there.
    bool step() {
        const int rc = sqlite3_step(st_);
        if (rc == SQLITE_ROW) return true;
        if (rc == SQLITE_DONE) return false;
        lastError_ = rc;
        if ((rc & 0xff) == SQLITE_CONSTRAINT) throw std::logic_error("constraint");
        fail("unknown");
    }
    std::string text(int col) const {
        const auto* p = sqlite3_column_text(st_, col);
        return p ? std::string(reinterpret_cast<const char*>(p), static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
    }
    std::int64_t integer(int col) const { return sqlite3_column_int64(st_, col); }
    bool isNull(int col) const { return sqlite3_column_type(st_, col) == SQLITE_NULL; }

private:
    sqlite3_stmt* st_ = nullptr;
    int lastError_ = 0;
};

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) fail("unknown");
}

AccountInfo readAccount(const Stmt& s) {
    AccountInfo a;
    a.uid = s.text(0);
    a.email = s.text(1);
    a.disabled = s.integer(2) != 0;
    a.createdAt = s.integer(3);
    a.tokensValidAfter = s.integer(4);
    return a;
}

std::string loadOrCreateSecret(const std::string& path) {
    const QString qpath = QString::fromStdString(path);
    QDir().mkpath(QFileInfo(qpath).absolutePath());
    for (int attempt = 0; attempt < 2; ++attempt) {
        QFile existing(qpath);
        if (existing.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = existing.readAll();
            if (bytes.size() != 32) fail("unknown");
            return bytes.toStdString();
        }
        QFile created(qpath);
        if (created.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
            std::string secret(32, '\0');
            randombytes_buf(secret.data(), secret.size());
            if (created.write(secret.data(), 32) != 32 || !created.flush()) {
                created.close();
                QFile::remove(qpath);
                fail("unknown");
            }
            return secret;
        }
        // Another process created it between our two opens: read theirs.
    }
    fail("unknown");
}

}  // namespace

AuthProvider::AuthProvider(const std::string& dbPath, const std::string& secretPath, AuthProviderOptions options)
    : options_(std::move(options)) {
    if (sodium_init() < 0) fail("unknown");
    QDir().mkpath(QFileInfo(QString::fromStdString(dbPath)).absolutePath());
    if (sqlite3_open_v2(dbPath.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db_);
        db_ = nullptr;
        fail("unknown");
    }
    sqlite3_busy_timeout(db_, 10000);
    exec(db_,
         "CREATE TABLE IF NOT EXISTS auth_accounts(uid TEXT PRIMARY KEY, email TEXT NOT NULL UNIQUE, "
         "password_hash TEXT NOT NULL, disabled INTEGER NOT NULL DEFAULT 0, created_at INTEGER NOT NULL, "
         "tokens_valid_after INTEGER NOT NULL DEFAULT 0);"
         "CREATE TABLE IF NOT EXISTS auth_refresh(token_sha256 TEXT PRIMARY KEY, uid TEXT NOT NULL, "
         "created_at INTEGER NOT NULL, revoked_at INTEGER);"
         "CREATE INDEX IF NOT EXISTS auth_refresh_uid ON auth_refresh(uid);");
    secret_ = loadOrCreateSecret(secretPath);
}

AuthProvider::~AuthProvider() {
    sodium_memzero(secret_.data(), secret_.size());
    if (db_) sqlite3_close(db_);
}

std::string AuthProvider::normalizeEmail(const std::string& email) {
    std::size_t b = 0, e = email.size();
    while (b < e && std::isspace(static_cast<unsigned char>(email[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(email[e - 1]))) --e;
    std::string out = email.substr(b, e - b);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string AuthProvider::generatePassword(std::size_t length) { return randomText(length); }

int AuthProvider::httpStatus(const std::string& code) {
    if (code == "too-many-requests") return 429;
    if (code == "unknown") return 500;
    return 400;
}

std::string AuthProvider::hashPassword(const std::string& password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        fail("unknown");
    return out;
}

const std::string& AuthProvider::dummyHash() {
    std::call_once(dummyOnce_, [this] { dummyHash_ = hashPassword(randomText(24)); });
    return dummyHash_;
}

std::optional<AccountInfo> AuthProvider::findByEmailLocked(const std::string& email) const {
    Stmt s(db_, "SELECT uid, email, disabled, created_at, tokens_valid_after FROM auth_accounts WHERE email = ?");
    s.bind(1, email);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

std::optional<AccountInfo> AuthProvider::findByUidLocked(const std::string& uid) const {
    Stmt s(db_, "SELECT uid, email, disabled, created_at, tokens_valid_after FROM auth_accounts WHERE uid = ?");
    s.bind(1, uid);
    if (!s.step()) return std::nullopt;
    return readAccount(s);
}

std::optional<AccountInfo> AuthProvider::findByEmail(const std::string& email) const {
    std::lock_guard lock(dbMutex_);
    return findByEmailLocked(normalizeEmail(email));
}

std::optional<AccountInfo> AuthProvider::findByUid(const std::string& uid) const {
    std::lock_guard lock(dbMutex_);
    return findByUidLocked(uid);
}

std::string AuthProvider::makeIdToken(const AccountInfo& account) const {
    const std::int64_t iat = nowSeconds();
    nlohmann::json claims = {
        {"iss", options_.issuer},
        {"aud", options_.audience},
        {"sub", account.uid},
        {"email", account.email},
        {"iat", iat},
        {"auth_time", iat},
        {"exp", iat + options_.idTokenLifetimeSeconds},
    };
    return jwt::signHs256(claims, secret_);
}

cloud::TokenReply AuthProvider::issueTokens(const AccountInfo& account, bool newRefreshToken, const std::string& refreshToken) {
    cloud::TokenReply r;
    r.uid = account.uid;
    r.email = account.email;
    r.expiresIn = options_.idTokenLifetimeSeconds;
    r.idToken = makeIdToken(account);
    if (newRefreshToken) {
        std::string raw(32, '\0');
        randombytes_buf(raw.data(), raw.size());
        r.refreshToken = jwt::base64UrlEncode(raw);
        std::lock_guard lock(dbMutex_);
        Stmt s(db_, "INSERT INTO auth_refresh(token_sha256, uid, created_at, revoked_at) VALUES(?, ?, ?, NULL)");
        s.bind(1, sha256Hex(r.refreshToken)).bind(2, account.uid).bind(3, nowSeconds());
        s.step();
    } else {
        r.refreshToken = refreshToken;
    }
    return r;
}

void AuthProvider::checkThrottle(const std::string& email) {
    std::lock_guard lock(throttleMutex_);
    auto it = failures_.find(email);
    if (it == failures_.end()) return;
    const std::int64_t cutoff = corvane::Clock::nowMillis() - std::chrono::duration_cast<std::chrono::milliseconds>(options_.failureWindow).count();
    auto& times = it->second;
    times.erase(std::remove_if(times.begin(), times.end(), [cutoff](std::int64_t t) { return t <= cutoff; }), times.end());
    if (times.empty()) {
        failures_.erase(it);
        return;
    }
    if (static_cast<int>(times.size()) >= options_.maxFailedSignIns) fail("too-many-requests");
}

void AuthProvider::recordFailure(const std::string& email) {
    std::lock_guard lock(throttleMutex_);
    failures_[email].push_back(corvane::Clock::nowMillis());
}

cloud::TokenReply AuthProvider::signUp(const std::string& rawEmail, const std::string& password) {
    const std::string email = normalizeEmail(rawEmail);
    if (!looksLikeEmail(email)) fail("invalid-email");
    if (codePoints(password) < 8) fail("weak-password");
    if (findByEmail(email)) fail("email-already-in-use");
    const std::string hash = hashPassword(password);
    AccountInfo a;
    a.uid = randomText(28);
    a.email = email;
    a.createdAt = nowSeconds();
    {
        std::lock_guard lock(dbMutex_);
        try {
            Stmt s(db_, "INSERT INTO auth_accounts(uid, email, password_hash, disabled, created_at, tokens_valid_after) "
                        "VALUES(?, ?, ?, 0, ?, 0)");
            s.bind(1, a.uid).bind(2, a.email).bind(3, hash).bind(4, a.createdAt);
            s.step();
        } catch (const std::logic_error&) {
            fail("email-already-in-use");  // another terminal got there first
        }
    }
    return issueTokens(a, true);
}

cloud::TokenReply AuthProvider::signInWithPassword(const std::string& rawEmail, const std::string& password) {
    const std::string email = normalizeEmail(rawEmail);
    if (!looksLikeEmail(email)) fail("invalid-email");
    checkThrottle(email);

    std::optional<AccountInfo> account;
    std::string hash;
    {
        std::lock_guard lock(dbMutex_);
        Stmt s(db_, "SELECT uid, email, disabled, created_at, tokens_valid_after, password_hash FROM auth_accounts WHERE email = ?");
        s.bind(1, email);
        if (s.step()) {
            account = readAccount(s);
            hash = s.text(5);
        }
    }
    // An unknown e-mail costs the same as a known one.
    const std::string& checkAgainst = account ? hash : dummyHash();
    const bool matches = crypto_pwhash_str_verify(checkAgainst.c_str(), password.data(), password.size()) == 0;
    if (!account || !matches) {
        recordFailure(email);
        fail("invalid-credential");
    }
    if (account->disabled) fail("user-disabled");
    {
        std::lock_guard lock(throttleMutex_);
        failures_.erase(email);
    }
    return issueTokens(*account, true);
}

cloud::TokenReply AuthProvider::signInWithCredential(const cloud::OAuthCredential&) { fail("operation-not-allowed"); }

cloud::TokenReply AuthProvider::refreshIdToken(const std::string& refreshToken) {
    if (refreshToken.empty()) fail("invalid-refresh-token");
    std::optional<AccountInfo> account;
    {
        std::lock_guard lock(dbMutex_);
        Stmt s(db_, "SELECT uid FROM auth_refresh WHERE token_sha256 = ? AND revoked_at IS NULL");
        s.bind(1, sha256Hex(refreshToken));
        if (!s.step()) fail("invalid-refresh-token");
        account = findByUidLocked(s.text(0));
    }
    if (!account || account->disabled) fail("invalid-refresh-token");
    return issueTokens(*account, false, refreshToken);
}

void AuthProvider::signOut(const std::string& refreshToken) {
    std::lock_guard lock(dbMutex_);
    Stmt s(db_, "UPDATE auth_refresh SET revoked_at = ? WHERE token_sha256 = ? AND revoked_at IS NULL");
    s.bind(1, nowSeconds()).bind(2, sha256Hex(refreshToken));
    s.step();
}

std::optional<IdTokenClaims> AuthProvider::verifyIdToken(const std::string& token, std::string* why) const {
    auto reject = [why](const char* reason) -> std::optional<IdTokenClaims> {
        if (why) *why = reason;
        return std::nullopt;
    };
    const auto claims = jwt::verifyHs256(token, secret_, why);
    if (!claims) return std::nullopt;
    const auto& c = *claims;
    auto text = [&c](const char* k) { return c.contains(k) && c[k].is_string() ? c[k].get<std::string>() : std::string(); };
    auto integer = [&c](const char* k) -> std::optional<std::int64_t> {
        if (!c.contains(k) || !c[k].is_number_integer()) return std::nullopt;
        return c[k].get<std::int64_t>();
    };
    if (text("iss") != options_.issuer) return reject("issuer");
    if (text("aud") != options_.audience) return reject("audience");
    const std::string uid = text("sub");
    if (uid.empty()) return reject("subject");
    const auto exp = integer("exp");
    const auto iat = integer("iat");
    if (!exp || !iat) return reject("times");
    const std::int64_t now = nowSeconds();
    if (*exp <= now) return reject("expired");
    if (*iat > now + 60) return reject("issued-in-future");
    const auto account = findByUid(uid);
    if (!account) return reject("no-account");
    if (account->disabled) return reject("disabled");
    if (*iat < account->tokensValidAfter) return reject("revoked");
    return IdTokenClaims{uid, text("email"), *iat, *exp};
}

void AuthProvider::revokeAllLocked(const std::string& uid, std::int64_t now) {
    Stmt s(db_, "UPDATE auth_refresh SET revoked_at = ? WHERE uid = ? AND revoked_at IS NULL");
    s.bind(1, now).bind(2, uid);
    s.step();
}

AccountInfo AuthProvider::createAccount(const std::string& rawEmail, const std::string& password, std::string* generatedPassword) {
    std::string pw = password;
    if (pw.empty()) {
        pw = generatePassword();
        if (generatedPassword) *generatedPassword = pw;
    }
    const auto r = [&] {
        // signUp's checks and insert, without keeping the session it opens.
        auto reply = signUp(rawEmail, pw);
        signOut(reply.refreshToken);
        return reply;
    }();
    sodium_memzero(pw.data(), pw.size());
    return *findByUid(r.uid);
}

void AuthProvider::setDisabled(const std::string& rawEmail, bool disabled) {
    const std::string email = normalizeEmail(rawEmail);
    std::lock_guard lock(dbMutex_);
    const auto account = findByEmailLocked(email);
    if (!account) fail("user-not-found");
    const std::int64_t now = nowSeconds();
    if (disabled) {
        Stmt s(db_, "UPDATE auth_accounts SET disabled = 1, tokens_valid_after = ? WHERE uid = ?");
        s.bind(1, now).bind(2, account->uid);
        s.step();
        revokeAllLocked(account->uid, now);
    } else {
        Stmt s(db_, "UPDATE auth_accounts SET disabled = 0 WHERE uid = ?");
        s.bind(1, account->uid);
        s.step();
    }
}

void AuthProvider::setPassword(const std::string& rawEmail, const std::string& password) {
    if (codePoints(password) < 8) fail("weak-password");
    const std::string email = normalizeEmail(rawEmail);
    if (!findByEmail(email)) fail("user-not-found");
    const std::string hash = hashPassword(password);
    std::lock_guard lock(dbMutex_);
    const auto account = findByEmailLocked(email);
    if (!account) fail("user-not-found");
    const std::int64_t now = nowSeconds();
    Stmt s(db_, "UPDATE auth_accounts SET password_hash = ?, tokens_valid_after = ? WHERE uid = ?");
    s.bind(1, hash).bind(2, now).bind(3, account->uid);
    s.step();
    revokeAllLocked(account->uid, now);
    std::lock_guard throttleLock(throttleMutex_);
    failures_.erase(email);
}

std::string AuthProvider::resetPassword(const std::string& email) {
    std::string pw = generatePassword();
    setPassword(email, pw);
    return pw;
}

}  // namespace localcloud
