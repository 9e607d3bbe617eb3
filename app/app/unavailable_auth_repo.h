#pragma once
// The authentication repository used when the cloud cannot be reached at start-up: nobody is signed in
// and every sign-in fails with the cause, so the home shows the sign-in page (with the failure's notice)
// instead of waiting forever.

#include "features/auth/domain/repos/auth_repo.h"

#include <stdexcept>
#include <string>

class UnavailableAuthRepo : public AuthRepo {
public:
    explicit UnavailableAuthRepo(std::string cause) : cause_(std::move(cause)) {}

    QCoro::Task<std::optional<AppUser>> getCurrentUser() override { co_return std::nullopt; }
    QCoro::Task<std::optional<AppUser>> loginWithEmailPassword(std::string, std::string) override {
        fail();
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<AppUser>> signInWithGoogle() override {
        fail();
        co_return std::nullopt;
    }
    QCoro::Task<std::optional<AppUser>> registerWithEmailPassword(std::string, std::string, std::string,
                                                                  std::string) override {
        throw std::runtime_error("Register failed: Exception: " + cause_);
        co_return std::nullopt;
    }
    QCoro::Task<void> logout() override { co_return; }
    QCoro::Task<void> updateOrgId(std::string, std::string) override {
        fail();
        co_return;
    }
    QCoro::Task<void> updateBranchId(std::string, std::string) override {
        fail();
        co_return;
    }
    QCoro::Task<std::optional<cloud::Map>> fetchRawProfile() override { co_return std::nullopt; }

private:
    [[noreturn]] void fail() const { throw std::runtime_error("Exception: " + cause_); }
    std::string cause_;
};
