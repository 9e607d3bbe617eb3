#pragma once
// Keeps the active register for the sales screen, the orders view and the settings screen, live: the
// register read last is followed, and a change of its document (written by the settings of another
// terminal or by an administrator: a count required or not, its flags, its limit) is published as
// CajaLoaded at once, as the branch's status is. Operations never fail towards their caller: a failure
// becomes CajaError.

#include "features/cajas/domain/repos/cajas_repo.h"
#include "features/cajas/presentation/cubits/caja_states.h"
#include "viewkit/cubit.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class CajaCubit : public viewkit::Cubit<CajaState> {
public:
    // The repository is shared and outlives the state holder.
    explicit CajaCubit(CajasRepo& repo, QObject* parent = nullptr);
    ~CajaCubit() override;

    // Reads the register (CajaLoading, then CajaLoaded or CajaError) and from then on follows its document
    // until another register is fetched or the state holder closes.
    QCoro::Task<void> fetchCajasByCajaId(std::string cajaId);
    QCoro::Task<void> subtractCashFromCaja(CashBreakdown breakdown, std::string cajaId);
    QCoro::Task<void> updateCaja(std::string cajaId, cloud::Map data);

    CajasRepo& repo() { return repo_; }
    void close() override;

private:
    // Follows registers/<cajaId> from now on, in place of the register followed before.
    void follow(const std::string& cajaId);
    void publishIfChanged(const Caja& caja);
    // A read or write: its own states first, then what the document said meanwhile, when it said something.
    void startOperation(CajaState state);
    void endOperation(CajaState result);

    CajasRepo& repo_;
    cloud::ListenerRegistration following_;
    std::string followedId_;
    std::uint64_t generation_ = 0;  // of the register followed; a late answer for an earlier one is dropped
    std::optional<Caja> latest_;    // the followed register as its document last said
    bool heardDuringOperation_ = false;
};
