/*
 * Keeps the signed-in user with the chosen warehouse and registers, and turns the repository's
 * answers into published states. An operation notes generation_, awaits the repository and goes on
 * only if stale() finds the cubit alive and the number unchanged. Sign-in, registration, sign-out
 * and an ended session raise that number, so whatever was suspended before them changes nothing
 * when it resumes. The lists of ids and the choices in them derive from the current user, so a new
 * user is stored first, the lists are rebuilt next and the state is published last.
 */
#include "features/auth/presentation/cubits/auth_cubit.h"

#include "common/text.h"
#include "features/auth/domain/entities/user_from_membership.h"
#include "platform/log.h"
#include "services/user_profile_service.h"

#include <QCoro/QCoroTimer>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <regex>

using corvane::log::console;

namespace {

using corvane::text::trim;

std::string orNull(const std::optional<std::string>& s) { return s ? *s : "null"; }

// The text of the exception being handled (what() of a standard exception).
std::string currentErrorText() {
    // Rethrows the exception in flight to find its type, so it may be called only from inside a
    // catch block; with no exception being handled, a bare throw ends the program.
    try {
        throw;
    } catch (const std::exception& e) {
        return e.what();
    } catch (...) {
        return "Unknown error";
    }
}

std::optional<std::string> asNonEmptyString(const cloud::Value& v) {
    if (v.isNull()) return std::nullopt;
    std::string t = trim(v.toDisplayString());
    if (t.empty()) return std::nullopt;
    return t;
}

std::optional<cloud::Map> asMap(const cloud::Value& v) {
    if (v.isMap()) return v.asMap();
    return std::nullopt;
}

// Elements that are not maps are skipped and a value that is not a list gives none, so one
// malformed membership does not spoil the others.
std::vector<cloud::Map> asMapList(const cloud::Value& v) {
    std::vector<cloud::Map> out;
    if (!v.isList()) return out;
    for (const auto& e : v.asList())
        if (e.isMap()) out.push_back(e.asMap());
    return out;
}

std::optional<std::string> keepOrSelect(const std::optional<std::string>& current,
                                        const std::vector<std::string>& list) {
    // With {"A", "B"} a current "B" stays; with {"A", "C"} it gives way to "A"; an empty list
    // leaves nothing chosen.
    if (current && std::find(list.begin(), list.end(), *current) != list.end()) return current;
    if (!list.empty()) return list.front();
    return std::nullopt;
}

cloud::Value asValueList(const std::vector<std::string>& items) {
    cloud::List l;
    for (const auto& i : items) l.emplace_back(i);
    return cloud::Value(std::move(l));
}

// The sign-in rights for a branch: the user record active (exactly true) and the branch's membership
// holding the role "cashier" (exactly). Returns the rights code of a rejection, or nullopt.
std::optional<std::string> branchRightsRejection(const cloud::Map& profileUser, const cloud::Map& membership) {
    const cloud::Value& active = profileUser.get("active");
    // The flag is tested before the role, so an inactive user who also lacks the role gets AUT401.
    // A missing flag or the text "true" is rejected as well.
    if (!(active.isBool() && active.asBool())) return std::string("AUT401");
    const cloud::Value& roles = membership.get("roles");
    if (roles.isList())
        for (const auto& r : roles.asList())
            if (r.isString() && r.asString() == "cashier") return std::nullopt;
    // Reached also when roles is missing or is not a list.
    return std::string("AUT403");
}

}  // namespace

AuthCubit::AuthCubit(AuthRepo& repo, std::chrono::milliseconds logoutPause)
    : Cubit(AuthInitial{}), repo_(repo), logoutPause_(logoutPause) {}

std::string AuthCubit::maskedLoginError(const std::string& errorText) {
    static const std::regex code("AUT\\d{3}");
    std::smatch m;
    // The first code anywhere in the text counts: "denied: AUT403" gives AUT403. A text without
    // one is reported as AUT400, which matches no rejection below and so ends in the general
    // message.
    const std::string found = std::regex_search(errorText, m, code) ? m.str() : "AUT400";
    // A rights rejection says what holds the account back (inactive, no cashier membership, no profile):
    // a wrong password would send the cashier the wrong way.
    for (const auto& rejection :
         {UserProfileAuthorizationException::inactive(), UserProfileAuthorizationException::noCashier(),
          UserProfileAuthorizationException::noProfile()})
        if (rejection.code() == found) return rejection.message() + " (" + found + ")";
    return "Usuario o Password incorrecto. (" + found + ")";
}

std::vector<std::string> AuthCubit::resolvedIds(const cloud::Value& value, const std::optional<std::string>& fallback) {
    // Accepts a list of ids or a single id. For example ["b", " a ", null, "b"] becomes {"b",
    // "a"}.
    std::vector<std::string> ids;
    if (value.isList()) {
        for (const auto& e : value.asList()) {
            if (e.isNull()) continue;  // an absent element names no id
            std::string t = trim(e.toDisplayString());
            if (!t.empty()) ids.push_back(t);
        }
    } else if (!value.isNull()) {
        std::string t = trim(value.toDisplayString());
        if (!t.empty()) ids.push_back(t);
    }
    // The fallback stands in for an empty result and is not added to a filled one: ids {"a"} with
    // fallback "z" stay {"a"}.
    if (ids.empty() && fallback && !trim(*fallback).empty()) ids.push_back(trim(*fallback));
    std::vector<std::string> out;
    // Duplicates are dropped without sorting, because the first id becomes the choice when nothing
    // chosen earlier fits.
    for (auto& id : ids)
        if (std::find(out.begin(), out.end(), id) == out.end()) out.push_back(std::move(id));
    return out;
}

// Rebuilds the lists from currentUser_ and then fits the active choices to them. Call it after
// currentUser_ has changed and before publishing, so that whoever reacts to the state finds lists
// that belong to the user in it.
void AuthCubit::resolveAvailableRegistersAndWarehouses() {
    if (!currentUser_) {
        availableWarehouses_.clear();
        cashRegisters_.clear();
        debitRegisters_.clear();
        transferRegisters_.clear();
    } else {
        const AppUser& u = *currentUser_;
        availableWarehouses_ = resolvedIds(asValueList(u.assignedWarehouses), u.defaultWarehouseId);
        // Only the cash list falls back on the default register; debit and transfer stay empty
        // when the user has none of their own.
        cashRegisters_ = resolvedIds(u.registersEntry("cash"), u.defaultRegisterId);
        debitRegisters_ = resolvedIds(u.registersEntry("debit"), std::nullopt);
        transferRegisters_ = resolvedIds(u.registersEntry("transfer"), std::nullopt);
    }
    // Needs the lists already rebuilt. Without a user they are empty, so all the choices are
    // dropped here.
    activeWarehouse_ = keepOrSelect(activeWarehouse_, availableWarehouses_);
    activeCash_ = keepOrSelect(activeCash_, cashRegisters_);
    activeDebit_ = keepOrSelect(activeDebit_, debitRegisters_);
    activeTransfer_ = keepOrSelect(activeTransfer_, transferRegisters_);
}

void AuthCubit::emitStateForUser(const AppUser& user) {
    // An empty orgId means that the user belongs to no organisation yet and still has to choose.
    if (!user.orgId.empty())
        publish(Authenticated{user});
    else
        publish(NeedsUserTypeSelection{user});
}

void AuthCubit::sessionEnded() {
    // Nothing is announced when nobody is signed in, so a repeated notice, or one that arrives
    // during a sign-out, shows no second error.
    if (!currentUser_) return;
    console("🔴 La nube terminó la sesión de " + currentUser_->email);
    // Like a sign-out, it keeps the chosen warehouse and registers: signing in again works where the
    // cashier chose, not at the first of each list.
    endSession();
    // The error goes first and Unauthenticated last, so the session comes to rest in the
    // signed-out state.
    publish(AuthError{"Tu sesión expiró. Inicia sesión de nuevo."});
    publish(Unauthenticated{});
}

void AuthCubit::endSession() {
    // Raising the number makes suspended operations stale; without it a late profile reply could
    // sign the user in again.
    ++generation_;
    // The lists and the active choices are left alone here; the next resolve keeps those that the
    // next user also has.
    currentUser_.reset();
}

bool AuthCubit::stale(const QPointer<AuthCubit>& self, std::uint64_t generation) const {
    // A sign-out that raised the number to 4 is stale once a sign-in makes it 5. Callers repeat
    // the test after their awaits, since the number can change at every suspension.
    return !self || self->generation_ != generation;
}

QCoro::Task<void> AuthCubit::checkAuth() {
    QPointer<AuthCubit> self(this);
    // Reads the number without raising it: a check gives way to a sign-in begun meanwhile but does
    // not cancel one already running.
    const std::uint64_t generation = generation_;
    console("🔵 AuthCubit.checkAuth() - Iniciando verificación de autenticación");
    std::optional<std::string> failure;
    std::optional<AppUser> user;
    try {
        user = co_await repo_.getCurrentUser();
    } catch (...) {
        failure = currentErrorText();
    }
    if (stale(self, generation)) co_return;
    if (failure) {
        console("❌ AuthCubit.checkAuth() - Error: " + *failure);
        console("❌ Stack trace: (not available)");
        publish(Unauthenticated{});
        co_return;
    }
    console("🔵 AuthCubit.checkAuth() - Usuario obtenido: " + (user ? user->email : std::string("null")));
    if (!user) {
        console("🔵 AuthCubit.checkAuth() - Sin usuario, emitiendo Unauthenticated");
        publish(Unauthenticated{});
        co_return;
    }
    // Stored before the lists are resolved, since resolving reads currentUser_ and not the local
    // copy.
    currentUser_ = *user;
    resolveAvailableRegistersAndWarehouses();
    emitStateForUser(*currentUser_);
}

QCoro::Task<void> AuthCubit::login(std::string email, std::string password) {
    return signIn(false, std::move(email), std::move(password));
}

QCoro::Task<void> AuthCubit::loginWithGoogle() { return signIn(true, {}, {}); }

// The one path behind both kinds of sign-in. The texts are taken by value so that the coroutine
// owns them while it is suspended.
QCoro::Task<void> AuthCubit::signIn(bool google, std::string email, std::string password) {
    QPointer<AuthCubit> self(this);
    // Raised at the start, so of two overlapping sign-ins only the later one may store its user,
    // whichever answer comes first.
    const std::uint64_t generation = ++generation_;
    publish(AuthLoading{});
    // The failure is carried out of the handler as text because C++ does not allow co_await inside
    // a catch block, and the sign-out below has to be awaited.
    std::optional<std::string> failure;
    bool connectionFailure = false;  // not a wrong password: its text is shown as it is
    std::optional<AppUser> user;
    try {
        if (google)
            user = co_await repo_.signInWithGoogle();
        else
            user = co_await repo_.loginWithEmailPassword(std::move(email), std::move(password));
    } catch (const AuthConnectionError& e) {
        failure = e.what();
        connectionFailure = true;
    } catch (const AuthAccountRefused& e) {
        failure = e.what();
        connectionFailure = true;  // told as it is too
    } catch (...) {
        // Whatever is not one of the two types above goes through maskedLoginError(), so its raw
        // text reaches the log but not the page.
        failure = currentErrorText();
    }
    if (stale(self, generation)) co_return;
    if (!failure) {
        // No user and no exception is not an error: the state returns to signed out without a
        // message.
        if (!user) {
            publish(Unauthenticated{});
            co_return;
        }
        currentUser_ = *user;
        resolveAvailableRegistersAndWarehouses();
        emitStateForUser(*currentUser_);
        co_return;
    }
    console((google ? "Error real de login Google POS: " : "Error real de login POS: ") + *failure);
    console("Stack trace: (not available)");
    // Must come before the resolve below, which empties the lists only when there is no current
    // user.
    currentUser_.reset();
    // A failed Google sign-in empties the selection; a failed e-mail sign-in keeps it.
    if (google) resolveAvailableRegistersAndWarehouses();
    try {
        // The repository may still hold a session after the failure. If this sign-out fails too,
        // that is only logged, and the first failure is still the one shown.
        co_await repo_.logout();
    } catch (...) {
        console("Error cerrando sesión rechazada: " + currentErrorText());
    }
    // Tested again because the sign-out was another suspension: a newer sign-in must not be
    // covered by this one's error.
    if (stale(self, generation)) co_return;
    publish(AuthError{connectionFailure ? *failure : maskedLoginError(*failure)});
    publish(Unauthenticated{});
}

QCoro::Task<void> AuthCubit::registerUser(std::string name, std::string lastName, std::string email,
                                          std::string password) {
    QPointer<AuthCubit> self(this);
    const std::uint64_t generation = ++generation_;
    publish(AuthLoading{});
    std::optional<std::string> failure;
    std::optional<AppUser> user;
    try {
        user = co_await repo_.registerWithEmailPassword(std::move(name), std::move(lastName), std::move(email),
                                                        std::move(password));
    } catch (...) {
        failure = currentErrorText();
    }
    if (stale(self, generation)) co_return;
    if (failure) {
        // Shown unmasked, unlike a sign-in failure; the repository's text already begins with
        // "Register failed: ".
        publish(AuthError{*failure});
        publish(Unauthenticated{});
        co_return;
    }
    if (!user) {
        publish(Unauthenticated{});
        co_return;
    }
    currentUser_ = *user;
    // By the repository's contract a new account has an empty orgId, so this leads to
    // NeedsUserTypeSelection.
    emitStateForUser(*currentUser_);
}

QCoro::Task<void> AuthCubit::logout() {
    QPointer<AuthCubit> self(this);
    // Makes a sign-in or profile check still under way stale, so that it cannot restore the user
    // after the sign-out.
    const std::uint64_t generation = ++generation_;
    // Cleared before the pause, so a sessionEnded() that arrives meanwhile finds no user and shows
    // no expiry error.
    currentUser_.reset();
    try {
        publish(AuthLoading{});
        co_await QCoro::sleepFor(logoutPause_);
        // A sign-in begun during the pause owns the session now: leave it signed in.
        if (stale(self, generation)) co_return;
        co_await repo_.logout();
    } catch (...) {
        // A failing sign-out still ends signed out.
    }
    if (stale(self, generation)) co_return;
    // Cleared a second time because a checkAuth() begun during the pause shares this generation
    // and may have stored a user again.
    currentUser_.reset();
    publish(Unauthenticated{});
}

bool AuthCubit::settleUpdate(const std::optional<std::string>& failure, bool reread, std::optional<AppUser> user,
                             const std::string& errorPrefix) {
    // Common end of the organisation and branch updates. True means that the new user is stored
    // and the lists are resolved but nothing is published yet, which is left to the caller; on
    // false the states have already been published here.
    if (failure) {
        publish(AuthError{errorPrefix + *failure});
        // The home must not stay on the waiting indicator: back to the session as it was, or to the sign-in
        // page when the re-read failed (the repository has signed the user out then).
        if (reread) {
            // Through endSession() rather than a plain reset, so that the raised number also tells
            // a waiting setCurrentBranch() that its session is gone.
            endSession();
            publish(Unauthenticated{});
        } else if (currentUser_) {
            emitStateForUser(*currentUser_);
        }
        return false;
    }
    // The write succeeded but the repository has nobody signed in any more, so the session ends
    // without an error message.
    if (!user) {
        endSession();
        publish(Unauthenticated{});
        return false;
    }
    currentUser_ = std::move(*user);
    resolveAvailableRegistersAndWarehouses();
    return true;
}

QCoro::Task<void> AuthCubit::updateOrgId(std::string orgId) {
    QPointer<AuthCubit> self(this);
    console("🟢 AuthCubit.updateOrgId() llamado con orgId: " + orgId);
    if (!currentUser_) {
        console("❌ _currentUser es null, abortando updateOrgId");
        co_return;
    }
    // A copy, because currentUser_ can be replaced or cleared while the calls below are suspended.
    const AppUser before = *currentUser_;
    const std::uint64_t generation = generation_;
    console("🟢 Usuario actual: " + before.email + ", uid: " + before.uid);
    console("🟢 Llamando a authRepo.updateOrgId...");
    std::optional<std::string> failure;
    // Tells which of the two calls threw: false means the write failed and the old session still
    // stands, true means the re-read failed and the repository has signed the user out.
    bool reread = false;
    std::optional<AppUser> user;
    try {
        co_await repo_.updateOrgId(before.uid, orgId);
        console("✅ authRepo.updateOrgId completado");
        reread = true;
        user = co_await repo_.getCurrentUser();
    } catch (...) {
        failure = currentErrorText();
    }
    // An update overtaken by a sign-in or sign-out ends silently: its error or its user would
    // belong to another session.
    if (stale(self, generation)) co_return;
    if (failure) console("❌ Error en updateOrgId: " + *failure);
    if (settleUpdate(failure, reread, std::move(user), "Error al actualizar organización: "))
        emitStateForUser(*currentUser_);
}

QCoro::Task<void> AuthCubit::updateBranchId(std::string branchId) {
    QPointer<AuthCubit> self(this);
    if (!currentUser_) co_return;
    // Copied for the same reason as in updateOrgId(): the user may change during the awaits.
    const AppUser before = *currentUser_;
    const std::uint64_t generation = generation_;
    console("[TEMP_BRANCH_SWITCH] AuthCubit.updateBranchId start uid=" + before.uid +
            " from=" + orNull(before.branchId) + " to=" + branchId);
    std::optional<std::string> failure;
    bool reread = false;
    std::optional<AppUser> user;
    try {
        co_await repo_.updateBranchId(before.uid, branchId);
        console("[TEMP_BRANCH_SWITCH] AuthCubit.updateBranchId firestore update done");
        // Set between the two calls, so settleUpdate() can tell a failed write from a failed
        // re-read.
        reread = true;
        user = co_await repo_.getCurrentUser();
        console("[TEMP_BRANCH_SWITCH] AuthCubit.updateBranchId refreshed user branch=" +
                (user ? orNull(user->branchId) : std::string("null")) +
                " org=" + (user ? user->orgId : std::string("null")) +
                " cashRegs=" + (user ? user->registersEntry("cash").toDisplayString() : std::string("null")));
    } catch (...) {
        failure = currentErrorText();
    }
    if (stale(self, generation)) co_return;
    if (failure) console("[TEMP_BRANCH_SWITCH] AuthCubit.updateBranchId ERROR: " + *failure);
    if (!settleUpdate(failure, reread, std::move(user), "Error al actualizar sucursal: ")) co_return;
    console("[TEMP_BRANCH_SWITCH] AuthCubit.updateBranchId resolved activeCash=" + orNull(activeCash_) +
            " activeDebit=" + orNull(activeDebit_) + " activeTransfer=" + orNull(activeTransfer_) +
            " activeWarehouse=" + orNull(activeWarehouse_));
    // Published only after the choices have been fitted to the new branch.
    emitStateForUser(*currentUser_);
}

// Switches the branch from a fresh profile reply without writing to the user's document; only when
// that reply is unusable does it go through updateBranchId(), which writes.
QCoro::Task<bool> AuthCubit::setCurrentBranch(std::string branchId) {
    QPointer<AuthCubit> self(this);
    console("[TEMP_BRANCH_SWITCH] AuthCubit.setCurrentBranch request from=" +
            (currentUser_ ? orNull(currentUser_->branchId) : std::string("null")) + " to=" + branchId);
    // True means here that there was nothing to switch. It is also the answer without a user or
    // with an empty id, so it does not prove that the branch is current.
    if (!currentUser_ || branchId.empty() || currentUser_->branchId == branchId) co_return true;
    const std::uint64_t generation = generation_;

    std::optional<cloud::Map> payload;
    try {
        payload = co_await repo_.fetchRawProfile();
    } catch (...) {
        // The contract says it never fails; treat a failure as no payload.
        payload.reset();
    }
    if (stale(self, generation)) co_return false;
    // Only a real boolean true counts; a missing key or the text "true" leads to the fallback.
    const bool success = payload && payload->get("success").isBool() && payload->get("success").asBool();
    console(std::string("[TEMP_BRANCH_SWITCH] AuthCubit.setCurrentBranch payload fetched success=") +
            (success ? "true" : "false"));

    if (!success) {
        console(
            "[TEMP_BRANCH_SWITCH] AuthCubit.setCurrentBranch payload invalid, trying firestore users/{uid} fallback");
        co_await updateBranchId(branchId);
        // A failed re-read in updateBranchId() ends the session and raises the number, so that
        // case returns false here.
        if (stale(self, generation)) co_return false;
        // Compared afresh, because a failed write keeps the old user and a re-read may bring a
        // different branch.
        co_return currentUser_ && currentUser_->branchId == branchId;
    }

    if (!currentUser_) co_return false;  // the session ended meanwhile
    try {
        // The reply is read as {profile: {user: {...}, memberships: [...]}}; a part of the wrong
        // type counts as absent.
        const std::optional<cloud::Map> profile = asMap(payload->get("profile"));
        const std::optional<cloud::Map> profileUser = profile ? asMap(profile->get("user")) : std::nullopt;
        const std::vector<cloud::Map> memberships =
            profile ? asMapList(profile->get("memberships")) : std::vector<cloud::Map>{};

        // Points into memberships, so that vector must stay alive and unchanged until the new user
        // is built.
        const cloud::Map* membership = nullptr;
        for (const auto& m : memberships)
            if (asNonEmptyString(m.get("branchId")) == branchId) {
                // The first match wins. The stored id is trimmed before the comparison, so " B2 "
                // answers a request for "B2".
                membership = &m;
                break;
            }
        console(std::string("[TEMP_BRANCH_SWITCH] AuthCubit.setCurrentBranch membership selected=") +
                (membership ? "true" : "false") +
                " branch=" + (membership ? membership->get("branchId").toDisplayString() : std::string("null")) +
                " id=" + (membership ? membership->get("id").toDisplayString() : std::string("null")));
        // A refusal here or below leaves the user, the lists and the published state as they were.
        if (!membership) co_return false;

        // A membership alone does not authorise: the branch switch applies the sign-in's rights.
        const cloud::Map emptyUser;
        // Without a user record the empty map has no active flag, so the switch is refused with
        // AUT401.
        if (auto code = branchRightsRejection(profileUser ? *profileUser : emptyUser, *membership)) {
            console("[TEMP_BRANCH_SWITCH] AuthCubit.setCurrentBranch rejected code=" + *code);
            co_return false;
        }

        // The new branch's default warehouse and register and the names of its warehouses and registers,
        // read as sign-in reads them: the previous branch's would show its ids, or offer its register.
        AppUser built = userFromMembership(*currentUser_, profileUser ? *profileUser : emptyUser, membership,
                                           ProfileReading::branchSwitch());
        // The current user stays untouched during this await; the new one replaces it in one step
        // after the checks.
        AppUser next = co_await repo_.withBranchDefaults(std::move(built));
        if (stale(self, generation)) co_return false;
        if (!currentUser_) co_return false;  // the session ended meanwhile

        currentUser_ = std::move(next);
        // A warehouse or register that the new branch also has stays chosen; otherwise the first
        // of each new list takes its place.
        resolveAvailableRegistersAndWarehouses();
        emitStateForUser(*currentUser_);
        console("[TEMP_BRANCH_SWITCH] AuthCubit.setCurrentBranch local update done current=" +
                orNull(currentUser_->branchId) + " activeCash=" + orNull(activeCash_) +
                " activeWarehouse=" + orNull(activeWarehouse_));
        co_return currentUser_->branchId == branchId;
    } catch (...) {
        console("[TEMP_BRANCH_SWITCH] AuthCubit.setCurrentBranch ERROR: " + currentErrorText());
        co_return false;
    }
}

// Passes the reply through without touching the session or publishing anything, so it needs no
// generation check.
QCoro::Task<std::optional<cloud::Map>> AuthCubit::fetchRawProfile() { co_return co_await repo_.fetchRawProfile(); }

void AuthCubit::select(std::optional<std::string>& active, const std::vector<std::string>& list,
                       const std::optional<std::string>& id) {
    // An id outside the list is ignored, which keeps the rule that an active choice is one of
    // those available.
    if (!id || std::find(list.begin(), list.end(), *id) == list.end()) return;
    active = id;
    // The state carries the user and not the choice; publishing it again is what announces the
    // change. Without a user the choice is changed silently.
    if (currentUser_) publish(Authenticated{*currentUser_});
}

void AuthCubit::selectWarehouse(const std::optional<std::string>& id) {
    select(activeWarehouse_, availableWarehouses_, id);
}
void AuthCubit::selectCashRegister(const std::optional<std::string>& id) { select(activeCash_, cashRegisters_, id); }
void AuthCubit::selectDebitRegister(const std::optional<std::string>& id) { select(activeDebit_, debitRegisters_, id); }
void AuthCubit::selectTransferRegister(const std::optional<std::string>& id) {
    select(activeTransfer_, transferRegisters_, id);
}

std::string AuthCubit::warehouseName(const std::string& id) const {
    if (!currentUser_) return id;
    auto it = currentUser_->warehouseNames.find(id);
    // A blank name counts as missing: {"W1": "  "} gives "W1". A usable name is returned as
    // stored, untrimmed.
    if (it != currentUser_->warehouseNames.end() && !trim(it->second).empty()) return it->second;
    return id;
}

std::string AuthCubit::registerName(const std::string& id) const {
    // Without a user there are no names to look up, so the id itself is shown.
    if (!currentUser_) return id;
    auto it = currentUser_->registerNames.find(id);
    if (it != currentUser_->registerNames.end() && !trim(it->second).empty()) return it->second;
    return id;
}
