#pragma once
// Follows one register for the register panel: its sessions (the open one decides the view), the open
// session's movements and the transfers waiting for its decision, three live queries held for the feed's
// life, and publishes what the panel shows as one typed state.
//
//   RegisterPanelFeed feed(repo, "caja-1");
//   auto sub = feed.listen([](const RegisterPanelState& s) { ... });
//   feed.start();
//
// The movements are read with the index on register and time from the session's opening on, plus one
// query on the session's id for the movements that query cannot see (no stored time, or a time stored as
// text); each movement once, and the session scoping of the ledger still runs on the result. Without a
// stored opening time the register's whole history is read and scoped.

#include "features/cajas/domain/repos/register_ledger_repo.h"
#include "features/cajas/presentation/cubits/register_panel_states.h"
#include "viewkit/cubit.h"

#include <memory>
#include <string>

class RegisterPanelFeed : public viewkit::Cubit<RegisterPanelState> {
public:
    // The repository outlives the feed.
    RegisterPanelFeed(RegisterLedgerRepo& repo, std::string registerId, QObject* parent = nullptr);
    ~RegisterPanelFeed() override;

    // Starts the session and transfer queries; later calls do nothing.
    void start();
    // Ends the three queries.
    void close() override;

    // The figures are known: the session's state and, for an open session, its movements.
    bool figuresKnown() const;

private:
    struct Live;

    void onSessions(const std::vector<RegisterSession>& sessions);
    void onSessionsFailed();
    void followMovements(const RegisterSession& session);
    void stopMovements();
    void onMovements();
    void onMovementsFailed();
    void onTransfers(std::vector<RegisterTransfer> transfers);
    void publishView();

    RegisterLedgerRepo& repo_;
    std::string registerId_;
    std::unique_ptr<Live> live_;
};
