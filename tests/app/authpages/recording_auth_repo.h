/*
 * Lets a test drive code that depends on the repository without a cloud behind it. Each override
 * first appends a row to one shared list and only then throws or answers, so a failed call leaves
 * its trace too and the rows keep the order of the calls. The preset user and error texts are read
 * when a call runs, so the test has to set them before the code under test gets there.
 */
#pragma once
// An AuthRepo that records every call with its arguments and answers with what the test set.

#include "features/auth/domain/repos/auth_repo.h"

#include <stdexcept>
#include <string>
#include <vector>

class RecordingAuthRepo : public AuthRepo {
public:
    std::vector<std::vector<std::string>> calls;  // name, then the arguments
    std::optional<AppUser> user;                  // answer of the sign-in, sign-up and current-user calls
    // An unset text lets the call succeed. loginError serves both the password and the Google
    // sign-in.
    std::optional<std::string> loginError, registerError, updateOrgError;

    // Matches the recorded name, which can be shorter than the method's: "login" finds
    // loginWithEmailPassword. A name without calls gives an empty list. front() needs a non-empty
    // row, which holds because the overrides put the name first.
    std::vector<std::vector<std::string>> callsNamed(const std::string& name) const {
        std::vector<std::vector<std::string>> out;
        for (const auto& c : calls)
            if (c.front() == name) out.push_back(c);
        return out;
    }

    QCoro::Task<std::optional<AppUser>> getCurrentUser() override {
        calls.push_back({"getCurrentUser"});
        co_return user;
    }
    QCoro::Task<std::optional<AppUser>> loginWithEmailPassword(std::string email, std::string password) override {
        calls.push_back({"login", email, password});
        if (loginError) throw std::runtime_error(*loginError);
        co_return user;
    }
    QCoro::Task<std::optional<AppUser>> signInWithGoogle() override {
        calls.push_back({"google"});
        if (loginError) throw std::runtime_error(*loginError);
        co_return user;
    }
    QCoro::Task<std::optional<AppUser>> registerWithEmailPassword(std::string name, std::string lastName,
                                                                  std::string email, std::string password) override {
        calls.push_back({"register", name, lastName, email, password});
        if (registerError) throw std::runtime_error(*registerError);
        co_return user;
    }
    QCoro::Task<void> logout() override {
        calls.push_back({"logout"});
        co_return;
    }
    QCoro::Task<void> updateOrgId(std::string uid, std::string orgId) override {
        calls.push_back({"updateOrgId", uid, orgId});
        if (updateOrgError) throw std::runtime_error(*updateOrgError);
        co_return;
    }
    QCoro::Task<void> updateBranchId(std::string uid, std::string branchId) override {
        calls.push_back({"updateBranchId", uid, branchId});
        co_return;
    }
    QCoro::Task<std::optional<cloud::Map>> fetchRawProfile() override {
        calls.push_back({"fetchRawProfile"});
        co_return std::nullopt;
    }
};
