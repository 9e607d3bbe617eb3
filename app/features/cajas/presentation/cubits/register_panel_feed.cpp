/*
 * Follows one register through up to four live queries and publishes a single view of it: loading,
 * failed, closed or open. The session query leads: an open session starts the movement queries,
 * and a closed or failed one stops them. Callbacks store what they received in the shared Live
 * record, and publishView builds the whole state anew from that record. Nothing is followed until
 * start() is called, and close() ends all the queries.
 */
#include "features/cajas/presentation/cubits/register_panel_feed.h"

#include "features/cajas/domain/register_ledger.h"

#include <QPointer>

#include <unordered_set>

struct RegisterPanelFeed::Live {
    // Stays set once start() has run, so the queries are set up a single time.
    bool started = false;
    cloud::ListenerRegistration sessions;
    cloud::ListenerRegistration byTimeQuery;
    cloud::ListenerRegistration bySessionQuery;
    cloud::ListenerRegistration transfers;

    // What the session query last gave: none while awaited, failed, or the open session (if any).
    bool sessionKnown = false;
    // Set together with sessionKnown, because a failure also ends the wait.
    bool sessionFailed = false;
    std::optional<RegisterSession> session;

    // The session the movement queries were made for, and their last results: each holds its last result;
    // the second is not asked for when the time query already reads every movement.
    std::string movementsKey;
    // Kept for onMovements, which scopes each later result by it.
    std::optional<corvane::DateTime> scopeFrom;
    std::optional<std::vector<RegisterMovement>> byTime, bySession;
    // Tells a second result still awaited from one that will not come.
    bool bySessionAsked = false;
    RegisterPanelOpen::Movements movementsState = RegisterPanelOpen::Movements::Waiting;
    std::vector<RegisterMovement> movements;

    // Not cleared with the session, since a closed register shows its pending transfer too.
    std::optional<RegisterTransfer> pending;
};

namespace {
// Which session the movements were read for: the same id and opening keep the movements already read.
std::string keyOf(const RegisterSession& s) {
    // The opening time is part of the key, so the same id opened at another time is read afresh.
    // Session "s1" opened at micros 5 and stored as a timestamp gives "s1|5|ts"; the suffix
    // matters because it decides which queries are made.
    return s.id + "|" + (s.openedAt ? std::to_string(s.openedAt->micros) : std::string("-")) +
           (s.openedAtIsTimestamp ? "|ts" : "");
}
}  // namespace

RegisterPanelFeed::RegisterPanelFeed(RegisterLedgerRepo& repo, std::string registerId, QObject* parent)
    : Cubit(RegisterPanelLoading{}, parent),
      repo_(repo),
      registerId_(std::move(registerId)),
      live_(std::make_unique<Live>()) {}

// Defined here, where Live is complete, as the unique_ptr needs in order to delete it.
RegisterPanelFeed::~RegisterPanelFeed() = default;

void RegisterPanelFeed::start() {
    if (live_->started || isClosed()) return;
    live_->started = true;
    // Turns null when this object is destroyed, so a callback arriving afterwards does nothing.
    QPointer<RegisterPanelFeed> self(this);
    try {
        live_->sessions = repo_.watchSessions(
            registerId_,
            [self](std::vector<RegisterSession> sessions) {
                if (self) self->onSessions(sessions);
            },
            [self] {
                if (self) self->onSessionsFailed();
            });
        live_->transfers = repo_.watchPendingTransfers(
            registerId_,
            [self](std::vector<RegisterTransfer> transfers) {
                if (self) self->onTransfers(std::move(transfers));
            },
            [self] {
                if (self) self->onTransfers({});  // no banner
            });
    } catch (const std::exception&) {
        onSessionsFailed();
    }
}

void RegisterPanelFeed::close() {
    // The listeners go before the base class closes, so none is left to publish into a closed
    // state holder.
    live_->sessions.remove();
    live_->transfers.remove();
    stopMovements();
    Cubit::close();
}

bool RegisterPanelFeed::figuresKnown() const {
    // Closed and failed views wait for no movements and count as known, as does an open session
    // whose movements failed.
    if (is<RegisterPanelLoading>()) return false;
    const auto* open = as<RegisterPanelOpen>();
    return !open || open->movementsState != RegisterPanelOpen::Movements::Waiting;
}

void RegisterPanelFeed::onSessions(const std::vector<RegisterSession>& sessions) {
    live_->sessionKnown = true;
    live_->sessionFailed = false;
    live_->session = registers::openSessionOf(sessions);
    if (live_->session)
        followMovements(*live_->session);
    else
        stopMovements();
    // Published even while the movements are awaited, so the open session appears before its
    // figures.
    publishView();
}

void RegisterPanelFeed::onSessionsFailed() {
    live_->sessionKnown = true;
    live_->sessionFailed = true;
    live_->session.reset();
    stopMovements();
    publishView();
}

void RegisterPanelFeed::stopMovements() {
    live_->byTimeQuery.remove();
    live_->bySessionQuery.remove();
    // An empty key makes the next open session query again, even if it is the same one.
    live_->movementsKey.clear();
    live_->byTime.reset();
    live_->bySession.reset();
    live_->movements.clear();
    live_->movementsState = RegisterPanelOpen::Movements::Waiting;
}

void RegisterPanelFeed::followMovements(const RegisterSession& session) {
    const std::string key = keyOf(session);
    // Session results can repeat without a new opening; querying again would drop the rows already
    // read and return the panel to waiting.
    if (live_->byTimeQuery.active() && key == live_->movementsKey) return;  // same session: same movements
    stopMovements();
    // Must follow stopMovements, which clears the key.
    live_->movementsKey = key;
    live_->scopeFrom = session.openedAt;
    // The session's movements, straight from the index on register and time. Without a stored opening
    // time the whole history is read and scoped.
    const std::optional<cloud::Timestamp> since =
        session.openedAtIsTimestamp ? std::optional(session.openedAt->toTimestamp()) : std::nullopt;
    // Settled before either watch is made, because onMovements reads it as soon as a result
    // arrives.
    live_->bySessionAsked = since && !session.id.empty();
    QPointer<RegisterPanelFeed> self(this);
    auto failed = [self] {
        if (self) self->onMovementsFailed();
    };
    try {
        live_->byTimeQuery = repo_.watchMovements(
            registerId_, since,
            [self](std::vector<RegisterMovement> rows) {
                if (!self) return;
                self->live_->byTime = std::move(rows);
                self->onMovements();
            },
            failed);
        if (live_->bySessionAsked)
            live_->bySessionQuery = repo_.watchSessionMovements(
                registerId_, session.id,
                [self](std::vector<RegisterMovement> rows) {
                    if (!self) return;
                    self->live_->bySession = std::move(rows);
                    self->onMovements();
                },
                failed);
    } catch (const std::exception&) {
        // Not published here: onSessions, the caller, publishes as soon as this returns.
        live_->movementsState = RegisterPanelOpen::Movements::Failed;
    }
}

void RegisterPanelFeed::onMovements() {
    Live& l = *live_;
    // Waits for both results, so that a partial list is not summed and shown as the session's
    // cash.
    if (!l.byTime || (l.bySessionAsked && !l.bySession)) return;
    // Both result sets, each movement once, scoped to the session.
    std::vector<RegisterMovement> rows = *l.byTime;
    // Rows a, b by time and b, c by session give a, b, c. Adding b twice would count its amount
    // twice in the cash.
    if (l.bySession) {
        std::unordered_set<std::string> seen;
        for (const auto& r : rows) seen.insert(r.id);
        for (const auto& m : *l.bySession)
            if (seen.insert(m.id).second) rows.push_back(m);
    }
    // Sorted after merging, since the appended rows stand out of order. Scoping matters most when
    // the time query read the whole history.
    l.movements = registers::scopeToSession(registers::transactionsNewestFirst(std::move(rows)), l.scopeFrom);
    l.movementsState = RegisterPanelOpen::Movements::Listed;
    publishView();
}

void RegisterPanelFeed::onMovementsFailed() {
    // Rows listed earlier stay in the record; only their state changes.
    live_->movementsState = RegisterPanelOpen::Movements::Failed;
    publishView();
}

void RegisterPanelFeed::onTransfers(std::vector<RegisterTransfer> transfers) {
    if (transfers.empty())
        live_->pending.reset();
    else
        live_->pending = std::move(transfers.front());
    // Before the sessions are known, or after they failed, the transfer is just stored; the next
    // session result publishes it.
    if (live_->sessionKnown && !live_->sessionFailed) publishView();
}

void RegisterPanelFeed::publishView() {
    const Live& l = *live_;
    if (!l.sessionKnown) return publish(RegisterPanelLoading{});
    // Checked before the session, which is empty after a failure too and would otherwise show the
    // register as closed.
    if (l.sessionFailed) return publish(RegisterPanelFailed{});
    if (!l.session) return publish(RegisterPanelClosed{l.pending});
    RegisterPanelOpen open;
    open.session = *l.session;
    open.movementsState = l.movementsState;
    open.movements = l.movements;
    // While movements are awaited the list is empty and this equals the opening cash alone;
    // figuresKnown tells the two cases apart.
    open.theoreticalCents = registers::theoreticalCashCents(open.session, open.movements);
    open.pending = l.pending;
    publish(std::move(open));
}
