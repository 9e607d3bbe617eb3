#pragma once
// What the session state (AuthCubit) needs of the authentication side. The one implementation is
// FirebaseAuthRepo; tests use small fakes. Every operation runs on the event loop.

#include "cloud/value.h"
#include "features/auth/domain/entities/app_user.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <stdexcept>
#include <string>

// A sign-in that could not reach the cloud (no answer, a refused or unverifiable certificate): a
// connection problem, shown as it is rather than as a wrong password.
class AuthConnectionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A sign-in the authentication service refused for the account itself, not for its password: the account
// is disabled, or too many failed sign-ins stopped it for a while. Its text is told as it is; a wrong
// password would send the cashier the wrong way.
class AuthAccountRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AuthRepo {
public:
    virtual ~AuthRepo() = default;

    // Nobody signed in: nullopt. Otherwise the authorised user built from a fresh profile reply. When the
    // rights rules reject the user or the profile cannot be read, the user is signed out and the call
    // throws an exception whose what() carries the rights code ("AUT401", "AUT403", "AUT500").
    virtual QCoro::Task<std::optional<AppUser>> getCurrentUser() = 0;

    // Signs in and returns the authorised user. On any failure the user is signed out again and the call
    // throws; what() explains the cause and, for a rights rejection, carries the rights code.
    virtual QCoro::Task<std::optional<AppUser>> loginWithEmailPassword(std::string email, std::string password) = 0;
    virtual QCoro::Task<std::optional<AppUser>> signInWithGoogle() = 0;

    // Creates the account and its "users" document; the new user has an empty orgId.
    // Throws with a what() beginning "Register failed: ".
    virtual QCoro::Task<std::optional<AppUser>> registerWithEmailPassword(std::string name, std::string lastName,
                                                                          std::string email, std::string password) = 0;

    virtual QCoro::Task<void> logout() = 0;

    // Set the field "orgId" / "branchId" of "users/{uid}"; throw when the write fails.
    virtual QCoro::Task<void> updateOrgId(std::string uid, std::string orgId) = 0;
    virtual QCoro::Task<void> updateBranchId(std::string uid, std::string branchId) = 0;

    // The raw reply of the profile function, or nullopt on any failure. Never throws.
    virtual QCoro::Task<std::optional<cloud::Map>> fetchRawProfile() = 0;

    // `user` with its branch's default warehouse and register and the display names of its warehouses and
    // registers, read as sign-in reads them (a branch switch asks for the new branch's). Never throws: what
    // cannot be read stays unset. Repositories without branch documents give the user as it is.
    virtual QCoro::Task<AppUser> withBranchDefaults(AppUser user) { co_return user; }
};
