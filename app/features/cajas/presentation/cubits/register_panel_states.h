#pragma once
// States of RegisterPanelFeed: what the register panel shows of one register, chosen afresh from every
// result of its session query. The pending transfer (the banner) rides on the two views that show it.

#include "features/cajas/domain/entities/register_movement.h"
#include "features/cajas/domain/entities/register_session.h"
#include "features/cajas/domain/entities/register_transfer.h"

#include <cstdint>
#include <optional>
#include <variant>
#include <vector>

// The first result of the session query is awaited.
struct RegisterPanelLoading {};
// The session query failed.
struct RegisterPanelFailed {};
// No open session.
struct RegisterPanelClosed {
    std::optional<RegisterTransfer> pending;  // the first transfer waiting for this register's decision
};
// An open session and its movements.
struct RegisterPanelOpen {
    RegisterSession session;
    // Waiting: the movements' first result is awaited; Failed: their query failed (the movements last
    // listed stay); Listed: `movements` is the session's list.
    enum class Movements { Waiting, Failed, Listed };
    Movements movementsState = Movements::Waiting;
    std::vector<RegisterMovement> movements;  // the session's, newest first
    std::int64_t theoreticalCents = 0;        // opening pesos plus the signed movements, in cents
    std::optional<RegisterTransfer> pending;
};

using RegisterPanelState =
    std::variant<RegisterPanelLoading, RegisterPanelFailed, RegisterPanelClosed, RegisterPanelOpen>;
