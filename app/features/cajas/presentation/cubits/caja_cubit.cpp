#include "features/cajas/presentation/cubits/caja_cubit.h"

#include <QPointer>

CajaCubit::CajaCubit(CajasRepo& repo, QObject* parent)
    : viewkit::Cubit<CajaState>(CajaInitial{}, parent), repo_(repo) {}

QCoro::Task<void> CajaCubit::fetchCajasByCajaId(std::string cajaId) {
    QPointer<CajaCubit> self(this);
    CajasRepo& repo = repo_;
    publish(CajaLoading{});
    try {
        auto task1 = repo.getCajaByCajaId(cajaId);  // the call outside the co_await (GCC 12 temporaries)
        Caja caja = co_await std::move(task1);
        if (self) publish(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) publish(CajaError{});
    }
}

QCoro::Task<void> CajaCubit::subtractCashFromCaja(CashBreakdown breakdown, std::string cajaId) {
    QPointer<CajaCubit> self(this);
    CajasRepo& repo = repo_;
    publish(CajaUploading{});
    try {
        auto task2 =
            repo.subtractCashFromCaja(breakdown, cajaId);  // the call outside the co_await (GCC 12 temporaries)
        co_await std::move(task2);
        if (!self) co_return;                       // the screen went, and its repository may have gone with it
        auto task3 = repo.getCajaByCajaId(cajaId);  // the call outside the co_await (GCC 12 temporaries)
        Caja caja = co_await std::move(task3);
        if (self) publish(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) publish(CajaError{});
    }
}

QCoro::Task<void> CajaCubit::updateCaja(std::string cajaId, cloud::Map data) {
    QPointer<CajaCubit> self(this);
    CajasRepo& repo = repo_;
    publish(CajaUploading{});
    try {
        auto task4 = repo.updateCaja(cajaId, std::move(data));  // the call outside the co_await (GCC 12 temporaries)
        co_await std::move(task4);
        if (!self) co_return;                       // the screen went, and its repository may have gone with it
        auto task5 = repo.getCajaByCajaId(cajaId);  // the call outside the co_await (GCC 12 temporaries)
        Caja caja = co_await std::move(task5);
        if (self) publish(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) publish(CajaError{});
    }
}
