// The terminal's auth client over the local provider: sign-in, cached and refreshed ID tokens, the session
// kept across restarts, sign-out, and a refresh token the provider no longer takes.
#include "cloud/auth.h"
#include "localcloud/auth/local_auth_backend.h"
#include "platform/clock.h"
#include "support/event_loop.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using testsupport::await;

namespace {

class AuthClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The clock reads now_ on each call, so a test moves time for provider and client alike by
        // assigning to now_. It is installed before the account is created, so that nothing is
        // stamped with the real time.
        clock_ = std::make_unique<corvane::ScopedClock>([this] { return now_; });
        provider_ = std::make_shared<localcloud::AuthProvider>(dir_.filePath("store.sqlite").toStdString(),
                                                               dir_.filePath("secret.bin").toStdString());
        provider_->createAccount("cajero@corvane.test", "secreto123");
        auth_ = makeAuth();
    }
    // Each call builds a new client over the same provider and session file, which is how the
    // tests stand in for a restart of the terminal.
    std::unique_ptr<cloud::Auth> makeAuth() {
        return std::make_unique<cloud::Auth>(std::make_shared<localcloud::LocalAuthBackend>(provider_), sessionFile());
    }
    QString sessionFile() const { return dir_.filePath("auth-session.json"); }
    // Awaits the task and gives the code of its AuthException, or "no error" when it completes.
    // Exceptions of other types pass through and fail the test. It takes tasks yielding a User, so
    // the getIdToken tests catch for themselves.
    std::string codeOf(QCoro::Task<cloud::User>&& t) {
        try {
            await(std::move(t));
        } catch (const cloud::AuthException& e) {
            return e.code();
        }
        return "no error";
    }

    // Members are destroyed in reverse order: client, provider and clock go before now_, which the
    // clock reads, and before the directory holding their files.
    QTemporaryDir dir_;
    QDateTime now_ = QDateTime::fromString("2025-03-01T12:00:00Z", Qt::ISODate);
    std::unique_ptr<corvane::ScopedClock> clock_;
    std::shared_ptr<localcloud::AuthProvider> provider_;
    std::unique_ptr<cloud::Auth> auth_;
};

TEST_F(AuthClientTest, SignInSetsTheUserAndHandsOutTheCachedTokenUntilFiveMinutesRemain) {
    QSignalSpy changed(auth_.get(), &cloud::Auth::authStateChanged);
    EXPECT_FALSE(auth_->currentUser());
    // The spaces around the address are deliberate: the user that comes back has it trimmed.
    const cloud::User u = await(auth_->signInWithEmailAndPassword(" cajero@corvane.test ", "secreto123"));
    EXPECT_EQ(u.email, "cajero@corvane.test");
    EXPECT_EQ(auth_->currentUser(), u);
    EXPECT_EQ(changed.count(), 1);

    const QString first = await(auth_->getIdToken());
    ASSERT_TRUE(provider_->verifyIdToken(first.toStdString()));
    now_ = now_.addSecs(54 * 60);  // 6 minutes left: still the cached one
    EXPECT_EQ(await(auth_->getIdToken()), first);
    // Tokens live 3600 seconds. 54 minutes plus 61 seconds is 3301 seconds, which leaves 299, just
    // under the 300 at which the client stops handing out the cached one.
    now_ = now_.addSecs(60 + 1);  // under 5 minutes left: a new one
    const QString second = await(auth_->getIdToken());
    EXPECT_NE(second, first);
    EXPECT_EQ(provider_->verifyIdToken(second.toStdString())->uid, u.uid);
    EXPECT_EQ(await(auth_->getIdToken()), second);
    // Issue times are whole seconds, so the clock moves by one to give the forced token a later
    // time than the one before it.
    now_ = now_.addSecs(1);
    EXPECT_NE(await(auth_->getIdToken(true)), second) << "a forced refresh gets a new token";
}

TEST_F(AuthClientTest, TheSessionSurvivesARestartInAPrivateFileWithoutThePassword) {
    const cloud::User u = await(auth_->signInWithEmailAndPassword("cajero@corvane.test", "secreto123"));
    QFile f(sessionFile());
    ASSERT_TRUE(f.exists());
    // Masks the file's permissions down to reading by group and others, and expects nothing to
    // remain.
    EXPECT_EQ(f.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_FALSE(f.readAll().contains("secreto123"));

    // The first client is gone before the second is built, so whatever the second knows comes from
    // the session file.
    auth_.reset();
    auto restarted = makeAuth();
    EXPECT_EQ(restarted->currentUser(), u);
    const QString token = await(restarted->getIdToken());
    EXPECT_EQ(provider_->verifyIdToken(token.toStdString())->uid, u.uid);
}

TEST_F(AuthClientTest, SignOutForgetsTheSessionAndRevokesTheRefreshToken) {
    await(auth_->signInWithEmailAndPassword("cajero@corvane.test", "secreto123"));
    // Created after the sign-in, so the one change it counts is the sign-out.
    QSignalSpy changed(auth_.get(), &cloud::Auth::authStateChanged);
    await(auth_->signOut());
    EXPECT_FALSE(auth_->currentUser());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(QFile::exists(sessionFile()));
    try {
        await(auth_->getIdToken());
        // Reached only if getIdToken returned normally; without it a missing exception would go
        // unnoticed.
        ADD_FAILURE() << "a token without a user";
    } catch (const cloud::AuthException& e) {
        EXPECT_EQ(e.code(), "no-current-user");
    }
    // A fresh client finds no user either, so the sign-out also holds across a restart.
    EXPECT_FALSE(makeAuth()->currentUser());
}

TEST_F(AuthClientTest, ARefreshTokenTheProviderNoLongerTakesSignsTheUserOut) {
    await(auth_->signInWithEmailAndPassword("cajero@corvane.test", "secreto123"));
    now_ = now_.addSecs(1);
    provider_->resetPassword("cajero@corvane.test");
    QSignalSpy changed(auth_.get(), &cloud::Auth::authStateChanged);
    // With the second added above, 3361 of the token's 3600 seconds are gone and 239 remain. That
    // is under five minutes, so the client has to use its refresh token; earlier it would have
    // answered from its cache and not met the revocation.
    now_ = now_.addSecs(56 * 60);
    try {
        await(auth_->getIdToken());
        ADD_FAILURE() << "the revoked session still gave a token";
    } catch (const cloud::AuthException& e) {
        EXPECT_EQ(e.code(), "invalid-refresh-token");
    }
    // A refused refresh ends the session as a sign-out does: no user, one notification, and
    // nothing for a new client to restore.
    EXPECT_FALSE(auth_->currentUser());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_FALSE(makeAuth()->currentUser());
}

TEST_F(AuthClientTest, FailuresCarryTheProviderCodesAndLeaveNobodySignedIn) {
    provider_->createAccount("baja@corvane.test", "secreto123");
    provider_->setDisabled("baja@corvane.test", true);
    struct Case {
        const char* name;
        // Held as a function so that each request is made in its own turn of the loop, not while
        // the table is being built.
        std::function<QCoro::Task<cloud::User>()> call;
        const char* code;
    };
    const std::vector<Case> cases = {
        {"wrong password", [&] { return auth_->signInWithEmailAndPassword("cajero@corvane.test", "nope-nope"); },
         "invalid-credential"},
        {"bad e-mail", [&] { return auth_->signInWithEmailAndPassword("cajero", "secreto123"); }, "invalid-email"},
        {"disabled", [&] { return auth_->signInWithEmailAndPassword("baja@corvane.test", "secreto123"); },
         "user-disabled"},
        {"taken", [&] { return auth_->createUserWithEmailAndPassword("cajero@corvane.test", "secreto123"); },
         "email-already-in-use"},
        {"weak", [&] { return auth_->createUserWithEmailAndPassword("nuevo@corvane.test", "corta"); }, "weak-password"},
        {"google",
         [&] {
             return auth_->signInWithCredential({"google.com", "id", "access"});
         },
         "operation-not-allowed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(codeOf(c.call()), c.code);
        // Checked after each case, as they share one client: a user left by one case would
        // otherwise blur the next.
        EXPECT_FALSE(auth_->currentUser());
    }
}

TEST_F(AuthClientTest, SignUpSignsTheNewAccountIn) {
    const cloud::User u = await(auth_->createUserWithEmailAndPassword("nuevo@corvane.test", "secreto123"));
    EXPECT_EQ(auth_->currentUser(), u);
    // Asks the provider itself, which shows that the account exists there and not only in the
    // client's state.
    EXPECT_EQ(provider_->findByEmail("nuevo@corvane.test")->uid, u.uid);
}

}  // namespace
