// The local auth provider: accounts, passwords, ID tokens, refresh tokens, throttling, administration.
#include "localcloud/auth/account_db.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/auth/jwt.h"
#include "platform/clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>
#include <sqlite3.h>

#include <functional>
#include <regex>

using localcloud::AuthProvider;
namespace jwt = localcloud::jwt;

namespace {

// A fixed start on a whole second, so the issue and expiry times in tokens can be compared
// exactly.
const QDateTime kStart = QDateTime::fromString("2025-03-01T12:00:00Z", Qt::ISODate);

class ProviderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installed before the provider is opened, so that the provider sees the test's time from
        // the start. The lambda reads now_ on each call, which is why advance() takes effect
        // without telling the provider.
        clock_ = std::make_unique<corvane::ScopedClock>([this] { return now_; });
        provider_ = open();
    }
    // Opens a further provider on the same store file. Tests use it beside the fixture's provider,
    // as a second server, or in its place, as a restart.
    std::unique_ptr<AuthProvider> open() { return std::make_unique<AuthProvider>(dbPath(), secretPath()); }
    std::string dbPath() const { return dir_.filePath("store.sqlite").toStdString(); }
    std::string secretPath() const { return dir_.filePath("jwt-secret.bin").toStdString(); }
    void advance(qint64 seconds) { now_ = now_.addSecs(seconds); }

    // Turns the outcome of a call into a code that can be compared. Only AuthException is caught;
    // another type of exception escapes and fails the test. Some tests ignore the result and use
    // this just to swallow an expected refusal.
    std::string codeOf(const std::function<void()>& fn) {
        try {
            fn();
        } catch (const cloud::AuthException& e) {
            return e.code();
        }
        return "no error";
    }

    // The signing secret as the store keeps it.
    std::string storedSecret() const {
        // Goes through a connection of its own, so it sees what was written to the store and not
        // what the provider holds in memory. The column is hex text, decoded here to the raw key;
        // at() and value() throw if the row or the value is missing.
        const auto rows = localcloud::openAccountDb(dbPath())->run("SELECT secret FROM auth_secret WHERE id = 1");
        return QByteArray::fromHex(QByteArray::fromStdString(rows.at(0).at(0).value())).toStdString();
    }

    // Forges a token with our own secret (claims of our choosing).
    std::string forge(nlohmann::json claims, const std::string& headerJson = R"({"alg":"HS256","typ":"JWT"})",
                      std::string secret = {}) {
        // An empty argument means "sign with the store's own secret", which gives a token whose
        // signature holds and whose claims alone decide the outcome.
        if (secret.empty()) secret = storedSecret();
        // The header is taken as text and encoded as it stands, so a case can name another
        // algorithm while the signature is still a real HMAC-SHA-256. The signature covers the two
        // encoded parts and the dot between them.
        const std::string input = jwt::base64UrlEncode(headerJson) + "." + jwt::base64UrlEncode(claims.dump());
        unsigned char mac[crypto_auth_hmacsha256_BYTES];
        crypto_auth_hmacsha256_state st;
        // The multi-part calls take a key of any length, whereas libsodium's one-shot function
        // expects exactly 32 bytes.
        crypto_auth_hmacsha256_init(&st, reinterpret_cast<const unsigned char*>(secret.data()), secret.size());
        crypto_auth_hmacsha256_update(&st, reinterpret_cast<const unsigned char*>(input.data()), input.size());
        crypto_auth_hmacsha256_final(&st, mac);
        // The MAC is binary and may contain zero bytes, so its length is passed explicitly.
        return input + "." + jwt::base64UrlEncode(std::string(reinterpret_cast<const char*>(mac), sizeof mac));
    }

    // Declared first and so destroyed last: the provider still has the store open until its own
    // destruction. In the same way now_ outlives the clock that reads it.
    QTemporaryDir dir_;
    QDateTime now_ = kStart;
    std::unique_ptr<corvane::ScopedClock> clock_;
    std::unique_ptr<AuthProvider> provider_;
};

TEST_F(ProviderTest, SignUpThenSignInGivesVerifiableTokensForTheNormalisedEmail) {
    // The spaces and capitals are there to be normalised; the sign-in further down uses the plain
    // form and must reach the same account.
    const auto up = provider_->signUp("  Nuevo@Corvane.TEST ", "secreto123");
    EXPECT_TRUE(std::regex_match(up.uid, std::regex("[A-Za-z0-9]{28}")));
    EXPECT_EQ(up.email, "nuevo@corvane.test");
    EXPECT_EQ(up.expiresIn, 3600);
    EXPECT_FALSE(up.refreshToken.empty());

    const auto in = provider_->signInWithPassword("nuevo@corvane.test", "secreto123");
    EXPECT_EQ(in.uid, up.uid);
    // Each sign-in opens a session with a refresh token of its own, so revoking one by signing out
    // need not name the others.
    EXPECT_NE(in.refreshToken, up.refreshToken);

    const auto claims = provider_->verifyIdToken(in.idToken);
    ASSERT_TRUE(claims);
    EXPECT_EQ(claims->uid, up.uid);
    EXPECT_EQ(claims->email, "nuevo@corvane.test");
    EXPECT_EQ(claims->expiresAt - claims->issuedAt, 3600);

    // The claims carry exactly what the tokens promise.
    const std::string payload =
        in.idToken.substr(in.idToken.find('.') + 1, in.idToken.rfind('.') - in.idToken.find('.') - 1);
    // The payload is the text between the first and the last dot. In "h.p.s" the dots are at 1 and
    // 3, so the cut starts at 2 and takes 3 - 1 - 1 = 1 character.
    const auto c = nlohmann::json::parse(*jwt::base64UrlDecode(payload));
    EXPECT_EQ(c["iss"], "corvane-stand-in");
    EXPECT_EQ(c["aud"], "corvane");
    EXPECT_EQ(c["sub"], up.uid);
    // The clock has not moved since SetUp, so the sign-in happened exactly at kStart.
    EXPECT_EQ(c["iat"], kStart.toSecsSinceEpoch());
    EXPECT_EQ(c["auth_time"], kStart.toSecsSinceEpoch());
    EXPECT_EQ(c["exp"], kStart.toSecsSinceEpoch() + 3600);
}

TEST_F(ProviderTest, StoresOnlyTheArgonHashAndTheRefreshTokenDigest) {
    const auto r = provider_->signUp("cajero@corvane.test", "secreto123");
    // Reads the file with plain SQLite, past the provider, to see what is really kept on disk.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(dbPath().c_str(), &db), SQLITE_OK);
    // Gives the first column of the first row as text, or an empty string if there is no row. The
    // text is copied before the statement is finalised, because SQLite's pointer does not outlive
    // it.
    auto scalar = [db](const char* sql) {
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &st, nullptr);
        std::string out;
        if (sqlite3_step(st) == SQLITE_ROW) out = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        sqlite3_finalize(st);
        return out;
    };
    const std::string hash = scalar("SELECT password_hash FROM auth_accounts");
    // Searching backwards from position 0 can match only at the start, so this is a "starts with"
    // test for the Argon2id format.
    EXPECT_EQ(hash.rfind("$argon2id$", 0), 0u) << hash;
    EXPECT_EQ(hash.find("secreto123"), std::string::npos);
    const std::string digest = scalar("SELECT token_sha256 FROM auth_refresh");
    // A SHA-256 digest is 32 bytes, hence 64 hex digits.
    EXPECT_TRUE(std::regex_match(digest, std::regex("[0-9a-f]{64}")));
    EXPECT_NE(digest, r.refreshToken);
    sqlite3_close(db);
}

TEST_F(ProviderTest, EveryErrorOfTheTableHasItsCodeAndMessage) {
    provider_->signUp("cajero@corvane.test", "secreto123");
    provider_->signUp("baja@corvane.test", "secreto123");
    provider_->setDisabled("baja@corvane.test", true);

    struct Case {
        const char* name;
        std::function<void()> call;
        const char* code;
        // Null where only the code matters; the loop then skips the comparison of the text.
        const char* message;
    };
    const std::vector<Case> cases = {
        {"malformed e-mail at sign-in", [&] { provider_->signInWithPassword("cajero-corvane.test", "x"); },
         "invalid-email", "The email address is badly formatted."},
        {"malformed e-mail at sign-up", [&] { provider_->signUp("a@b", "secreto123"); }, "invalid-email",
         "The email address is badly formatted."},
        {"unknown e-mail", [&] { provider_->signInWithPassword("nadie@corvane.test", "secreto123"); },
         "invalid-credential", "Credenciales inválidas."},
        {"wrong password", [&] { provider_->signInWithPassword("cajero@corvane.test", "otra-cosa"); },
         "invalid-credential", "Credenciales inválidas."},
        {"disabled account", [&] { provider_->signInWithPassword("baja@corvane.test", "secreto123"); }, "user-disabled",
         "Esta cuenta ha sido deshabilitada"},
        {"known e-mail at sign-up", [&] { provider_->signUp(" CAJERO@corvane.test", "secreto123"); },
         "email-already-in-use", "The email address is already in use by another account."},
        {"short password", [&] { provider_->signUp("otro@corvane.test", "1234567"); }, "weak-password",
         "Password should be at least 8 characters."},
        {"google credential",
         [&] {
             provider_->signInWithCredential({"google.com", "id", "access"});
         },
         "operation-not-allowed", nullptr},
        {"unknown refresh token", [&] { provider_->refreshIdToken("no-such-token"); }, "invalid-refresh-token",
         nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const cloud::AuthException& e) {
            EXPECT_EQ(e.code(), c.code);
            if (c.message) {
                EXPECT_EQ(e.message(), c.message);
            }
            // Holds for each code in this table; throttling, which has its own test, answers 429
            // instead.
            EXPECT_EQ(AuthProvider::httpStatus(e.code()), 400);
        }
    }
}

TEST_F(ProviderTest, FiveFailuresOfOneEmailThrottleItForFifteenMinutes) {
    provider_->signUp("cajero@corvane.test", "secreto123");
    // The fifth failure is still reported as a wrong password; the refusal for too many attempts
    // starts with the sixth.
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(codeOf([&] { provider_->signInWithPassword("cajero@corvane.test", "mala"); }), "invalid-credential");

    // Even the right password is refused now, and so is the same e-mail written differently.
    std::string message;
    // The text is kept outside the block, so that if nothing is thrown the comparison after it
    // fails.
    try {
        provider_->signInWithPassword(" Cajero@Corvane.test", "secreto123");
    } catch (const cloud::AuthException& e) {
        EXPECT_EQ(e.code(), "too-many-requests");
        message = e.message();
    }
    EXPECT_EQ(message, "Demasiados intentos; espera 15 minutos.");
    EXPECT_EQ(AuthProvider::httpStatus("too-many-requests"), 429);
    // Another e-mail is not affected.
    EXPECT_EQ(codeOf([&] { provider_->signInWithPassword("otro@corvane.test", "secreto123"); }), "invalid-credential");

    // 840 seconds in, still inside the 900 of the limit. The 61 seconds added further down make
    // 901, just past it. The refused attempt in between does not restart the wait, or the last
    // sign-in would be turned away as well.
    advance(14 * 60);
    EXPECT_EQ(codeOf([&] { provider_->signInWithPassword("cajero@corvane.test", "secreto123"); }), "too-many-requests");
    advance(61);
    EXPECT_NO_THROW(provider_->signInWithPassword("cajero@corvane.test", "secreto123"));
}

TEST_F(ProviderTest, ASuccessfulSignInClearsEarlierFailures) {
    provider_->signUp("cajero@corvane.test", "secreto123");
    // Four failures, one below the limit of five. Had the sign-in that follows not cleared them,
    // the first failure of the second loop would be the fifth and its next attempt would be
    // throttled; instead, all four must read as wrong passwords and the last sign-in must pass.
    for (int i = 0; i < 4; ++i) codeOf([&] { provider_->signInWithPassword("cajero@corvane.test", "mala"); });
    provider_->signInWithPassword("cajero@corvane.test", "secreto123");
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(codeOf([&] { provider_->signInWithPassword("cajero@corvane.test", "mala"); }), "invalid-credential");
    EXPECT_NO_THROW(provider_->signInWithPassword("cajero@corvane.test", "secreto123"));
}

TEST_F(ProviderTest, TokenVerificationRefusesEveryBadToken) {
    const auto r = provider_->signUp("cajero@corvane.test", "secreto123");
    const std::int64_t now = kStart.toSecsSinceEpoch();
    // Starts from claims that verify and lets the caller change what it needs, so a refusal can
    // come only from that change.
    auto claims = [&](std::function<void(nlohmann::json&)> change) {
        nlohmann::json c = {{"iss", "corvane-stand-in"}, {"aud", "corvane"}, {"sub", r.uid},
                            {"email", r.email},          {"iat", now},       {"auth_time", now},
                            {"exp", now + 3600}};
        change(c);
        return c;
    };
    // The control: if an unchanged forged token did not pass, the refusals below could stem from
    // forge() itself and would show nothing.
    const std::string good = forge(claims([](auto&) {}));
    ASSERT_TRUE(provider_->verifyIdToken(good)) << "the forged control token must pass";

    // Ends in a dot with nothing after it: three parts, of which the signature is empty.
    const std::string noneToken = jwt::base64UrlEncode(R"({"alg":"none","typ":"JWT"})") + "." +
                                  jwt::base64UrlEncode(claims([](auto&) {}).dump()) + ".";
    std::string tampered = good;
    {
        // Keeps the header with its dot and, from the last dot on, the old signature, and puts new
        // claims between them. The signature then no longer matches the text it is supposed to
        // cover.
        const auto p1 = tampered.find('.'), p2 = tampered.rfind('.');
        auto c = claims([](auto&) {});
        c["sub"] = "someone-else";
        tampered = tampered.substr(0, p1 + 1) + jwt::base64UrlEncode(c.dump()) + tampered.substr(p2);
    }
    // The first character of the signature carries six bits of it; the last one carries only four (its two
    // low bits are padding a decoder ignores), so changing it can leave the signature as it was.
    std::string badSignature = good;
    {
        char& first = badSignature[good.rfind('.') + 1];
        // Picks a letter that differs from the one in place, whichever that is.
        first = first == 'A' ? 'B' : 'A';
    }
    // Made by the provider's own signing function with a key of the right length, so only the
    // key's value is wrong.
    const std::string otherSecret = jwt::signHs256(claims([](auto&) {}), std::string(32, 'k'));

    struct Case {
        const char* name;
        std::string token;
        const char* why;
    };
    // The reasons also fix the order of the checks. The "none" token has no valid signature
    // either, yet it must be refused for its algorithm, so the header is judged first. The claims
    // are judged after the signature: a tampered "sub" reads as "signature", and as "no-account"
    // only when it is properly signed.
    const std::vector<Case> cases = {
        {"alg none", noneToken, "algorithm"},
        {"wrong alg", forge(claims([](auto&) {}), R"({"alg":"HS512","typ":"JWT"})"), "algorithm"},
        {"alg in other case", forge(claims([](auto&) {}), R"({"alg":"hs256"})"), "algorithm"},
        {"bad signature", badSignature, "signature"},
        {"tampered claims", tampered, "signature"},
        {"other secret", otherSecret, "signature"},
        {"two parts", good.substr(0, good.rfind('.')), "malformed"},
        {"garbage", "not-a-token", "malformed"},
        {"expired", forge(claims([&](auto& c) {
             // Moved back together with the expiry, so this is an ordinary one-hour token seen in
             // the very second it ends. It must count as expired, which makes "exp" the first
             // second at which a token is no longer valid.
             c["iat"] = now - 3600;
             c["exp"] = now;
         })),
         "expired"},
        {"issued in the future", forge(claims([&](auto& c) { c["iat"] = now + 61; })), "issued-in-future"},
        {"wrong issuer", forge(claims([](auto& c) { c["iss"] = "someone"; })), "issuer"},
        {"wrong audience", forge(claims([](auto& c) { c["aud"] = "other-project"; })), "audience"},
        {"times as text", forge(claims([&](auto& c) { c["exp"] = std::to_string(now + 3600); })), "times"},
        {"unknown account", forge(claims([](auto& c) { c["sub"] = "nobody"; })), "no-account"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::string why;
        EXPECT_FALSE(provider_->verifyIdToken(c.token, &why));
        EXPECT_EQ(why, c.why);
    }
    // Within a minute of clock skew is tolerated.
    EXPECT_TRUE(provider_->verifyIdToken(forge(claims([&](auto& c) { c["iat"] = now + 60; }))));
}

TEST_F(ProviderTest, DisablingOrChangingThePasswordRevokesTokensAndSessions) {
    const auto a = provider_->signUp("a@corvane.test", "secreto123");
    const auto b = provider_->signUp("b@corvane.test", "secreto123");
    // Puts the revocations in a later second than the tokens; revocation within the same second
    // has a test of its own.
    advance(1);

    provider_->setDisabled("a@corvane.test", true);
    std::string why;
    EXPECT_FALSE(provider_->verifyIdToken(a.idToken, &why));
    EXPECT_EQ(why, "disabled");
    EXPECT_EQ(codeOf([&] { provider_->refreshIdToken(a.refreshToken); }), "invalid-refresh-token");
    // Enabling the account again lifts only the ban on signing in. The old ID token is still
    // refused, now as "revoked" instead of "disabled", and the old refresh token stays dead too.
    provider_->setDisabled("a@corvane.test", false);
    EXPECT_FALSE(provider_->verifyIdToken(a.idToken, &why)) << "tokens issued before the disable stay revoked";
    EXPECT_EQ(why, "revoked");
    EXPECT_EQ(codeOf([&] { provider_->refreshIdToken(a.refreshToken); }), "invalid-refresh-token");

    // Gives back the new password, which the sign-in further down needs: the old one stops working
    // at once, along with the tokens issued under it.
    const std::string newPassword = provider_->resetPassword("B@corvane.test");
    EXPECT_TRUE(std::regex_match(newPassword, std::regex("[A-Za-z0-9]{16}")));
    EXPECT_FALSE(provider_->verifyIdToken(b.idToken, &why));
    EXPECT_EQ(why, "revoked");
    EXPECT_EQ(codeOf([&] { provider_->refreshIdToken(b.refreshToken); }), "invalid-refresh-token");
    EXPECT_EQ(codeOf([&] { provider_->signInWithPassword("b@corvane.test", "secreto123"); }), "invalid-credential");
    const auto again = provider_->signInWithPassword("b@corvane.test", newPassword);
    EXPECT_TRUE(provider_->verifyIdToken(again.idToken));
}

TEST_F(ProviderTest, RefreshKeepsTheRefreshTokenAndSignOutRevokesIt) {
    const auto r = provider_->signUp("cajero@corvane.test", "secreto123");
    // The first token runs until second 3600 and the one refreshed here, at 3000, until 6600. The
    // 700 seconds added later lead to 3700, between the two.
    advance(3000);
    const auto refreshed = provider_->refreshIdToken(r.refreshToken);
    // Refreshing does not rotate the refresh token: the client keeps the one it has until it is
    // revoked.
    EXPECT_EQ(refreshed.refreshToken, r.refreshToken);
    EXPECT_EQ(refreshed.uid, r.uid);
    EXPECT_NE(refreshed.idToken, r.idToken);
    advance(700);  // the first token has expired, the refreshed one has not
    EXPECT_FALSE(provider_->verifyIdToken(r.idToken));
    EXPECT_TRUE(provider_->verifyIdToken(refreshed.idToken));

    provider_->signOut(r.refreshToken);
    EXPECT_EQ(codeOf([&] { provider_->refreshIdToken(r.refreshToken); }), "invalid-refresh-token");
}

TEST_F(ProviderTest, TheSecretLivesInThePrivateStoreFileAndOutlivesReopeningButReplacingItInvalidatesTokens) {
    const auto r = provider_->signUp("cajero@corvane.test", "secreto123");
    // The store file holds the hashes and the secret: its owner's only, and no secret file beside it.
    const QFile store(QString::fromStdString(dbPath()));
    // Masks out the owner's bits and expects none of the others to be set.
    EXPECT_EQ(store.permissions() &
                  (QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(QFile::exists(QString::fromStdString(secretPath())));
    EXPECT_EQ(storedSecret().size(), 32u);

    // Another provider on the same store (another server) takes the first one's tokens.
    const auto other = open();
    EXPECT_TRUE(other->verifyIdToken(r.idToken));
    // Closes the first provider before opening the next, so the secret can only have come from the
    // store.
    provider_.reset();
    provider_ = open();
    EXPECT_TRUE(provider_->verifyIdToken(r.idToken));

    std::string fresh(32, 'k');
    // Written as hex, the form in which the column is read. The token was signed with the previous
    // secret, so the provider opened next must find that its signature no longer matches.
    localcloud::openAccountDb(dbPath())->run("UPDATE auth_secret SET secret = $1 WHERE id = 1",
                                             {QByteArray::fromStdString(fresh).toHex().toStdString()});
    provider_ = open();
    EXPECT_FALSE(provider_->verifyIdToken(r.idToken));
}

TEST_F(ProviderTest, AStoreWithoutASecretTakesTheFileAnOlderInstallationKept) {
    const std::string old(32, 'v');
    QFile legacy(QString::fromStdString(secretPath()));
    ASSERT_TRUE(legacy.open(QIODevice::WriteOnly));
    // The file holds the 32 raw bytes, unlike the store, which keeps the secret as hex text.
    legacy.write(old.data(), 32);
    legacy.close();
    // SetUp has already opened a provider on the fixture's store, before this file existed, so
    // taking over the file is tried on a store of its own.
    const std::string freshStore = dir_.filePath("new-store.sqlite").toStdString();
    AuthProvider provider(freshStore, secretPath());
    const auto r = provider.signUp("cajero@corvane.test", "secreto123");
    const auto rows = localcloud::openAccountDb(freshStore)->run("SELECT secret FROM auth_secret WHERE id = 1");
    EXPECT_EQ(QByteArray::fromHex(QByteArray::fromStdString(rows.at(0).at(0).value())).toStdString(), old);
    // The provider both signs and verifies with the key it took over.
    EXPECT_TRUE(provider.verifyIdToken(r.idToken));
}

TEST_F(ProviderTest, ATokenIssuedInTheSecondOfARevocationIsRefusedAndTheNextSignInIsNot) {
    // The clock stands still: every step below happens within one second.
    const auto first = provider_->signUp("cajero@corvane.test", "secreto123");
    // Changing the password revokes what was issued before, here in the same second as the
    // sign-up. Comparing plain clock seconds could not tell the first token from the one issued
    // next, yet the first must be refused and the second accepted.
    provider_->setPassword("cajero@corvane.test", "secreto456");
    std::string why;
    EXPECT_FALSE(provider_->verifyIdToken(first.idToken, &why));
    EXPECT_EQ(why, "revoked");
    const auto second = provider_->signInWithPassword("cajero@corvane.test", "secreto456");
    EXPECT_TRUE(provider_->verifyIdToken(second.idToken));
    // A second revocation in the same second still revokes what the first one let through.
    provider_->setDisabled("cajero@corvane.test", true);
    // Enabled again at once, so that the refusal reads "revoked", from the token's issue, and not
    // "disabled", from the account's present state.
    provider_->setDisabled("cajero@corvane.test", false);
    EXPECT_FALSE(provider_->verifyIdToken(second.idToken, &why));
    EXPECT_EQ(why, "revoked");
    EXPECT_TRUE(provider_->verifyIdToken(provider_->signInWithPassword("cajero@corvane.test", "secreto456").idToken));
}

TEST_F(ProviderTest, AdministrationCreatesAccountsWithGeneratedPasswords) {
    std::string generated;
    // An empty password asks for a generated one, which comes back through the last argument. The
    // sign-in with it shows that this is the password really stored.
    const auto account = provider_->createAccount("Supervisor@corvane.test", "", &generated);
    EXPECT_EQ(account.email, "supervisor@corvane.test");
    EXPECT_FALSE(account.disabled);
    EXPECT_TRUE(std::regex_match(generated, std::regex("[A-Za-z0-9]{16}")));
    EXPECT_EQ(provider_->signInWithPassword("supervisor@corvane.test", generated).uid, account.uid);
    EXPECT_EQ(provider_->findByUid(account.uid)->email, "supervisor@corvane.test");
    // Administration names an unknown account openly, whereas a sign-in with one answers only
    // "invalid-credential".
    EXPECT_EQ(codeOf([&] { provider_->resetPassword("nadie@corvane.test"); }), "user-not-found");
    EXPECT_NE(AuthProvider::generatePassword(), AuthProvider::generatePassword());
}

}  // namespace
