/*
 * Drives AuthCubit against a scripted repository and checks what a screen would see: the sequence
 * of states, the signed-in user and the chosen registers and warehouse. A test puts the replies
 * into FakeAuthRepo, starts an operation, lets the event loop run it to its end with await, then
 * compares the recorded states as text. The repository's call list shows whether the cloud was
 * touched and in which order, and the captured log shows the real error behind a masked one.
 * Replies must be in place before the operation starts, because the cubit's coroutines run at once
 * up to their first suspension.
 */
#include "fake_auth_repo.h"
#include "features/auth/data/firebase_auth_repo.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "platform/log.h"
#include "support/event_loop.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using testsupport::await;

namespace {

// The registers cover both shapes a membership may hold: "cash" is a list of two ids and "debit" a
// single text. "transfer" is absent, so tests can also see a kind that has no register.
AppUser cashier(std::string org = "org-1", std::string branch = "suc-centro") {
    AppUser u;
    u.uid = "u1";
    u.email = "cajero@corvane.test";
    u.name = "Ana";
    u.orgId = std::move(org);
    u.branchId = std::move(branch);
    u.registers = cloud::Map{{"cash", cloud::List{"C1", "C2"}}, {"debit", "D1"}};
    u.assignedWarehouses = {"W1"};
    return u;
}

// Turns a state into text so that a whole run can be compared as one list of strings. The branch
// is part of the Authenticated text, which lets a test tell a re-emitted session from a moved one;
// a user without a branch prints "-". A new alternative of AuthState needs its own branch here.
std::string describe(const AuthState& s) {
    return std::visit(
        [](const auto& v) -> std::string {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, AuthInitial>) return "AuthInitial";
            if constexpr (std::is_same_v<T, AuthLoading>) return "AuthLoading";
            if constexpr (std::is_same_v<T, Authenticated>)
                return "Authenticated(" + v.user.uid + "@" + v.user.branchId.value_or("-") + ")";
            if constexpr (std::is_same_v<T, NeedsUserTypeSelection>)
                return "NeedsUserTypeSelection(" + v.user.uid + ")";
            if constexpr (std::is_same_v<T, Unauthenticated>) return "Unauthenticated";
            if constexpr (std::is_same_v<T, AuthError>) return "AuthError(" + v.message + ")";
        },
        s);
}

// Member order matters: the cubit is built on repo, and the listener writes into states, so both
// must exist first. Destruction runs in reverse, which ends the subscription before the list it
// writes to and the cubit before its repository.
class AuthCubitTest : public ::testing::Test {
protected:
    FakeAuthRepo repo;
    // The second argument is the pause logout makes before it signs out. One millisecond keeps the
    // tests quick; those that need to act during the pause build their own cubit with a longer
    // one.
    AuthCubit cubit{repo, 1ms};
    std::vector<std::string> states;
    viewkit::Subscription sub = cubit.listen([this](const AuthState& s) { states.push_back(describe(s)); });
    corvane::log::LogCapture logs;

    // Signs `user` in through checkAuth and forgets the states that took.
    void signedIn(const AppUser& user) {
        // This reply stays in place after the helper returns, so a later re-read gives the same
        // user unless the test replaces it.
        repo.currentUser = {user, {}};
        await(cubit.checkAuth());
        // Clearing comes after the await, so later comparisons hold just what the operation under
        // test emitted and called.
        states.clear();
        repo.calls.clear();
    }
};

using Seq = std::vector<std::string>;

TEST_F(AuthCubitTest, StartsInitialAndCheckAuthEmitsNoLoading) {
    EXPECT_EQ(describe(cubit.state()), "AuthInitial");
    repo.currentUser = {cashier(), {}};
    await(cubit.checkAuth());
    EXPECT_EQ(states, Seq{"Authenticated(u1@suc-centro)"});
    EXPECT_TRUE(logs.containsLine("🔵 AuthCubit.checkAuth() - Usuario obtenido: cajero@corvane.test"));
}

TEST_F(AuthCubitTest, CheckAuthOutcomes) {
    struct Case {
        const char* name;
        FakeAuthRepo::Result answer;
        Seq expected;
    };
    // An account whose orgId is empty is signed in but still has to choose its user type, even
    // though it has a branch. A rights rejection thrown during the session check ends in plain
    // Unauthenticated, without an AuthError; its text goes to the log alone.
    const std::vector<Case> cases = {
        {"nobody", {std::nullopt, {}}, {"Unauthenticated"}},
        {"no organisation", {cashier(""), {}}, {"NeedsUserTypeSelection(u1)"}},
        {"rejected by the rights rules",
         {std::nullopt, std::string("AUT403: Usuario sin rol de cashier")},
         {"Unauthenticated"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh repository and cubit for each row start from AuthInitial, so no row sees the
        // user or the states of the one before.
        FakeAuthRepo r;
        r.currentUser = c.answer;
        AuthCubit a(r, 1ms);
        Seq seen;
        auto s = a.listen([&](const AuthState& st) { seen.push_back(describe(st)); });
        await(a.checkAuth());
        EXPECT_EQ(seen, c.expected);
    }
    // The log capture belongs to the fixture and spans all the rows, which is why these lines can
    // be looked for after the loop.
    EXPECT_TRUE(logs.containsLine("❌ AuthCubit.checkAuth() - Error: AUT403: Usuario sin rol de cashier"));
    EXPECT_TRUE(logs.containsLine("🔵 AuthCubit.checkAuth() - Sin usuario, emitiendo Unauthenticated"));
}

TEST_F(AuthCubitTest, LoginSuccessResolvesTheSelection) {
    repo.loginAnswer = {cashier(), {}};
    await(cubit.login("cajero@corvane.test", "secreto"));
    EXPECT_EQ(states, (Seq{"AuthLoading", "Authenticated(u1@suc-centro)"}));
    // With nothing chosen before, the first id of each kind becomes active: C1 from the cash list
    // and D1 from the single debit text. A kind without registers stays empty instead of borrowing
    // another kind's id.
    EXPECT_EQ(cubit.cashRegisters(), (std::vector<std::string>{"C1", "C2"}));
    EXPECT_EQ(cubit.activeCash(), "C1");
    EXPECT_EQ(cubit.activeDebit(), "D1");
    EXPECT_EQ(cubit.activeTransfer(), std::nullopt);
    EXPECT_EQ(cubit.activeWarehouse(), "W1");
}

TEST_F(AuthCubitTest, LoginWithoutUserIsUnauthenticated) {
    // The default reply of the fake has neither a user nor an error, which stands for a sign-in
    // that ended without an account. It is not a failure, so no AuthError is shown.
    await(cubit.login("a", "b"));
    EXPECT_EQ(states, (Seq{"AuthLoading", "Unauthenticated"}));
}

TEST_F(AuthCubitTest, FailedLoginShowsTheMaskedCodeSignsOutAndKeepsTheSelection) {
    signedIn(cashier());
    // The repository throws this text. The cubit finds AUT401 in it and shows the fixed message
    // for that code, while the full text is kept for the log.
    repo.loginAnswer = {std::nullopt, std::string("UserProfileAuthorizationException: AUT401: Usuario inactivo")};
    repo.logoutError = "sin red";  // a failing sign-out does not stop the sequence
    await(cubit.login("a", "b"));
    EXPECT_EQ(states, (Seq{"AuthLoading", "AuthError(Usuario inactivo en el sistema (AUT401))", "Unauthenticated"}));
    // The earlier session does not survive a rejected sign-in, even when the sign-out call itself
    // throws. The error is emitted first and Unauthenticated last, so the page comes to rest on
    // the sign-in form.
    EXPECT_FALSE(cubit.currentUser());
    EXPECT_EQ(repo.calls.back(), "logout");
    EXPECT_TRUE(logs.containsLine("Error cerrando sesión rechazada: sin red"));
    EXPECT_TRUE(logs.containsLine("Error real de login POS: UserProfileAuthorizationException: AUT401"));
    // The e-mail sign-in keeps the previous selection.
    EXPECT_EQ(cubit.activeCash(), "C1");
    EXPECT_EQ(cubit.cashRegisters().size(), 2u);
}

// A sign-in that never reached the cloud (no answer, a certificate refused) is a connection problem: its
// text is shown as it is, not as a wrong password.
TEST_F(AuthCubitTest, ASignInThatCouldNotReachTheCloudSaysSo) {
    const std::string text = "No se pudo conectar con la nube. Verifica la red y el certificado del servidor. (TLS)";
    // The third field makes the fake throw AuthConnectionError instead of a plain runtime_error.
    // It is the exception type, not the wording, that tells the cubit to show the text unmasked.
    repo.loginAnswer = {std::nullopt, text, true};
    await(cubit.login("a", "b"));
    EXPECT_EQ(states, (Seq{"AuthLoading", "AuthError(" + text + ")", "Unauthenticated"}));
}

TEST_F(AuthCubitTest, ASessionTheCloudEndedReturnsToTheSignInPage) {
    signedIn(cashier());
    // sessionEnded is a plain call with no await: both states have been emitted by the time it
    // returns.
    cubit.sessionEnded();
    EXPECT_EQ(states, (Seq{"AuthError(Tu sesión expiró. Inicia sesión de nuevo.)", "Unauthenticated"}));
    EXPECT_FALSE(cubit.currentUser());
    states.clear();
    cubit.sessionEnded();  // nobody signed in: nothing more
    EXPECT_TRUE(states.empty());
}

// A session the cloud refused ends like a sign-out: the cashier's chosen register and warehouse are still
// the chosen ones after signing in again, not the first of each list.
TEST_F(AuthCubitTest, ASessionTheCloudEndedKeepsTheChosenRegisterAndWarehouse) {
    AppUser user = cashier();
    // Two warehouses are needed here. With one, the chosen warehouse and the first of the list
    // would be the same, and the test could not tell a kept choice from a fresh default.
    user.assignedWarehouses = {"W1", "W2"};
    signedIn(user);
    cubit.selectCashRegister("C2");
    cubit.selectWarehouse("W2");
    cubit.sessionEnded();
    EXPECT_EQ(cubit.activeCash(), "C2");
    EXPECT_EQ(cubit.activeWarehouse(), "W2");
    // The same user comes back, so C2 and W2 are still listed and the earlier choices remain
    // valid. A choice that is no longer listed could not be kept.
    repo.loginAnswer = {user, {}};
    await(cubit.login("cajero@corvane.test", "pw"));
    ASSERT_TRUE(cubit.currentUser());
    EXPECT_EQ(cubit.activeCash(), "C2");
    EXPECT_EQ(cubit.activeWarehouse(), "W2");
}

TEST_F(AuthCubitTest, FailedGoogleSignInEmptiesTheSelection) {
    signedIn(cashier());
    // The text carries no rights code, so it is masked as a wrong password with the default
    // AUT400, although the cause named in it is the network. The fake throws it as a plain
    // runtime_error, not as AuthConnectionError.
    repo.googleAnswer = {std::nullopt, std::string("[firebase_auth/network-request-failed] sin red")};
    await(cubit.loginWithGoogle());
    EXPECT_EQ(states, (Seq{"AuthLoading", "AuthError(Usuario o Password incorrecto. (AUT400))", "Unauthenticated"}));
    // Unlike a failed e-mail sign-in, a failed Google sign-in drops the lists and the active ids.
    // The two paths must not be merged without keeping this difference.
    EXPECT_TRUE(cubit.cashRegisters().empty());
    EXPECT_EQ(cubit.activeCash(), std::nullopt);
    EXPECT_EQ(cubit.activeWarehouse(), std::nullopt);
    EXPECT_TRUE(logs.containsLine("Error real de login Google POS: "));
}

// A rights rejection says what holds the account back; only a failure without a rights code reads as a
// wrong password.
TEST(AuthCubitStatic, MaskedLoginError) {
    // The code is found anywhere in the text, whatever stands before it. A complete but unknown
    // code keeps its number with the generic message, as AUT999 does; an incomplete one such as
    // AUT5 counts as no code and becomes AUT400.
    const std::pair<std::string, std::string> cases[] = {
        {"x AUT403 y AUT401", "Usuario sin rol de cashier (AUT403)"},
        {"UserProfileAuthorizationException: AUT401: Usuario inactivo", "Usuario inactivo en el sistema (AUT401)"},
        {"AUT500: Error al contactar Firebase para perfil", "Error al contactar Firebase para perfil (AUT500)"},
        {"Error with Google sign-in: AUT403: Usuario sin rol de cashier", "Usuario sin rol de cashier (AUT403)"},
        {"AUT999", "Usuario o Password incorrecto. (AUT999)"},
        {"wrong password", "Usuario o Password incorrecto. (AUT400)"},
        {"AUT5", "Usuario o Password incorrecto. (AUT400)"},
    };
    for (const auto& [text, shown] : cases) EXPECT_EQ(AuthCubit::maskedLoginError(text), shown) << text;
}

// A sign-in refused for the account itself is told as it is, neither masked nor as a connection problem.
TEST_F(AuthCubitTest, ARefusedAccountIsToldAsItIs) {
    // The fourth field makes the fake throw AuthAccountRefused, which the cubit tells apart by
    // type, as it does a connection failure. The account is still signed out afterwards.
    repo.loginAnswer = {std::nullopt, std::string("Esta cuenta ha sido deshabilitada"), false, true};
    await(cubit.login("a", "b"));
    EXPECT_EQ(states, (Seq{"AuthLoading", "AuthError(Esta cuenta ha sido deshabilitada)", "Unauthenticated"}));
    EXPECT_EQ(repo.calls.back(), "logout");
}

TEST_F(AuthCubitTest, RegisterOutcomes) {
    AppUser fresh = cashier("");
    repo.registerAnswer = {fresh, {}};
    await(cubit.registerUser("Ana", "Ruiz", "ana@x.mx", "pw"));
    EXPECT_EQ(states, (Seq{"AuthLoading", "NeedsUserTypeSelection(u1)"}));
    EXPECT_TRUE(cubit.cashRegisters().empty());  // sign-up resolves no selection

    // The second sign-up runs on the same cubit, so the user left by the first is the one the last
    // two checks look at.
    states.clear();
    repo.registerAnswer = {std::nullopt, std::string("Register failed: email-already-in-use")};
    await(cubit.registerUser("Ana", "Ruiz", "ana@x.mx", "pw"));
    EXPECT_EQ(states, (Seq{"AuthLoading", "AuthError(Register failed: email-already-in-use)", "Unauthenticated"}));
    ASSERT_TRUE(cubit.currentUser());  // untouched by the failure
    EXPECT_EQ(cubit.currentUser()->uid, "u1");
}

TEST_F(AuthCubitTest, LogoutPausesThenSignsOutKeepingTheSelection) {
    signedIn(cashier());
    // The 60 ms pause leaves room to look at the cubit between the two states. It shares the
    // fixture's repository, so its sign-out appears in the same call list.
    AuthCubit slow(repo, 60ms);
    Seq seen;
    auto s = slow.listen([&](const AuthState& st) { seen.push_back(describe(st)); });
    auto task = slow.logout();
    // The coroutine runs at once up to its pause, so AuthLoading is already there before the event
    // loop turns.
    EXPECT_EQ(seen, Seq{"AuthLoading"});
    EXPECT_TRUE(repo.calls.empty());  // the sign-out waits for the pause
    ASSERT_TRUE(testsupport::spinUntil([&] { return seen.size() == 2; }));
    EXPECT_EQ(seen, (Seq{"AuthLoading", "Unauthenticated"}));
    EXPECT_EQ(repo.calls, Seq{"logout"});

    await(cubit.logout());
    EXPECT_EQ(states, (Seq{"AuthLoading", "Unauthenticated"}));
    EXPECT_FALSE(cubit.currentUser());
    EXPECT_EQ(cubit.activeCash(), "C1");
}

TEST_F(AuthCubitTest, FailingLogoutStillEndsUnauthenticated) {
    signedIn(cashier());
    repo.logoutError = "boom";
    await(cubit.logout());
    // The repository's failure is not shown to the user. The local session ends either way,
    // because staying signed in after asking to leave would be worse than a sign-out the cloud did
    // not confirm.
    EXPECT_EQ(states, (Seq{"AuthLoading", "Unauthenticated"}));
    EXPECT_FALSE(cubit.currentUser());
}

TEST_F(AuthCubitTest, UpdateOrgIdWithoutUserDoesNothing) {
    // The check for a user comes before the write, so neither the repository nor the listeners
    // notice the call.
    await(cubit.updateOrgId("org-2"));
    EXPECT_TRUE(states.empty());
    EXPECT_TRUE(repo.calls.empty());
    EXPECT_TRUE(logs.containsLine("❌ _currentUser es null, abortando updateOrgId"));
}

TEST_F(AuthCubitTest, UpdateOrgIdRereadsTheUser) {
    signedIn(cashier(""));
    // The published user is the one read back after the write, not a local copy with orgId
    // changed. The call list below fixes that order: write first, then re-read. A user who had no
    // organisation thereby becomes Authenticated.
    repo.currentUser = {cashier("org-2"), {}};
    await(cubit.updateOrgId("org-2"));
    EXPECT_EQ(repo.calls, (Seq{"updateOrgId u1 org-2", "getCurrentUser"}));
    EXPECT_EQ(states, Seq{"Authenticated(u1@suc-centro)"});
}

// A failed organisation or branch change must not leave the home on the waiting indicator: a failed write
// returns to the session as it was; a failed re-read (the repository has signed the user out) to sign-in.
TEST_F(AuthCubitTest, UpdateFailuresNeverEndOnTheError) {
    struct Case {
        const char* name;
        bool branch;
        bool failWrite;
        Seq expected;
        bool userKept;
    };
    // With a failed write the old user is still valid, so Authenticated follows the error with the
    // old branch, suc-centro. With a failed re-read there is no user to go back to, so the session
    // ends.
    const std::vector<Case> cases = {
        {"org write fails",
         false,
         true,
         {"AuthError(Error al actualizar organización: denied)", "Authenticated(u1@suc-centro)"},
         true},
        {"org re-read fails",
         false,
         false,
         {"AuthError(Error al actualizar organización: AUT500)", "Unauthenticated"},
         false},
        {"branch write fails",
         true,
         true,
         {"AuthError(Error al actualizar sucursal: denied)", "Authenticated(u1@suc-centro)"},
         true},
        {"branch re-read fails",
         true,
         false,
         {"AuthError(Error al actualizar sucursal: AUT500)", "Unauthenticated"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAuthRepo r;
        r.currentUser = {cashier(), {}};
        AuthCubit a(r, 1ms);
        await(a.checkAuth());
        Seq seen;
        // Listening starts after the session check, which keeps its Authenticated state out of the
        // expected sequence.
        auto s = a.listen([&](const AuthState& st) { seen.push_back(describe(st)); });
        if (c.failWrite) {
            // Both errors are set whichever operation the row runs; the branch flag below decides
            // which of them is met.
            r.updateOrgError = "denied";
            r.updateBranchError = "denied";
        } else {
            // The write still succeeds here. Just the getCurrentUser that follows it throws, which
            // is the re-read failure.
            r.currentUser = {std::nullopt, std::string("AUT500")};
        }
        if (c.branch)
            await(a.updateBranchId("suc-norte"));
        else
            await(a.updateOrgId("org-2"));
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(a.currentUser().has_value(), c.userKept);
    }
}

TEST_F(AuthCubitTest, UpdateBranchIdKeepsAStillListedActiveRegister) {
    signedIn(cashier());
    cubit.selectCashRegister("C2");
    // Selecting a register emits the session again, so that state has to be dropped before the
    // branch change is measured.
    states.clear();
    AppUser moved = cashier("org-1", "suc-norte");
    // C2 comes second on purpose: falling back to the first entry would give C3. The missing
    // "debit" entry shows that D1, active until now, is cleared and not carried over.
    moved.registers = cloud::Map{{"cash", cloud::List{"C3", "C2"}}};
    repo.currentUser = {moved, {}};
    await(cubit.updateBranchId("suc-norte"));
    EXPECT_EQ(states, Seq{"Authenticated(u1@suc-norte)"});
    EXPECT_EQ(cubit.activeCash(), "C2");  // still listed, though no longer first
    EXPECT_EQ(cubit.activeDebit(), std::nullopt);
    EXPECT_TRUE(
        logs.containsLine("[TEMP_BRANCH_SWITCH] AuthCubit.updateBranchId start uid=u1 from=suc-centro to=suc-norte"));
}

// Builds the reply of the profile function. active is a cloud::Value and not a bool so that a test
// can also pass null, and the first name is padded so that trimming can be seen.
cloud::Map profilePayload(cloud::Value active, cloud::List memberships) {
    return cloud::Map{{"success", true},
                      {"profile", cloud::Map{{"user", cloud::Map{{"email", "nuevo@corvane.test"},
                                                                 {"firstname", " Beto "},
                                                                 {"lastOrgUsed", "org-1"},
                                                                 {"employeeId", "E9"},
                                                                 {"active", std::move(active)}}},
                                             {"memberships", std::move(memberships)}}}};
}

// The cash entry is a list and the transfer entry a single text, so one membership exercises both
// shapes.
cloud::Map membership(const char* branch, cloud::List roles) {
    return cloud::Map{{"id", std::string("u1_") + branch},
                      {"branchId", branch},
                      {"roles", std::move(roles)},
                      {"registers", cloud::Map{{"cash", cloud::List{"N1", "N2"}}, {"transfer", "T1"}}}};
}

TEST_F(AuthCubitTest, SetCurrentBranchEarlyReturnsDoNotTouchTheCloud) {
    // True here means that nothing had to be done. The same holds for an empty branch id and for
    // the branch already active; false is kept for a refused or failed switch.
    EXPECT_TRUE(await(cubit.setCurrentBranch("suc-norte")));  // nobody signed in
    signedIn(cashier());
    EXPECT_TRUE(await(cubit.setCurrentBranch("")));
    EXPECT_TRUE(await(cubit.setCurrentBranch("suc-centro")));
    EXPECT_TRUE(repo.calls.empty());
    EXPECT_TRUE(states.empty());
}

TEST_F(AuthCubitTest, SetCurrentBranchRebuildsTheUserFromTheMembership) {
    AppUser start = cashier();
    // These defaults and names belong to the old branch. They are planted so that anything carried
    // over to the new branch shows up in the checks below.
    start.defaultWarehouseId = "WD";
    start.defaultRegisterId = "C1";
    start.warehouseNames = {{"WD", "Almacén"}};
    start.registerNames = {{"C1", "Caja 1"}};
    signedIn(start);
    // The wanted membership comes second, so it has to be found by its branchId and not by its
    // position.
    repo.profile =
        profilePayload(true, {membership("suc-centro", {"cashier"}), membership("suc-norte", {"admin", "cashier"})});
    // The fake copies these into the user when withBranchDefaults is called, after the profile has
    // been read.
    repo.branches["suc-norte"] = {.warehouse = "WN",
                                  .cash = "N1",
                                  .warehouseNames = {{"WN", "Almacén Norte"}},
                                  .registerNames = {{"N1", "Caja Norte 1"}, {"N2", "Caja Norte 2"}, {"T1", "Transf"}}};
    EXPECT_TRUE(await(cubit.setCurrentBranch("suc-norte")));
    EXPECT_EQ(states, Seq{"Authenticated(u1@suc-norte)"});
    const AppUser& u = *cubit.currentUser();
    EXPECT_EQ(u.email, "nuevo@corvane.test");
    EXPECT_EQ(u.name, "Beto");  // trimmed
    // The first cash id of the membership, N1 out of N1 and N2.
    EXPECT_EQ(u.cajaId, "N1");
    EXPECT_EQ(u.employeerId, "E9");
    EXPECT_EQ(u.roles, (std::vector<std::string>{"admin", "cashier"}));
    // The membership lists no warehouses, and W1 of the old branch is not kept in their place.
    EXPECT_TRUE(u.assignedWarehouses.empty());
    // The new branch's default warehouse and names, never the previous branch's.
    EXPECT_EQ(u.defaultWarehouseId, "WN");
    EXPECT_EQ(u.defaultRegisterId, "N1");
    EXPECT_FALSE(u.warehouseNames.contains("WD"));
    // With no assigned warehouses, the branch's default is the one offered: the empty list and WN
    // give just WN.
    EXPECT_EQ(cubit.availableWarehouses(), std::vector<std::string>{"WN"});
    EXPECT_EQ(cubit.warehouseName("WN"), "Almacén Norte");
    EXPECT_EQ(cubit.cashRegisters(), (std::vector<std::string>{"N1", "N2"}));
    EXPECT_EQ(cubit.registerName("N2"), "Caja Norte 2");
    // C1 had the name "Caja 1" at the old branch. That name is gone now, so the id stands for
    // itself.
    EXPECT_EQ(cubit.registerName("C1"), "C1");
    EXPECT_EQ(cubit.activeCash(), "N1");
    EXPECT_EQ(cubit.activeTransfer(), "T1");
    // No write of the users document.
    EXPECT_EQ(repo.calls, (Seq{"fetchRawProfile", "withBranchDefaults suc-norte"}));
}

// A branch whose defaults cannot be read still never offers the previous branch's: its ids stand as they
// are, and no register of the previous branch is the cash fallback.
TEST_F(AuthCubitTest, SetCurrentBranchCarriesNothingOfThePreviousBranch) {
    AppUser start = cashier();
    start.defaultRegisterId = "C1";
    // N1 gets a name from the old branch although the new one may use the same id. If the old
    // names were kept, the last check would find "Caja vieja" instead of the bare id.
    start.registerNames = {{"C1", "Caja 1"}, {"N1", "Caja vieja"}};
    signedIn(start);
    cloud::Map m = membership("suc-norte", {"cashier"});
    // Without a cash entry the user's defaultRegisterId would be the fallback. No defaults are
    // scripted for suc-norte, so the fake returns the user as it got it, and a C1 left over from
    // the old branch would appear as a cash register.
    m.set("registers", cloud::Map{{"debit", "D9"}});  // no cash register at the new branch
    repo.profile = profilePayload(true, {m});
    EXPECT_TRUE(await(cubit.setCurrentBranch("suc-norte")));
    EXPECT_TRUE(cubit.cashRegisters().empty());
    EXPECT_EQ(cubit.activeCash(), std::nullopt);
    EXPECT_EQ(cubit.registerName("N1"), "N1");
}

// The branch switch applies the sign-in's rights: a membership alone is not enough.
TEST_F(AuthCubitTest, SetCurrentBranchRefusals) {
    struct Case {
        const char* name;
        cloud::Map payload;
    };
    // A user whose active flag is missing is refused just like one marked inactive. Role names are
    // compared with their case, so "Cashier" does not count as "cashier", and a roles entry that
    // is text instead of a list grants nothing.
    const std::vector<Case> cases = {
        {"no membership for the branch", profilePayload(true, {membership("suc-centro", {"cashier"})})},
        {"inactive user", profilePayload(false, {membership("suc-norte", {"cashier"})})},
        {"active missing", profilePayload(cloud::Value(), {membership("suc-norte", {"cashier"})})},
        {"no cashier role", profilePayload(true, {membership("suc-norte", {"admin", "Cashier"})})},
        {"roles not a list", profilePayload(true, {cloud::Map{{"branchId", "suc-norte"}, {"roles", "cashier"}}})},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        signedIn(cashier());
        repo.profile = c.payload;
        EXPECT_FALSE(await(cubit.setCurrentBranch("suc-norte")));
        // A refusal is silent: the caller learns of it from the returned false, while the user,
        // the branch and the active register stay as they were.
        EXPECT_TRUE(states.empty());
        EXPECT_EQ(cubit.currentUser()->branchId, "suc-centro");
        EXPECT_EQ(cubit.activeCash(), "C1");
    }
}

TEST_F(AuthCubitTest, SetCurrentBranchFallsBackToTheUsersDocument) {
    signedIn(cashier());
    repo.profile = std::nullopt;  // profile function unreachable
    repo.currentUser = {cashier("org-1", "suc-norte"), {}};
    EXPECT_TRUE(await(cubit.setCurrentBranch("suc-norte")));
    // The switch first asks for the profile. Without one it takes the path of updateBranchId,
    // writing the users document and reading the user back, and that re-read user is the one
    // published.
    EXPECT_EQ(repo.calls, (Seq{"fetchRawProfile", "updateBranchId u1 suc-norte", "getCurrentUser"}));
    EXPECT_EQ(states, Seq{"Authenticated(u1@suc-norte)"});
}

TEST_F(AuthCubitTest, SetCurrentBranchFallbackWhoseRereadFailsReturnsFalse) {
    signedIn(cashier());
    repo.profile = std::nullopt;
    // Set after signedIn, so the session check succeeds and it is the re-read that fails. The
    // write has gone through by then, yet the switch returns false because no session is left.
    repo.currentUser = {std::nullopt, std::string("AUT500")};
    EXPECT_FALSE(await(cubit.setCurrentBranch("suc-norte")));
    EXPECT_EQ(states, (Seq{"AuthError(Error al actualizar sucursal: AUT500)", "Unauthenticated"}));
}

TEST(AuthCubitStatic, ResolvedIds) {
    using V = cloud::Value;
    struct Case {
        V value;
        std::optional<std::string> fallback;
        std::vector<std::string> expected;
    };
    // Ids are trimmed, blanks are dropped and repeats keep their first place: "  A ", "", "B", "A"
    // gives A, B, and the fallback X is not added. A null value takes the trimmed fallback, and a
    // blank fallback names no id.
    const std::vector<Case> cases = {
        {V(cloud::List{"  A ", "", "B", "A"}), "X", {"A", "B"}},
        {V(" C "), std::nullopt, {"C"}},
        {V(), " D ", {"D"}},
        {V(cloud::List{}), std::nullopt, {}},
        {V(cloud::List{}), "  ", {}},
        {V(cloud::List{V(), " R1 "}), std::nullopt, {"R1"}},  // an absent element names no id
    };
    for (const auto& c : cases) EXPECT_EQ(AuthCubit::resolvedIds(c.value, c.fallback), c.expected);
}

TEST_F(AuthCubitTest, DefaultRegisterIsTheCashFallback) {
    AppUser u = cashier();
    // There is no cash entry at all, so the default register R0 becomes the whole cash list and,
    // as its first id, the active one.
    u.registers = cloud::Map{{"debit", "D1"}};
    u.defaultRegisterId = "R0";
    signedIn(u);
    EXPECT_EQ(cubit.cashRegisters(), std::vector<std::string>{"R0"});
    EXPECT_EQ(cubit.activeCash(), "R0");
}

TEST_F(AuthCubitTest, SelectionsAcceptOnlyListedIds) {
    signedIn(cashier(""));  // even without an organisation the re-emitted state is Authenticated
    // An unlisted id and an absent one are both ignored: the active register stays C1 and no state
    // is emitted.
    cubit.selectCashRegister("C9");
    cubit.selectCashRegister(std::nullopt);
    EXPECT_TRUE(states.empty());
    EXPECT_EQ(cubit.activeCash(), "C1");
    cubit.selectCashRegister("C2");
    EXPECT_EQ(states, Seq{"Authenticated(u1@suc-centro)"});
    EXPECT_EQ(cubit.activeCash(), "C2");
    cubit.selectWarehouse("W1");
    cubit.selectDebitRegister("D1");
    cubit.selectTransferRegister("T1");  // not listed
    // C2, W1 and D1 each emit once and T1 adds nothing. W1 and D1 were active already, so choosing
    // the current id again still emits.
    EXPECT_EQ(states.size(), 3u);
}

TEST_F(AuthCubitTest, DisplayNames) {
    EXPECT_EQ(cubit.warehouseName("W1"), "W1");  // nobody signed in
    AppUser u = cashier();
    // A name that has text is returned untouched, with its padding. A blank one counts as missing,
    // so W2 is shown by its id.
    u.warehouseNames = {{"W1", " Bodega "}, {"W2", "  "}};
    u.registerNames = {{"C1", "Caja 1"}};
    signedIn(u);
    EXPECT_EQ(cubit.warehouseName("W1"), " Bodega ");
    EXPECT_EQ(cubit.warehouseName("W2"), "W2");
    EXPECT_EQ(cubit.registerName("C1"), "Caja 1");
    EXPECT_EQ(cubit.registerName("C7"), "C7");
}

TEST_F(AuthCubitTest, NothingIsPublishedWhenTheCubitWasDestroyedMeanwhile) {
    // Made with new so that the test decides when it dies, in the middle of the logout pause. The
    // repository belongs to the fixture and outlives it.
    auto* a = new AuthCubit(repo, 50ms);
    auto task = a->logout();
    delete a;  // the pause resumes into a destroyed holder
    // Waits past the 50 ms pause, so the suspended logout does resume. The test passes if that
    // resumption does not touch the deleted cubit.
    testsupport::spinFor(100ms);
    SUCCEED();
}

}  // namespace

// Sign-in and the branch switch read the user's register from the membership's "cash" entry by one rule:
// a list gives its first id, never the text of the whole list.
TEST_F(AuthCubitTest, SignInAndBranchSwitchReadTheRegisterByOneRule) {
    struct Case {
        const char* name;
        cloud::Value cash;
        std::optional<std::string> expected;
    };
    // Blank entries are skipped before the first id is taken, so "", " ", "c2" gives c2. An empty
    // list and null both give no register rather than an empty text.
    const std::vector<Case> cases{
        {"one id", cloud::Value("c1"), "c1"},
        {"a list", cloud::Value(cloud::List{"c1", "c2"}), "c1"},
        {"a list led by blanks", cloud::Value(cloud::List{"", " ", "c2"}), "c2"},
        {"an empty list", cloud::Value(cloud::List{}), std::nullopt},
        {"a padded id", cloud::Value(" c1 "), "c1"},
        {"null", cloud::Value(), std::nullopt},
    };
    for (const auto& c : cases) {
        const cloud::Map m{{"id", "u1_suc-norte"},
                           {"orgId", "org-1"},
                           {"branchId", "suc-norte"},
                           {"roles", cloud::List{"cashier"}},
                           {"registers", cloud::Map{{"cash", c.cash}}}};
        // One payload feeds both paths, so a difference in the results can come just from how each
        // path reads it.
        const cloud::Map payload = profilePayload(true, {m});

        const auto built =
            FirebaseAuthRepo::_buildUserFromProfilePayload(cloud::User{"u1", "cajero@corvane.test"}, payload);
        ASSERT_TRUE(built) << c.name;
        EXPECT_EQ(built->cajaId, c.expected) << c.name << " (sign-in)";

        // Puts the user back on suc-centro for each row. Otherwise the switch to suc-norte would
        // return early as already done and never read the payload.
        signedIn(cashier());
        repo.profile = payload;
        ASSERT_TRUE(await(cubit.setCurrentBranch("suc-norte"))) << c.name;
        ASSERT_TRUE(cubit.currentUser()) << c.name;
        EXPECT_EQ(cubit.currentUser()->cajaId, c.expected) << c.name << " (branch switch)";
    }
}

// An operation begun before the sign-out whose reply arrives after it publishes nothing and leaves the
// session ended: a late profile re-read must not sign the cashier back in.
TEST_F(AuthCubitTest, OperationsBegunBeforeTheSignOutPublishNothingAfterIt) {
    using Start = std::function<QCoro::Task<void>(AuthCubit&)>;
    struct Case {
        const char* name;
        Start start;
        bool holdsProfile;  // the held call: the profile function, else the re-read of the user
        bool profileAnswers = true;
    };
    // The last row scripts no profile, so the switch falls back to the users document and is held
    // at its re-read instead. The two switch rows are wrapped in a coroutine because
    // setCurrentBranch returns a bool and Start expects a task without a value.
    const std::vector<Case> cases{
        {"session check", [](AuthCubit& a) { return a.checkAuth(); }, false},
        {"organisation update", [](AuthCubit& a) { return a.updateOrgId("org-2"); }, false},
        {"branch update", [](AuthCubit& a) { return a.updateBranchId("suc-norte"); }, false},
        {"branch switch", [](AuthCubit& a) -> QCoro::Task<void> { co_await a.setCurrentBranch("suc-norte"); }, true},
        {"branch switch through the users document",
         [](AuthCubit& a) -> QCoro::Task<void> { co_await a.setCurrentBranch("suc-norte"); }, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Has to come before the gate is set: the session check inside it reads the user too and
        // would wait on the gate for ever.
        signedIn(cashier());
        auto held = std::make_shared<viewkit::Completer<bool>>();
        (c.holdsProfile ? repo.profileGate : repo.gate) = held;
        // The late reply describes another organisation and branch, so if it were published it
        // could not be mistaken for the old session.
        repo.currentUser = {cashier("org-2", "suc-norte"), {}};
        repo.profile = c.profileAnswers
                           ? std::optional<cloud::Map>(profilePayload(true, {membership("suc-norte", {"cashier"})}))
                           : std::nullopt;

        // Runs until it waits on the gate, so the operation is truly under way when the sign-out
        // begins. The sign-out does not pass through either gate and can finish first.
        QCoro::Task<void> operation = c.start(cubit);
        await(cubit.logout());
        EXPECT_EQ(states, (Seq{"AuthLoading", "Unauthenticated"}));
        states.clear();

        held->complete(true);
        // Waits for the released operation to run to its end; checking earlier would prove nothing
        // about what it publishes.
        await(std::move(operation));
        // The text after << is evaluated when the check fails, and then the list has a first
        // element.
        EXPECT_TRUE(states.empty()) << states.front();
        EXPECT_EQ(describe(cubit.state()), "Unauthenticated");
        EXPECT_FALSE(cubit.currentUser());
        // Each row sets one of the two gates, so both are cleared to keep a row from inheriting
        // the other's.
        repo.gate.reset();
        repo.profileGate.reset();
    }
}

// A sign-in made during the sign-out's pause keeps its session: the sign-out does not finish over it.
TEST_F(AuthCubitTest, SignInDuringTheSignOutPauseKeepsTheNewSession) {
    // The pause is long enough for the whole sign-in to finish inside it.
    AuthCubit slow(repo, 200ms);
    Seq seen;
    auto s = slow.listen([&](const AuthState& st) { seen.push_back(describe(st)); });
    QCoro::Task<void> signOut = slow.logout();
    repo.loginAnswer = {cashier(), {}};
    await(slow.login("cajero@corvane.test", "secreto"));
    await(std::move(signOut));
    // The first AuthLoading is the sign-out's, the second the sign-in's. No Unauthenticated
    // follows: when the pause ends, the sign-out sees that a newer session has begun and stops.
    EXPECT_EQ(seen, (Seq{"AuthLoading", "AuthLoading", "Authenticated(u1@suc-centro)"}));
    ASSERT_TRUE(slow.currentUser());
    // The cloud sign-out must be skipped as well, since it would end the new session and not the
    // old one.
    EXPECT_EQ(std::count(repo.calls.begin(), repo.calls.end(), "logout"), 0);
}
