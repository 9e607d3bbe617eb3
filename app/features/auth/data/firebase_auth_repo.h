#pragma once
// The authentication repository over the cloud auth client and the document database. Every way in (the
// session the auth client kept from an earlier run, e-mail and password, a Google account) ends in the
// profile function and the rights rules; a user they reject is signed out again before the failure goes up.
//
//   FirebaseAuthRepo repo;                                   // the default cloud app's clients
//   std::optional<AppUser> u = co_await repo.loginWithEmailPassword(email, password);   // throws on failure
//
// Tests build one over their own clients and shorten the time-outs.

#include "cloud/auth.h"
#include "cloud/firestore.h"
#include "features/auth/data/google_oauth_client.h"
#include "features/auth/domain/repos/auth_repo.h"
#include "services/user_profile_service.h"

#include <chrono>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// A failed sign-in, sign-up or Google flow; what() is the text the session shows (masked).
class AuthRepoException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct FirebaseAuthRepoOptions {
    std::chrono::milliseconds profileTimeout{15000};  // the profile function
    std::chrono::milliseconds loginTimeout{15000};    // the e-mail sign-in at the auth service
};

class FirebaseAuthRepo : public AuthRepo {
public:
    // The default cloud app's auth client and document database; Google sign-in from the installation's
    // settings, with the machine's token store.
    FirebaseAuthRepo();
    FirebaseAuthRepo(cloud::Auth& auth, cloud::Firestore& db, std::shared_ptr<GoogleOAuthClient> google,
                     FirebaseAuthRepoOptions options = {});

    QCoro::Task<std::optional<AppUser>> getCurrentUser() override;
    QCoro::Task<std::optional<AppUser>> loginWithEmailPassword(std::string email, std::string password) override;
    QCoro::Task<std::optional<AppUser>> signInWithGoogle() override;
    QCoro::Task<std::optional<AppUser>> registerWithEmailPassword(std::string name, std::string lastName,
                                                                  std::string email, std::string password) override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> updateOrgId(std::string uid, std::string orgId) override;
    QCoro::Task<void> updateBranchId(std::string uid, std::string branchId) override;
    QCoro::Task<std::optional<cloud::Map>> fetchRawProfile() override;
    QCoro::Task<AppUser> withBranchDefaults(AppUser user) override;

    // The profile steps, public so that tests can reach each rule.
    QCoro::Task<std::optional<cloud::Map>> _fetchUserProfilePayload();
    // Throws when the reply's memberships, roles or warehouses have the wrong shape. Needs no cloud client.
    static std::optional<AppUser> _buildUserFromProfilePayload(const cloud::User& authUser,
                                                               const std::optional<cloud::Map>& payload);
    // Throws UserProfileAuthorizationException on rejection.
    QCoro::Task<AppUser> _buildAuthorizedPosUser(cloud::User authUser);
    QCoro::Task<std::map<std::string, std::string>> _loadDocumentNames(std::string collection,
                                                                       std::vector<std::string> ids);
    void _logUserProfileSummary(const cloud::Map& payload) const;

    const UserProfileService& profileService() const { return profileService_; }

private:
    QCoro::Task<void> _signOutRejectedLogin(std::string error);
    QCoro::Task<AppUser> _signInWithGoogleDesktop();
    QCoro::Task<AppUser> _addBranchDefaults(AppUser user);

    cloud::Auth& auth_;
    cloud::Firestore& db_;
    UserProfileService profileService_;
    std::shared_ptr<GoogleOAuthClient> google_;
    FirebaseAuthRepoOptions options_;
};
