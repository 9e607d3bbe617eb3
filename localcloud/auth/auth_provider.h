#pragma once
// The local cloud's e-mail and password authentication provider.
//
// Accounts live in tables of the store itself (the SQLite store file or the PostgreSQL database), reached
// through a connection of the provider's own and never through the document store (account_db.h):
// auth_accounts(uid, email, password_hash, disabled, created_at, tokens_valid_after), auth_refresh(
// token_sha256, uid, created_at, revoked_at) and auth_secret(id, secret). Every server of one store thus
// accepts the same accounts and tokens. Passwords are kept only as Argon2id hashes (libsodium), refresh
// tokens only as SHA-256 digests, ID tokens are HS256 JWTs signed with a 32-byte secret drawn at the
// store's first use. Nothing secret is ever logged.
//
// Every method is synchronous and thread-safe (hashing is slow on purpose: call sign-ins off the UI thread,
// as LocalAuthBackend does). Failures are cloud::AuthException with the codes of cloud/auth.h;
// AuthProvider::httpStatus gives the status the same failure would carry over HTTP (400, 429).
//
//   localcloud::AuthProvider auth(storeFile);          // or "postgresql://..."
//   cloud::TokenReply r = auth.signInWithPassword("cajero@corvane.test", password);
//   if (auto caller = auth.verifyIdToken(r.idToken)) { caller->uid ... }

#include "cloud/auth_backend.h"
#include "localcloud/auth/account_db.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace localcloud {

// The verified claims of an ID token.
struct IdTokenClaims {
    std::string uid;
    std::string email;
    std::int64_t issuedAt = 0;  // seconds since the epoch
    std::int64_t expiresAt = 0;
};

struct AccountInfo {
    std::string uid;
    std::string email;
    bool disabled = false;
    std::int64_t createdAt = 0;         // seconds since the epoch
    std::int64_t tokensValidAfter = 0;  // seconds since the epoch
};

struct AuthProviderOptions {
    std::string issuer = "corvane-stand-in";
    std::string audience = "corvane";  // the project id
    std::int64_t idTokenLifetimeSeconds = 3600;
    int maxFailedSignIns = 5;  // per e-mail within the window, then "too-many-requests"
    std::chrono::seconds failureWindow{15 * 60};
};

class AuthProvider {
public:
    // Opens (and lays out) the tables of the store at storeAddress, with its signing secret; a store without
    // one takes the 32 bytes of legacySecretFile when that file exists (where installations kept it before),
    // else 32 random bytes. Throws cloud::AuthException("unknown") when the store cannot be opened.
    explicit AuthProvider(const std::string& storeAddress, const std::string& legacySecretFile = {},
                          AuthProviderOptions options = {});
    ~AuthProvider();
    AuthProvider(const AuthProvider&) = delete;
    AuthProvider& operator=(const AuthProvider&) = delete;

    cloud::TokenReply signUp(const std::string& email, const std::string& password);
    cloud::TokenReply signInWithPassword(const std::string& email, const std::string& password);
    // Always "operation-not-allowed": the local provider offers no Google sign-in.
    cloud::TokenReply signInWithCredential(const cloud::OAuthCredential& credential);
    cloud::TokenReply refreshIdToken(const std::string& refreshToken);
    void signOut(const std::string& refreshToken);

    // The caller of a request: the claims when the token is well-formed, signed by us with HS256, issued
    // for this project, current, and its account exists, is enabled and has not revoked it since.
    std::optional<IdTokenClaims> verifyIdToken(const std::string& token, std::string* why = nullptr) const;

    // Administration (the corvane-cloud command and the seed).
    // Creates an account; an empty password draws a generated one, returned in `generatedPassword`.
    AccountInfo createAccount(const std::string& email, const std::string& password,
                              std::string* generatedPassword = nullptr);
    void setDisabled(const std::string& email, bool disabled);
    // Sets a new generated password (16 characters [A-Za-z0-9]) and returns it; ends every session.
    std::string resetPassword(const std::string& email);
    void setPassword(const std::string& email, const std::string& password);
    std::optional<AccountInfo> findByEmail(const std::string& email) const;
    std::optional<AccountInfo> findByUid(const std::string& uid) const;

    // The status a failure with this code carries over HTTP.
    static int httpStatus(const std::string& code);
    // 16 characters [A-Za-z0-9] from the OS random source.
    static std::string generatePassword(std::size_t length = 16);
    // Trimmed and lower-cased.
    static std::string normalizeEmail(const std::string& email);

    const AuthProviderOptions& options() const { return options_; }

private:
    cloud::TokenReply issueTokens(const AccountInfo& account, bool newRefreshToken,
                                  const std::string& refreshToken = {});
    std::string makeIdToken(const AccountInfo& account) const;
    void checkThrottle(const std::string& email);
    void recordFailure(const std::string& email);
    const std::string& dummyHash();
    std::string hashPassword(const std::string& password) const;
    void revokeAllLocked(const std::string& uid, std::int64_t now);
    std::optional<AccountInfo> findByEmailLocked(const std::string& email) const;
    std::optional<AccountInfo> findByUidLocked(const std::string& uid) const;

    AuthProviderOptions options_;
    std::unique_ptr<AccountDb> db_;
    std::string secret_;
    mutable std::mutex dbMutex_;
    std::mutex throttleMutex_;
    std::map<std::string, std::vector<std::int64_t>> failures_;  // e-mail -> failure times (ms)
    std::once_flag dummyOnce_;
    std::string dummyHash_;
};

}  // namespace localcloud
