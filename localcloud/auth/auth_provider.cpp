/*
 * Turns an e-mail and password into a session: a refresh token whose digest is a row in the store,
 * and a signed ID token that is not stored. Sign-up and sign-in both end in issueTokens, while a
 * refresh looks the digest up and signs a new ID token beside the same refresh token.
 * verifyIdToken reads the account again after the signature check, so disabling it or changing its
 * password also cuts off ID tokens already handed out. dbMutex_ guards the one connection and
 * throttleMutex_ the in-memory failure times; the methods ending in Locked need dbMutex_ held by
 * their caller.
 */
#include "localcloud/auth/auth_provider.h"

#include "localcloud/auth/jwt.h"
#include "platform/clock.h"

#include <QFile>

#include <sodium.h>

#include <algorithm>
#include <cctype>
#include <stdexcept>

namespace localcloud {
namespace {

using cloud::AuthException;

// 62 characters (26 + 26 + 10). randomText draws its index below 62, so the two must change
// together.
constexpr const char* kAlphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";

// A code without an entry in the table is still thrown as it stands, with the generic message.
// Because this never returns, callers can use it as the last statement of a function that owes a
// value.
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
    // generatePassword is static and may run before a provider exists, so libsodium is initialised
    // here too; a repeated call returns 1, which is not a failure.
    if (sodium_init() < 0) fail("unknown");
    std::string out(length, 'A');
    // randombytes_uniform avoids the bias of a remainder: 256 % 62 is 8, so a random byte modulo
    // 62 would favour the first eight letters.
    for (auto& c : out) c = kAlphabet[randombytes_uniform(62)];
    return out;
}

// Gives 64 lower-case hex digits, the lookup key of auth_refresh. It has to be deterministic,
// without a salt, or a presented token could not be found by its digest.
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
    // normalizeEmail trims the ends only, so whitespace inside the address is caught here. The
    // unsigned char parameter matters: std::isspace is undefined for negative values.
    return std::none_of(e.begin(), e.end(), [](unsigned char c) { return std::isspace(c) || c < 0x20; });
}

// Counts UTF-8 characters by skipping continuation bytes (10xxxxxx): "contraseña" is 11 bytes but
// counts as 10. The password minimum is thus in characters, not bytes.
std::size_t codePoints(const std::string& s) {
    return static_cast<std::size_t>(
        std::count_if(s.begin(), s.end(), [](unsigned char c) { return (c & 0xC0) != 0x80; }));
}

std::int64_t nowSeconds() { return corvane::Clock::nowMillis() / 1000; }

// Tokens carry whole seconds: every token issued up to and including this second (or up to an earlier
// revocation's mark, when that lies ahead) is revoked, and new ones are issued as of the next second
// (AuthProvider::makeIdToken).
std::int64_t revocationMark(std::int64_t now, std::int64_t previous) { return std::max(now, previous) + 1; }

std::int64_t integer(const std::optional<std::string>& v) { return v ? std::stoll(*v) : 0; }
std::string text(const std::optional<std::string>& v) { return v.value_or(std::string()); }

// Reads by position: a SELECT that feeds this must begin with uid, email, disabled, created_at,
// tokens_valid_after. signInWithPassword adds password_hash after them, at index 5.
AccountInfo readAccount(const AccountDb::Row& r) {
    AccountInfo a;
    a.uid = text(r[0]);
    a.email = text(r[1]);
    a.disabled = integer(r[2]) != 0;
    a.createdAt = integer(r[3]);
    a.tokensValidAfter = integer(r[4]);
    return a;
}

std::string toHex(const std::string& bytes) {
    // sodium_bin2hex also writes a terminating zero, so 32 bytes need 65 characters of room; the
    // last one is dropped again to leave 64.
    std::string out(bytes.size() * 2 + 1, '\0');
    sodium_bin2hex(out.data(), out.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
    out.pop_back();
    return out;
}

// The signing secret kept in the store: drawn once from the OS random source by whichever server or
// terminal opens the store first (or taken from the secret file an older installation kept beside it).
std::string loadOrCreateSecret(AccountDb& db, const std::string& legacyFile) {
    // The random candidate stands unless the old file opens and holds exactly 32 bytes; a missing
    // file or one of another length changes nothing.
    std::string candidate(32, '\0');
    randombytes_buf(candidate.data(), candidate.size());
    if (!legacyFile.empty()) {
        QFile old(QString::fromStdString(legacyFile));
        if (old.open(QIODevice::ReadOnly)) {
            const QByteArray bytes = old.readAll();
            if (bytes.size() == 32) candidate = bytes.toStdString();
        }
    }
    // Insert first, then read back: when two processes open a new store together, one insert wins
    // and both go on with the stored secret. Using the candidate directly would leave them
    // rejecting each other's tokens.
    db.run("INSERT INTO auth_secret(id, secret) VALUES(1, $1) ON CONFLICT (id) DO NOTHING", {toHex(candidate)});
    sodium_memzero(candidate.data(), candidate.size());
    const auto rows = db.run("SELECT secret FROM auth_secret WHERE id = 1");
    if (rows.empty() || !rows[0][0] || rows[0][0]->size() != 64) fail("unknown");
    std::string secret(32, '\0');
    std::size_t length = 0;
    // Without an end pointer, sodium_hex2bin fails on a character that is not hex instead of
    // stopping there, so a damaged row cannot yield a shortened key.
    if (sodium_hex2bin(reinterpret_cast<unsigned char*>(secret.data()), secret.size(), rows[0][0]->data(),
                       rows[0][0]->size(), nullptr, &length, nullptr) != 0 ||
        length != 32)
        fail("unknown");
    return secret;
}

}  // namespace

AuthProvider::AuthProvider(const std::string& storeAddress, const std::string& legacySecretFile,
                           AuthProviderOptions options)
    : options_(std::move(options)) {
    // Must come before loadOrCreateSecret, which draws random bytes and uses other libsodium calls
    // without initialising the library itself.
    if (sodium_init() < 0) fail("unknown");
    try {
        db_ = openAccountDb(storeAddress);
    } catch (const cloud::Exception&) {
        fail("unknown");
    }
    secret_ = loadOrCreateSecret(*db_, legacySecretFile);
}

// Overwrites the signing key before the string gives its memory back.
AuthProvider::~AuthProvider() { sodium_memzero(secret_.data(), secret_.size()); }

std::string AuthProvider::normalizeEmail(const std::string& email) {
    std::size_t b = 0, e = email.size();
    while (b < e && std::isspace(static_cast<unsigned char>(email[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(email[e - 1]))) --e;
    std::string out = email.substr(b, e - b);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

std::string AuthProvider::generatePassword(std::size_t length) { return randomText(length); }

// Codes not named here, unrecognised ones included, give 400; a wrong password is therefore 400
// and not 401.
int AuthProvider::httpStatus(const std::string& code) {
    if (code == "too-many-requests") return 429;
    if (code == "unknown") return 500;
    return 400;
}

// The returned text carries its own salt and cost settings, so verification needs nothing else and
// hashing one password twice gives different texts. It is slow, so callers run it without holding
// dbMutex_.
std::string AuthProvider::hashPassword(const std::string& password) const {
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str(out, password.data(), password.size(), crypto_pwhash_OPSLIMIT_INTERACTIVE,
                          crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        fail("unknown");
    return out;
}

// Hashed on first need and then shared; call_once makes concurrent callers wait for it, and if
// hashing throws, the next call tries again. The random password behind it is dropped at once.
const std::string& AuthProvider::dummyHash() {
    std::call_once(dummyOnce_, [this] { dummyHash_ = hashPassword(randomText(24)); });
    return dummyHash_;
}

// The e-mail must already be normalised, since the query compares it as given.
std::optional<AccountInfo> AuthProvider::findByEmailLocked(const std::string& email) const {
    const auto rows = db_->run(
        "SELECT uid, email, disabled, created_at, tokens_valid_after FROM auth_accounts WHERE email = $1", {email});
    if (rows.empty()) return std::nullopt;
    return readAccount(rows[0]);
}

std::optional<AccountInfo> AuthProvider::findByUidLocked(const std::string& uid) const {
    const auto rows = db_->run(
        "SELECT uid, email, disabled, created_at, tokens_valid_after FROM auth_accounts WHERE uid = $1", {uid});
    if (rows.empty()) return std::nullopt;
    return readAccount(rows[0]);
}

// Takes dbMutex_ itself, and the mutex is not recursive: code that already holds it must use
// findByEmailLocked.
std::optional<AccountInfo> AuthProvider::findByEmail(const std::string& email) const {
    std::lock_guard lock(dbMutex_);
    return findByEmailLocked(normalizeEmail(email));
}

std::optional<AccountInfo> AuthProvider::findByUid(const std::string& uid) const {
    std::lock_guard lock(dbMutex_);
    return findByUidLocked(uid);
}

std::string AuthProvider::makeIdToken(const AccountInfo& account) const {
    // Never before the account's last revocation: a token issued in the second of a password change is
    // one of the new ones.
    const std::int64_t iat = std::max(nowSeconds(), account.tokensValidAfter);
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

// Locks dbMutex_ when it stores a new refresh token, so callers must have released it. With
// newRefreshToken false nothing is written, and the caller's token goes back unchanged.
cloud::TokenReply AuthProvider::issueTokens(const AccountInfo& account, bool newRefreshToken,
                                            const std::string& refreshToken) {
    cloud::TokenReply r;
    r.uid = account.uid;
    r.email = account.email;
    r.expiresIn = options_.idTokenLifetimeSeconds;
    r.idToken = makeIdToken(account);
    if (newRefreshToken) {
        // 32 random bytes become 43 base64url characters. The plain token leaves only in the
        // reply; the table gets its digest.
        std::string raw(32, '\0');
        randombytes_buf(raw.data(), raw.size());
        r.refreshToken = jwt::base64UrlEncode(raw);
        std::lock_guard lock(dbMutex_);
        db_->run("INSERT INTO auth_refresh(token_sha256, uid, created_at, revoked_at) VALUES($1, $2, $3, NULL)",
                 {sha256Hex(r.refreshToken), account.uid, std::to_string(nowSeconds())});
    } else {
        r.refreshToken = refreshToken;
    }
    return r;
}

void AuthProvider::checkThrottle(const std::string& email) {
    std::lock_guard lock(throttleMutex_);
    auto it = failures_.find(email);
    if (it == failures_.end()) return;
    // With the default window of 900000 ms and a clock at 1000000, the cutoff is 100000: a failure
    // at 100000 is dropped, one at 100001 still counts.
    const std::int64_t cutoff = corvane::Clock::nowMillis() -
                                std::chrono::duration_cast<std::chrono::milliseconds>(options_.failureWindow).count();
    auto& times = it->second;
    times.erase(std::remove_if(times.begin(), times.end(), [cutoff](std::int64_t t) { return t <= cutoff; }),
                times.end());
    if (times.empty()) {
        failures_.erase(it);
        return;
    }
    // With the default limit of 5, a sixth attempt is refused even with the right password. The
    // refusal is not recorded as a failure, so retrying does not lengthen the wait.
    if (static_cast<int>(times.size()) >= options_.maxFailedSignIns) fail("too-many-requests");
}

// Runs for unknown e-mails too, so being throttled does not tell whether an account exists.
void AuthProvider::recordFailure(const std::string& email) {
    std::lock_guard lock(throttleMutex_);
    failures_[email].push_back(corvane::Clock::nowMillis());
}

cloud::TokenReply AuthProvider::signUp(const std::string& rawEmail, const std::string& password) {
    const std::string email = normalizeEmail(rawEmail);
    if (!looksLikeEmail(email)) fail("invalid-email");
    if (codePoints(password) < 8) fail("weak-password");
    // Spares the slow hash in the usual duplicate case. It is not decisive, as the lock is
    // released before the insert; the table's constraint settles a race below.
    if (findByEmail(email)) fail("email-already-in-use");
    const std::string hash = hashPassword(password);
    AccountInfo a;
    a.uid = randomText(28);
    a.email = email;
    a.createdAt = nowSeconds();
    {
        std::lock_guard lock(dbMutex_);
        try {
            db_->run(
                "INSERT INTO auth_accounts(uid, email, password_hash, disabled, created_at, tokens_valid_after) "
                "VALUES($1, $2, $3, 0, $4, 0)",
                {a.uid, a.email, hash, std::to_string(a.createdAt)});
        } catch (const AccountConflict&) {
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
        // Only the query runs under the lock; the slow verification comes after it, so other calls
        // can use the connection meanwhile.
        std::lock_guard lock(dbMutex_);
        const auto rows = db_->run(
            "SELECT uid, email, disabled, created_at, tokens_valid_after, password_hash "
            "FROM auth_accounts WHERE email = $1",
            {email});
        if (!rows.empty()) {
            account = readAccount(rows[0]);
            hash = text(rows[0][5]);
        }
    }
    // An unknown e-mail costs the same as a known one.
    const std::string& checkAgainst = account ? hash : dummyHash();
    const bool matches = crypto_pwhash_str_verify(checkAgainst.c_str(), password.data(), password.size()) == 0;
    // The account test keeps a match against the dummy hash from ever signing in. Both cases give
    // the same code, so the reply does not say which part was wrong.
    if (!account || !matches) {
        recordFailure(email);
        fail("invalid-credential");
    }
    // Tested after the password, so only someone who knows it learns that the account is disabled.
    // Earlier failures stay counted in this case.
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
        // A row is usable until signOut, setDisabled or setPassword fills revoked_at. Unknown and
        // revoked tokens look the same to the caller.
        const auto rows = db_->run("SELECT uid FROM auth_refresh WHERE token_sha256 = $1 AND revoked_at IS NULL",
                                   {sha256Hex(refreshToken)});
        if (rows.empty()) fail("invalid-refresh-token");
        account = findByUidLocked(text(rows[0][0]));
    }
    if (!account || account->disabled) fail("invalid-refresh-token");
    return issueTokens(*account, false, refreshToken);
}

// An unknown or already revoked token matches no row and is no error. tokensValidAfter does not
// move, so ID tokens already issued run on to their expiry.
void AuthProvider::signOut(const std::string& refreshToken) {
    std::lock_guard lock(dbMutex_);
    db_->run("UPDATE auth_refresh SET revoked_at = $1 WHERE token_sha256 = $2 AND revoked_at IS NULL",
             {std::to_string(nowSeconds()), sha256Hex(refreshToken)});
}

std::optional<IdTokenClaims> AuthProvider::verifyIdToken(const std::string& token, std::string* why) const {
    auto reject = [why](const char* reason) -> std::optional<IdTokenClaims> {
        if (why) *why = reason;
        return std::nullopt;
    };
    // The signature comes first, so no claim is read from a token that was not signed with this
    // secret; the database is asked last, once the cheap checks have passed.
    const auto claims = jwt::verifyHs256(token, secret_, why);
    if (!claims) return std::nullopt;
    const auto& c = *claims;
    auto text = [&c](const char* k) {
        return c.contains(k) && c[k].is_string() ? c[k].get<std::string>() : std::string();
    };
    // Accepts JSON integers only: 1.5 or "1700" counts as absent and ends in the reason "times".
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
    // The 60 seconds leave room for clocks that differ between servers, and for iat values that
    // makeIdToken moves ahead to a revocation mark.
    if (*iat > now + 60) return reject("issued-in-future");
    const auto account = findByUid(uid);
    if (!account) return reject("no-account");
    if (account->disabled) return reject("disabled");
    // Say a password changes at second 1000: the mark becomes 1001, a token with iat 1000 is
    // refused, and one issued in that same second gets iat 1001 and passes.
    if (*iat < account->tokensValidAfter) return reject("revoked");
    return IdTokenClaims{uid, text("email"), *iat, *exp};
}

// Rows revoked earlier keep their first time.
void AuthProvider::revokeAllLocked(const std::string& uid, std::int64_t now) {
    db_->run("UPDATE auth_refresh SET revoked_at = $1 WHERE uid = $2 AND revoked_at IS NULL",
             {std::to_string(now), uid});
}

AccountInfo AuthProvider::createAccount(const std::string& rawEmail, const std::string& password,
                                        std::string* generatedPassword) {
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
    // Read back from the store because the token reply has no creation time.
    return *findByUid(r.uid);
}

void AuthProvider::setDisabled(const std::string& rawEmail, bool disabled) {
    const std::string email = normalizeEmail(rawEmail);
    std::lock_guard lock(dbMutex_);
    const auto account = findByEmailLocked(email);
    if (!account) fail("user-not-found");
    const std::int64_t now = nowSeconds();
    // Enabling restores neither the mark nor the refresh tokens, so the user has to sign in again.
    // Disabling twice within second 1000 moves the mark to 1001, then 1002.
    if (disabled) {
        db_->run("UPDATE auth_accounts SET disabled = 1, tokens_valid_after = $1 WHERE uid = $2",
                 {std::to_string(revocationMark(now, account->tokensValidAfter)), account->uid});
        revokeAllLocked(account->uid, now);
    } else {
        db_->run("UPDATE auth_accounts SET disabled = 0 WHERE uid = $1", {account->uid});
    }
}

void AuthProvider::setPassword(const std::string& rawEmail, const std::string& password) {
    if (codePoints(password) < 8) fail("weak-password");
    const std::string email = normalizeEmail(rawEmail);
    if (!findByEmail(email)) fail("user-not-found");
    const std::string hash = hashPassword(password);
    std::lock_guard lock(dbMutex_);
    // Looked up again because the lock was free during hashing: the account may have gone, or its
    // mark may have moved, and the new mark must build on the current one.
    const auto account = findByEmailLocked(email);
    if (!account) fail("user-not-found");
    const std::int64_t now = nowSeconds();
    // Hash and mark change in one statement, so the new password is never stored while old ID
    // tokens still pass.
    db_->run("UPDATE auth_accounts SET password_hash = $1, tokens_valid_after = $2 WHERE uid = $3",
             {hash, std::to_string(revocationMark(now, account->tokensValidAfter)), account->uid});
    revokeAllLocked(account->uid, now);
    // The one place that holds both mutexes, dbMutex_ first; taking them in the opposite order
    // elsewhere could deadlock. Clearing the failures lets the new password work at once.
    std::lock_guard throttleLock(throttleMutex_);
    failures_.erase(email);
}

// The returned text is the only readable copy, since the store keeps just the hash.
std::string AuthProvider::resetPassword(const std::string& email) {
    std::string pw = generatePassword();
    setPassword(email, pw);
    return pw;
}

}  // namespace localcloud
