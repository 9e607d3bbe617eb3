#pragma once
// The register documents the register function keeps, as the register panel follows them: its sessions,
// its cash movements and the transfers addressed to it, each a live query; and the organisation's hub
// registers a transfer may go to. Nothing here writes: every change is a register operation.

#include "cloud/firestore.h"
#include "features/cajas/domain/entities/hub_register.h"
#include "features/cajas/domain/entities/register_movement.h"
#include "features/cajas/domain/entities/register_session.h"
#include "features/cajas/domain/entities/register_transfer.h"

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <functional>
#include <optional>
#include <string>
#include <vector>

class RegisterLedgerRepo {
public:
    template <typename T>
    using ListListener = std::function<void(std::vector<T>)>;
    using ErrorListener = std::function<void()>;

    virtual ~RegisterLedgerRepo() = default;

    // Each watch delivers the whole result on every change (or an error) until the registration is removed;
    // it may throw when the database cannot be reached at all.
    // The register's sessions, in the order the store delivers them.
    virtual cloud::ListenerRegistration watchSessions(const std::string& registerId,
                                                      ListListener<RegisterSession> onList, ErrorListener onError) = 0;
    // The register's movements; with `since`, only those stamped at or after it (read from the index on
    // register and time), without it every movement the register ever had.
    virtual cloud::ListenerRegistration watchMovements(const std::string& registerId,
                                                       std::optional<cloud::Timestamp> since,
                                                       ListListener<RegisterMovement> onList,
                                                       ErrorListener onError) = 0;
    // The register's movements recorded for one session (those a time query cannot see: no stored time,
    // or a time stored as text).
    virtual cloud::ListenerRegistration watchSessionMovements(const std::string& registerId,
                                                              const std::string& sessionId,
                                                              ListListener<RegisterMovement> onList,
                                                              ErrorListener onError) = 0;
    // The transfers addressed to the register that wait for its decision.
    virtual cloud::ListenerRegistration watchPendingTransfers(const std::string& registerId,
                                                              ListListener<RegisterTransfer> onList,
                                                              ErrorListener onError) = 0;
    // The organisation's hub registers other than `exceptId`, in the order the read gives them.
    virtual QCoro::Task<std::vector<HubRegister>> hubRegisters(std::string orgId, std::string exceptId) = 0;
};
