#include "features/cajas/presentation/cubits/caja_cubit.h"

#include <QPointer>

CajaCubit::CajaCubit(std::shared_ptr<CajasRepo> repo, QObject* parent)
    : viewkit::Cubit<CajaState>(CajaInitial{}, parent), repo_(std::move(repo)) {}

QCoro::Task<void> CajaCubit::fetchCajasByCajaId(std::string cajaId) {
    QPointer<CajaCubit> self(this);
    auto repo = repo_;
    publish(CajaLoading{});
    try {
        Caja caja = co_await repo->getCajaByCajaId(cajaId);
        if (self) publish(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) publish(CajaError{});
    }
}

QCoro::Task<void> CajaCubit::subtractCashFromCaja(CashBreakdown breakdown, std::string cajaId) {
    QPointer<CajaCubit> self(this);
    auto repo = repo_;
    publish(CajaUploading{});
    try {
        co_await repo->subtractCashFromCaja(breakdown, cajaId);
        Caja caja = co_await repo->getCajaByCajaId(cajaId);
        if (self) publish(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) publish(CajaError{});
    }
}

QCoro::Task<void> CajaCubit::updateCaja(std::string cajaId, cloud::Map data) {
    QPointer<CajaCubit> self(this);
    auto repo = repo_;
    publish(CajaUploading{});
    try {
        co_await repo->updateCaja(cajaId, std::move(data));
        Caja caja = co_await repo->getCajaByCajaId(cajaId);
        if (self) publish(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) publish(CajaError{});
    }
}
