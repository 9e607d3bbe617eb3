#pragma once
// The cashier's session: the signed-in user, every session operation, and the operational selection
// (the active warehouse and the active cash, card and transfer registers of the active branch, each
// chosen from a list resolved from the user's membership).
//
//   auto& auth = AppScope::of(this).get<AuthCubit>();
//   auth.login("cajero@corvane.test", password);          // AuthLoading, then Authenticated / ...
//   if (auto user = auth.currentUser()) ... auth.activeCash() ...
//
// Operations are coroutines; they may be started without awaiting them (the state tells the outcome).

#include "features/auth/domain/repos/auth_repo.h"
#include "features/auth/presentation/cubits/auth_states.h"
#include "viewkit/cubit.h"

#include <QPointer>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class AuthCubit : public viewkit::Cubit<AuthState> {
public:
    // logoutPause: the pause between AuthLoading and the sign-out (tests shorten it).
    explicit AuthCubit(AuthRepo& repo, std::chrono::milliseconds logoutPause = std::chrono::milliseconds(100));

    QCoro::Task<void> checkAuth();
    QCoro::Task<void> login(std::string email, std::string password);
    QCoro::Task<void> loginWithGoogle();
    // Sign-up ("register" is a reserved word in C++).
    QCoro::Task<void> registerUser(std::string name, std::string lastName, std::string email, std::string password);
    QCoro::Task<void> logout();
    // The cloud ended the session (it expired or was revoked): back to the sign-in page, saying why. The
    // operational selection stays, as after a sign-out. Nothing happens when nobody is signed in here.
    void sessionEnded();
    QCoro::Task<void> updateOrgId(std::string orgId);
    QCoro::Task<void> updateBranchId(std::string branchId);
    // Whether the user's branch is now branchId.
    QCoro::Task<bool> setCurrentBranch(std::string branchId);
    QCoro::Task<std::optional<cloud::Map>> fetchRawProfile();

    void resolveAvailableRegistersAndWarehouses();

    // Nothing happens for nullopt or for an id that is not in its list.
    void selectWarehouse(const std::optional<std::string>& id);
    void selectCashRegister(const std::optional<std::string>& id);
    void selectDebitRegister(const std::optional<std::string>& id);
    void selectTransferRegister(const std::optional<std::string>& id);

    // Display names; the id itself when there is none.
    std::string warehouseName(const std::string& id) const;
    std::string registerName(const std::string& id) const;

    const std::optional<AppUser>& currentUser() const { return currentUser_; }
    const std::vector<std::string>& availableWarehouses() const { return availableWarehouses_; }
    const std::vector<std::string>& cashRegisters() const { return cashRegisters_; }
    const std::vector<std::string>& debitRegisters() const { return debitRegisters_; }
    const std::vector<std::string>& transferRegisters() const { return transferRegisters_; }
    const std::optional<std::string>& activeWarehouse() const { return activeWarehouse_; }
    const std::optional<std::string>& activeCash() const { return activeCash_; }
    const std::optional<std::string>& activeDebit() const { return activeDebit_; }
    const std::optional<std::string>& activeTransfer() const { return activeTransfer_; }

    // What a failed sign-in shows, by the first rights code in the text: a rights rejection's own words
    // ("Usuario inactivo en el sistema (AUT401)", "Usuario sin rol de cashier (AUT403)", "Error al contactar
    // Firebase para perfil (AUT500)"); without a code "Usuario o Password incorrecto. (AUT400)".
    static std::string maskedLoginError(const std::string& errorText);
    // Trimmed, non-empty, first occurrence kept; the fallback when nothing else is found.
    static std::vector<std::string> resolvedIds(const cloud::Value& value, const std::optional<std::string>& fallback);

private:
    // Whether an operation begun under `generation` has been overtaken (or the holder destroyed).
    bool stale(const QPointer<AuthCubit>& self, std::uint64_t generation) const;
    // A re-read that found no user signs the session out: a new generation begins.
    void endSession();
    // The end of an update of the user's document and its re-read: the failure's notice and the session as
    // it was (or signed out when the re-read failed), or the re-read user made current with the selection
    // resolved again (true; the caller publishes it).
    bool settleUpdate(const std::optional<std::string>& failure, bool reread, std::optional<AppUser> user,
                      const std::string& errorPrefix);
    QCoro::Task<void> signIn(bool google, std::string email, std::string password);
    void emitStateForUser(const AppUser& user);
    void select(std::optional<std::string>& active, const std::vector<std::string>& list,
                const std::optional<std::string>& id);

    AuthRepo& repo_;
    std::chrono::milliseconds logoutPause_;
    // Sign-in, sign-up and sign-out each begin a new generation of the session. An operation begun under
    // an older one ends without publishing or touching the user, so a reply that arrives late (a profile
    // re-read finishing after the sign-out) never brings back a session that has ended.
    std::uint64_t generation_ = 0;
    std::optional<AppUser> currentUser_;
    std::vector<std::string> availableWarehouses_, cashRegisters_, debitRegisters_, transferRegisters_;
    std::optional<std::string> activeWarehouse_, activeCash_, activeDebit_, activeTransfer_;
};
