#pragma once
// The registers the terminal reads and the two changes it makes to them itself.

#include "cloud/firestore.h"
#include "features/cajas/domain/entities/caja.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <optional>
#include <string>

class CajasRepo {
public:
    virtual ~CajasRepo() = default;
    // Fails with "Error fetching caja: <cause>" (a missing register: "... Caja not found").
    virtual QCoro::Task<Caja> getCajaByCajaId(std::string cajaId) = 0;
    // The register, or nothing when its document is missing or empty; the document id is the register's id.
    // Read failures reach the caller as the store reports them.
    virtual QCoro::Task<std::optional<Caja>> findCaja(std::string cajaId) = 0;
    // The register's document, kept live until the returned registration is removed: each change (a count
    // required or not, its flags, its limit) as the register it now reads; a missing or unreadable document
    // and a failure of the listener as their text.
    using CajaListener = std::function<void(const Caja&)>;
    using CajaErrorListener = std::function<void(const std::string&)>;
    virtual cloud::ListenerRegistration watchCaja(const std::string& cajaId, CajaListener onCaja,
                                                  CajaErrorListener onError) = 0;
    // The register's sessions ("register-sessions" whose "registerId" is the register's id), kept live until
    // the returned registration is removed.
    virtual cloud::ListenerRegistration watchSessions(const std::string& cajaId, cloud::QueryListener onSnapshot,
                                                      cloud::ErrorListener onError) = 0;
    // Takes the change handed out from the register's counted cash; each denomination must cover itself.
    virtual QCoro::Task<void> subtractCashFromCaja(CashBreakdown breakdown, std::string cajaId) = 0;
    // A field update of the register with the given stored keys; fails with "Error updating caja: <cause>".
    virtual QCoro::Task<void> updateCaja(std::string cajaId, cloud::Map data) = 0;
};
