#pragma once
// A scripted AuthRepo: each operation returns what the test put in, or throws the text given.

#include "features/auth/domain/repos/auth_repo.h"
#include "viewkit/completer.h"

#include <deque>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

class FakeAuthRepo : public AuthRepo {
public:
    struct Result {
        std::optional<AppUser> user;
        std::optional<std::string> error;  // throw std::runtime_error(error) instead
        bool unreachable = false;          // ... or AuthConnectionError(error): the cloud was not reached
        bool refused = false;              // ... or AuthAccountRefused(error): the account itself was refused
    };

    // getCurrentUser answers from this queue first, then from `currentUser`.
    std::deque<Result> currentUserAnswers;
    Result currentUser;
    Result loginAnswer, googleAnswer, registerAnswer;
    std::optional<std::string> logoutError, updateOrgError, updateBranchError;
    std::optional<cloud::Map> profile;

    std::vector<std::string> calls;
    // When set, getCurrentUser waits for it (a session check still under way).
    std::shared_ptr<viewkit::Completer<bool>> gate;
    // When set, fetchRawProfile waits for it.
    std::shared_ptr<viewkit::Completer<bool>> profileGate;

    QCoro::Task<std::optional<AppUser>> getCurrentUser() override {
        calls.push_back("getCurrentUser");
        if (gate) co_await gate->future();
        Result r = currentUser;
        if (!currentUserAnswers.empty()) {
            r = currentUserAnswers.front();
            currentUserAnswers.pop_front();
        }
        co_return answer(r);
    }
    QCoro::Task<std::optional<AppUser>> loginWithEmailPassword(std::string email, std::string password) override {
        calls.push_back("loginWithEmailPassword " + email + " " + password);
        co_return answer(loginAnswer);
    }
    QCoro::Task<std::optional<AppUser>> signInWithGoogle() override {
        calls.push_back("signInWithGoogle");
        co_return answer(googleAnswer);
    }
    QCoro::Task<std::optional<AppUser>> registerWithEmailPassword(std::string name, std::string lastName,
                                                                  std::string email, std::string) override {
        calls.push_back("registerWithEmailPassword " + name + " " + lastName + " " + email);
        co_return answer(registerAnswer);
    }
    QCoro::Task<void> logout() override {
        calls.push_back("logout");
        if (logoutError) throw std::runtime_error(*logoutError);
        co_return;
    }
    QCoro::Task<void> updateOrgId(std::string uid, std::string orgId) override {
        calls.push_back("updateOrgId " + uid + " " + orgId);
        if (updateOrgError) throw std::runtime_error(*updateOrgError);
        co_return;
    }
    QCoro::Task<void> updateBranchId(std::string uid, std::string branchId) override {
        calls.push_back("updateBranchId " + uid + " " + branchId);
        if (updateBranchError) throw std::runtime_error(*updateBranchError);
        co_return;
    }
    QCoro::Task<std::optional<cloud::Map>> fetchRawProfile() override {
        calls.push_back("fetchRawProfile");
        if (profileGate) co_await profileGate->future();
        co_return profile;
    }
    // What withBranchDefaults adds for each branch (nothing for a branch not listed, as for a branch
    // document that is not there).
    struct BranchDefaults {
        std::optional<std::string> warehouse, cash;
        std::map<std::string, std::string> warehouseNames, registerNames;
    };
    std::map<std::string, BranchDefaults> branches;
    QCoro::Task<AppUser> withBranchDefaults(AppUser user) override {
        calls.push_back("withBranchDefaults " + user.branchId.value_or(""));
        if (auto it = branches.find(user.branchId.value_or("")); it != branches.end()) {
            user.defaultWarehouseId = it->second.warehouse;
            user.defaultRegisterId = it->second.cash;
            user.warehouseNames = it->second.warehouseNames;
            user.registerNames = it->second.registerNames;
        }
        co_return user;
    }

private:
    static std::optional<AppUser> answer(const Result& r) {
        if (r.error && r.unreachable) throw AuthConnectionError(*r.error);
        if (r.error && r.refused) throw AuthAccountRefused(*r.error);
        if (r.error) throw std::runtime_error(*r.error);
        return r.user;
    }
};
