#pragma once
// Keeps the active register for the sales screen, the orders view and the settings screen. Operations never
// fail towards their caller: a failure becomes CajaError.

#include "features/cajas/domain/repos/cajas_repo.h"
#include "features/cajas/presentation/cubits/caja_states.h"
#include "viewkit/cubit.h"

#include <memory>

class CajaCubit : public viewkit::Cubit<CajaState> {
public:
    // The repository is shared and outlives the state holder.
    explicit CajaCubit(CajasRepo& repo, QObject* parent = nullptr);

    QCoro::Task<void> fetchCajasByCajaId(std::string cajaId);
    QCoro::Task<void> subtractCashFromCaja(CashBreakdown breakdown, std::string cajaId);
    QCoro::Task<void> updateCaja(std::string cajaId, cloud::Map data);

    CajasRepo& repo() { return repo_; }

private:
    CajasRepo& repo_;
};
