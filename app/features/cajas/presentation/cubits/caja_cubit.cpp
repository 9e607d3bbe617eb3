#include "features/cajas/presentation/cubits/caja_cubit.h"

#include "platform/log.h"

#include <QPointer>

CajaCubit::CajaCubit(CajasRepo& repo, QObject* parent)
    : viewkit::Cubit<CajaState>(CajaInitial{}, parent), repo_(repo) {}

CajaCubit::~CajaCubit() { following_.remove(); }

void CajaCubit::close() {
    following_.remove();
    viewkit::Cubit<CajaState>::close();
}

void CajaCubit::follow(const std::string& cajaId) {
    following_.remove();
    followedId_ = cajaId;
    latest_.reset();
    const std::uint64_t generation = ++generation_;
    if (isClosed() || cajaId.empty()) return;
    QPointer<CajaCubit> self(this);
    try {
        following_ = repo_.watchCaja(
            cajaId,
            [self, generation](const Caja& caja) {
                if (!self || self->generation_ != generation) return;
                const bool first = !self->latest_;  // the register as it stood when following began
                self->latest_ = caja;
                // A read or write of this state holder in progress publishes its own result first.
                if (self->is<CajaLoading>() || self->is<CajaUploading>()) {
                    if (!first) self->heardDuringOperation_ = true;
                    return;
                }
                self->publishIfChanged(caja);
            },
            [cajaId](const std::string& error) {
                // The register shown stays: a listener that failed tells nothing about the register itself.
                corvane::log::console("⚠️ [CajaCubit] la caja " + cajaId + " dejó de seguirse: " + error);
            });
    } catch (const std::exception& e) {
        corvane::log::console("⚠️ [CajaCubit] no se pudo seguir la caja " + cajaId + ": " + e.what());
    }
}

void CajaCubit::publishIfChanged(const Caja& caja) {
    if (const auto* shown = as<CajaLoaded>(); shown && shown->cajas == std::vector<Caja>{caja}) return;
    publish(CajaLoaded{{caja}});
}

void CajaCubit::startOperation(CajaState state) {
    heardDuringOperation_ = false;
    publish(std::move(state));
}

void CajaCubit::endOperation(CajaState result) {
    const bool loaded = std::holds_alternative<CajaLoaded>(result);
    publish(std::move(result));
    // The register changed while the operation read it: what its document says now is the newer word.
    if (std::exchange(heardDuringOperation_, false) && loaded && latest_) publishIfChanged(*latest_);
}

QCoro::Task<void> CajaCubit::fetchCajasByCajaId(std::string cajaId) {
    QPointer<CajaCubit> self(this);
    CajasRepo& repo = repo_;
    follow(cajaId);
    startOperation(CajaLoading{});
    try {
        auto task1 = repo.getCajaByCajaId(cajaId);  // the call outside the co_await (GCC 12 temporaries)
        Caja caja = co_await std::move(task1);
        if (self) endOperation(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) endOperation(CajaError{});
    }
}

QCoro::Task<void> CajaCubit::subtractCashFromCaja(CashBreakdown breakdown, std::string cajaId) {
    QPointer<CajaCubit> self(this);
    CajasRepo& repo = repo_;
    if (cajaId != followedId_) follow(cajaId);  // the state shows the register read last: that one is followed
    startOperation(CajaUploading{});
    try {
        auto task2 =
            repo.subtractCashFromCaja(breakdown, cajaId);  // the call outside the co_await (GCC 12 temporaries)
        co_await std::move(task2);
        if (!self) co_return;                       // the screen went, and its repository may have gone with it
        auto task3 = repo.getCajaByCajaId(cajaId);  // the call outside the co_await (GCC 12 temporaries)
        Caja caja = co_await std::move(task3);
        if (self) endOperation(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) endOperation(CajaError{});
    }
}

QCoro::Task<void> CajaCubit::updateCaja(std::string cajaId, cloud::Map data) {
    QPointer<CajaCubit> self(this);
    CajasRepo& repo = repo_;
    if (cajaId != followedId_) follow(cajaId);  // the state shows the register read last: that one is followed
    startOperation(CajaUploading{});
    try {
        auto task4 = repo.updateCaja(cajaId, std::move(data));  // the call outside the co_await (GCC 12 temporaries)
        co_await std::move(task4);
        if (!self) co_return;                       // the screen went, and its repository may have gone with it
        auto task5 = repo.getCajaByCajaId(cajaId);  // the call outside the co_await (GCC 12 temporaries)
        Caja caja = co_await std::move(task5);
        if (self) endOperation(CajaLoaded{{std::move(caja)}});
    } catch (const std::exception&) {
        if (self) endOperation(CajaError{});
    }
}
