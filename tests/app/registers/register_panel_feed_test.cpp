// The register panel's feed on the real SQLite store: the session decides the state, the open session's
// movements come from the time index plus the session's own (each once, scoped to the session), the
// pending transfer rides on the state, and every change arrives live.
#include "features/cajas/data/firebase_register_ledger_repo.h"
#include "features/cajas/presentation/cubits/register_panel_feed.h"
#include "support/store_fixture.h"

#include <gtest/gtest.h>

using namespace std::chrono_literals;
using cloud::Map;

namespace {

// Checks the feed that turns a register's stored session, movements and pending transfer into one
// panel state. The fixture builds the real repository over the test store; follow() starts a feed
// for a register and records in seen the states it emits. Tests write documents first, start the
// feed, then spin the event loop until the state they expect appears, because results arrive
// asynchronously. Amounts are stored in pesos while the expected figures are in cents, and times
// are offsets from one fixed opening instant. The last test swaps in a repository that refuses or
// breaks single queries, to see which part of the state gives way.
const cloud::Timestamp kOpened = cloud::Timestamp::fromMillis(1'741'165'620'000);
// kOpened falls on a whole second, so an offset in seconds survives being written as Qt::ISODate
// text, which carries no milliseconds.
cloud::Timestamp at(int seconds) { return cloud::Timestamp{kOpened.micros + seconds * 1'000'000LL}; }

// The openedAt field is always written: a null argument stores a null value, which is how the case
// without an opening time is built. The id field is fixed to s1, so a second session has to
// overwrite it.
Map session(const char* status, cloud::Value openedAt = kOpened, double base = 100) {
    return Map{
        {"id", "s1"}, {"registerId", "caja-1"}, {"status", status}, {"openedAt", openedAt}, {"baseCashMXN", base}};
}
Map movement(const char* type, double amount, cloud::Value time, const char* sessionId = "s1",
             const char* registerId = "caja-1") {
    Map m{{"registerId", registerId}, {"sessionId", sessionId}, {"type", type}, {"amount", amount}};
    // A null time leaves the field out altogether. A range query on timestamp then cannot return
    // the document, and only the query by session can find it.
    if (!time.isNull()) m.set("timestamp", time);
    return m;
}

class RegisterPanelFeedTest : public StoreTest {
protected:
    // Table tests call this again for each row, on top of the run gtest makes itself, so it has to
    // rebuild what a row uses.
    void SetUp() override {
        StoreTest::SetUp();
        repo = std::make_unique<FirebaseRegisterLedgerRepo>(*db);
    }
    // The feed holds the repository by reference and goes first. Table tests run this by hand and
    // gtest runs it once more, which works because resetting an empty pointer does nothing.
    void TearDown() override {
        feed.reset();
        repo.reset();
    }
    RegisterPanelFeed& follow(const std::string& registerId = "caja-1") {
        feed = std::make_unique<RegisterPanelFeed>(*repo, registerId);
        // Listening begins before start(), so a state emitted while the queries are being set up
        // is recorded as well.
        sub = feed->listen([this](const RegisterPanelState& s) { seen.push_back(s); });
        feed->start();
        return *feed;
    }
    // Null while the state is anything but open. The other helpers ask again on each call instead
    // of keeping the pointer across a state change.
    const RegisterPanelOpen* open() const { return feed->as<RegisterPanelOpen>(); }
    bool listed() const { return open() && open()->movementsState == RegisterPanelOpen::Movements::Listed; }
    // Dereferences open() unchecked, so call it only after listed() has held.
    std::vector<std::string> ids() const {
        std::vector<std::string> out;
        for (const auto& m : open()->movements) out.push_back(m.id);
        return out;
    }

    std::unique_ptr<FirebaseRegisterLedgerRepo> repo;
    std::unique_ptr<RegisterPanelFeed> feed;
    viewkit::Subscription sub;
    // Grows with each emission and is not emptied by SetUp; a test that judges a stretch of states
    // clears it at the start of that stretch.
    std::vector<RegisterPanelState> seen;
};

TEST_F(RegisterPanelFeedTest, SessionDecidesTheState) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, Map>> docs;
        const char* state;  // "closed" or "open"
        // Compared only when the panel is open, so the zeros in the closed rows are fillers.
        std::int64_t cents;
    };
    const Case cases[] = {
        {"no session", {}, "closed", 0},
        {"another register's open session",
         {{"register-sessions/x", Map{{"registerId", "caja-2"}, {"status", "open"}}}},
         "closed",
         0},
        {"only a closed session", {{"register-sessions/s0", session("closed")}}, "closed", 0},
        {"an open session in capitals", {{"register-sessions/s1", session("OPENED", kOpened, 250)}}, "open", 25000},
    };
    for (const auto& c : cases) {
        SetUp();
        if (!c.docs.empty()) store->bulkSet(c.docs);
        follow();
        // Runs before the event loop has turned, so the feed has to admit it knows nothing yet
        // instead of showing a closed register with zero cash.
        EXPECT_FALSE(feed->figuresKnown()) << c.name;  // nothing has arrived yet
        ASSERT_TRUE(testsupport::spinUntil([&] { return feed->figuresKnown(); }, 5s)) << c.name;
        EXPECT_EQ(feed->is<RegisterPanelClosed>(), std::string(c.state) == "closed") << c.name;
        if (open()) {
            EXPECT_EQ(open()->theoreticalCents, c.cents) << c.name;
        }
        TearDown();
    }
}

TEST_F(RegisterPanelFeedTest, TheSessionsMovementsOnceEachScopedAndNewestFirst) {
    // Stored as text, this time is outside a range over timestamps, because the store compares
    // values within one type. The movement has to arrive through the session's own query and still
    // be sorted by its time.
    const QString isoLater = QDateTime::fromMSecsSinceEpoch(at(30).toMillis()).toString(Qt::ISODate);
    // The rows cover both edges of the scope: one exactly at the opening counts, one a second
    // earlier does not, even though it names s1. The untimed row of s0 and the row of caja-2 must
    // stay out too.
    store->bulkSet({{"register-sessions/s1", session("open")},
                    {"register-transactions/timed", movement("sale", 50, at(10))},
                    {"register-transactions/exact", movement("deposit", 1, kOpened)},
                    {"register-transactions/untimed", movement("income", 20, cloud::Value())},
                    {"register-transactions/text", movement("sale", 7, isoLater.toStdString())},
                    {"register-transactions/before", movement("sale", 999, at(-1))},
                    {"register-transactions/earlier", movement("income", 1000, cloud::Value(), "s0")},
                    {"register-transactions/elsewhere", movement("sale", 5, at(5), "s9", "caja-2")}});
    follow();
    ASSERT_TRUE(testsupport::spinUntil([&] { return listed(); }, 5s));
    // Offsets 30, 10 and 0 seconds give the order, and the movement without a time goes last. The
    // timed rows match both queries, so a missing merge by id would show here as repeated ids.
    EXPECT_EQ(ids(), (std::vector<std::string>{"text", "timed", "exact", "untimed"}));
    // The sum is 17800 cents. Counting the early sale would add 99900, and counting a timed row
    // twice would add its amount again.
    EXPECT_EQ(open()->theoreticalCents, 10000 + 5000 + 100 + 2000 + 700);

    // A movement written now arrives in place; the session re-read with a new figure keeps the rows and
    // never goes back to waiting.
    seen.clear();
    put("register-transactions/out", movement("withdrawal", 30, at(60)));
    ASSERT_TRUE(testsupport::spinUntil([&] { return listed() && open()->movements.size() == 5; }, 5s));
    EXPECT_EQ(ids().front(), "out");
    EXPECT_EQ(open()->theoreticalCents, 17800 - 3000);
    patch("register-sessions/s1", Map{{"baseCashMXN", 200}});
    // Base 200 is 20000 cents, plus the 7800 of inflows, minus the 3000 withdrawn: 24800.
    ASSERT_TRUE(testsupport::spinUntil([&] { return open() && open()->theoreticalCents == 24800; }, 5s));
    // Polling sees just the latest state, so a brief return to waiting could slip past it. The
    // recorded states show each step since the clear.
    for (const auto& s : seen) {
        const auto* o = std::get_if<RegisterPanelOpen>(&s);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(o->movementsState, RegisterPanelOpen::Movements::Listed);
    }
}

TEST_F(RegisterPanelFeedTest, WithoutAStoredOpeningTimeTheWholeHistoryIsRead) {
    struct Case {
        const char* name;
        cloud::Value openedAt;
        std::int64_t cents;
    };
    // Text times are scoped on the terminal; no time keeps every movement.
    const Case cases[] = {
        {"no opening time", cloud::Value(), 10000 + 99900 + 5000},
        {"an opening time as text",
         QDateTime::fromMSecsSinceEpoch(kOpened.toMillis()).toString(Qt::ISODate).toStdString(), 10000 + 5000},
    };
    for (const auto& c : cases) {
        SetUp();
        // The early sale belongs to s0, so the query by session s1 cannot bring it. When it is
        // counted, it came from the time query running without a lower bound: 10000 + 99900 + 5000
        // = 114900 cents.
        store->bulkSet({{"register-sessions/s1", session("open", c.openedAt)},
                        {"register-transactions/before", movement("sale", 999, at(-60), "s0")},
                        {"register-transactions/after", movement("sale", 50, at(60), "s1")}});
        follow();
        ASSERT_TRUE(testsupport::spinUntil([&] { return listed(); }, 5s)) << c.name;
        EXPECT_EQ(open()->theoreticalCents, c.cents) << c.name;
        TearDown();
    }
}

TEST_F(RegisterPanelFeedTest, OpeningAndClosingFollowTheStoreAndThePendingTransferRidesAlong) {
    store->bulkSet(
        {{"register-transfers/tr1", Map{{"destinationCajaId", "caja-1"},
                                        {"status", "pending"},
                                        {"amount", 80},
                                        {"fromRegister", Map{{"name", "Caja 2"}}}}},
         {"register-transfers/done", Map{{"destinationCajaId", "caja-1"}, {"status", "posted"}, {"amount", 1}}}});
    follow();
    // The closed state can arrive before the transfer does, so the wait asks for both. The posted
    // transfer to the same register must not be the one shown.
    ASSERT_TRUE(testsupport::spinUntil(
        [&] {
            const auto* closed = feed->as<RegisterPanelClosed>();
            return closed && closed->pending;
        },
        5s));
    EXPECT_EQ(feed->as<RegisterPanelClosed>()->pending->id, "tr1");

    put("register-sessions/s1", session("open"));
    put("register-transactions/t1", movement("sale", 10, at(1)));
    ASSERT_TRUE(testsupport::spinUntil([&] { return listed() && open()->movements.size() == 1; }, 5s));
    // The transfer was read while the register was closed and nobody has written it since; it has
    // to be carried over into the open state.
    ASSERT_TRUE(open()->pending);
    EXPECT_EQ(open()->pending->amount, 80);

    patch("register-transfers/tr1", Map{{"status", "posted"}});
    ASSERT_TRUE(testsupport::spinUntil([&] { return open() && !open()->pending; }, 5s));

    // Closed: the movements are dropped; a new session starts from waiting with its own movements.
    patch("register-sessions/s1", Map{{"status", "closed"}});
    // Waiting for closed first matters: otherwise listed() could still be true for the old session
    // and the next wait would end at once.
    ASSERT_TRUE(testsupport::spinUntil([&] { return feed->is<RegisterPanelClosed>(); }, 5s));
    // Opens two minutes after s1, so the sale of s1 at one second lies before it and must not be
    // listed. What remains is the base, 50 pesos or 5000 cents.
    Map next = session("open", at(120), 50);
    next.set("id", "s2");
    put("register-sessions/s2", next);
    ASSERT_TRUE(testsupport::spinUntil([&] { return listed(); }, 5s));
    EXPECT_TRUE(open()->movements.empty());
    EXPECT_EQ(open()->theoreticalCents, 5000);
    EXPECT_EQ(open()->session.id, "s2");
}

TEST_F(RegisterPanelFeedTest, ClosingTheFeedEndsItsQueries) {
    store->bulkSet({{"register-sessions/s1", session("open")}});
    follow();
    ASSERT_TRUE(testsupport::spinUntil([&] { return listed(); }, 5s));
    feed->close();
    const std::size_t before = seen.size();
    put("register-transactions/t1", movement("sale", 10, at(1)));
    patch("register-sessions/s1", Map{{"status", "closed"}});
    // Silence cannot be waited for, so the loop runs for a fixed time in which a query still alive
    // would deliver the two writes.
    testsupport::spinFor(200ms);
    EXPECT_EQ(seen.size(), before);
    // The store now says closed, but the feed keeps the last state it had before close().
    EXPECT_TRUE(feed->is<RegisterPanelOpen>());
}

// The real repository with failures put in its way: a query that cannot start, or one that breaks later.
class BreakableRepo : public RegisterLedgerRepo {
public:
    explicit BreakableRepo(cloud::Firestore& db) : real(db) {}
    cloud::ListenerRegistration watchSessions(const std::string& id, ListListener<RegisterSession> onList,
                                              ErrorListener onError) override {
        // Thrown from the call itself, before any listener is registered, so the feed must catch
        // it while starting the query.
        if (refuse == "sessions") throw cloud::Exception("unavailable", "no database");
        return real.watchSessions(id, std::move(onList), std::move(onError));
    }
    cloud::ListenerRegistration watchMovements(const std::string& id, std::optional<cloud::Timestamp> since,
                                               ListListener<RegisterMovement> onList, ErrorListener onError) override {
        if (refuse == "movements") throw cloud::Exception("unavailable", "no database");
        // Copied before onError is moved into the real query on the next line; afterwards there
        // would be nothing left to keep.
        breakMovements = onError;
        return real.watchMovements(id, since, std::move(onList), std::move(onError));
    }
    cloud::ListenerRegistration watchSessionMovements(const std::string& id, const std::string& sessionId,
                                                      ListListener<RegisterMovement> onList,
                                                      ErrorListener onError) override {
        // Passed through untouched, so when movements fail it is the time query alone that failed,
        // with this one still working.
        return real.watchSessionMovements(id, sessionId, std::move(onList), std::move(onError));
    }
    cloud::ListenerRegistration watchPendingTransfers(const std::string& id, ListListener<RegisterTransfer> onList,
                                                      ErrorListener onError) override {
        breakTransfers = onError;
        return real.watchPendingTransfers(id, std::move(onList), std::move(onError));
    }
    QCoro::Task<std::vector<HubRegister>> hubRegisters(std::string orgId, std::string exceptId) override {
        return real.hubRegisters(std::move(orgId), std::move(exceptId));
    }

    FirebaseRegisterLedgerRepo real;
    std::string refuse;
    // Set when the feed starts the matching query. A refused movements query never gets that far,
    // so a row must not both refuse and break it.
    ErrorListener breakMovements, breakTransfers;
};

TEST_F(RegisterPanelFeedTest, FailuresShowInPlaceOfWhatTheyAffect) {
    struct Case {
        const char* name;
        const char* refuse;    // a query that cannot start
        const char* breakOne;  // a query that breaks once listed
        const char* view;
        const char* movements;  // "failed", "listed" or "-"
        std::size_t rows;
        bool pending;
    };
    const Case cases[] = {
        {"sessions cannot be read", "sessions", "", "failed", "-", 0, false},
        {"movements cannot be read", "movements", "", "open", "failed", 0, true},
        // The rows last listed stay behind the failure.
        {"movements break later", "", "movements", "open", "failed", 1, true},
        {"transfers break: no banner", "", "transfers", "open", "listed", 1, false},
    };
    for (const auto& c : cases) {
        SetUp();
        store->bulkSet(
            {{"register-sessions/s1", session("open")},
             {"register-transactions/t1", movement("sale", 10, at(1))},
             {"register-transfers/tr1", Map{{"destinationCajaId", "caja-1"}, {"status", "pending"}, {"amount", 5}}}});
        // Declared before the subject, so it is destroyed after the feed that refers to it.
        BreakableRepo breakable(*db);
        breakable.refuse = c.refuse;
        RegisterPanelFeed subject(breakable, "caja-1");
        subject.start();
        auto pendingShown = [&] {
            const auto* open = subject.as<RegisterPanelOpen>();
            return open && open->pending.has_value();
        };
        // A failed view or failed movements end the wait at once; with listed movements it also
        // waits for the transfer, so that a later break has something to remove.
        ASSERT_TRUE(testsupport::spinUntil(
            [&] {
                if (!subject.figuresKnown()) return false;
                const auto* open = subject.as<RegisterPanelOpen>();
                return !open || open->movementsState != RegisterPanelOpen::Movements::Listed || pendingShown();
            },
            5s))
            << c.name;
        // The callback is invoked directly and the state is read without spinning, so the feed has
        // to apply the failure inside the call.
        if (std::string(c.breakOne) == "movements") breakable.breakMovements();
        if (std::string(c.breakOne) == "transfers") breakable.breakTransfers();
        const auto* open = subject.as<RegisterPanelOpen>();
        EXPECT_EQ(std::string(c.view), subject.is<RegisterPanelFailed>() ? "failed"
                                       : open                            ? "open"
                                                                         : "closed")
            << c.name;
        if (open) {
            using M = RegisterPanelOpen::Movements;
            EXPECT_EQ(std::string(c.movements), open->movementsState == M::Failed ? "failed" : "listed") << c.name;
            EXPECT_EQ(open->movements.size(), c.rows) << c.name;
            if (c.rows) {
                // Base 100 plus the sale of 10. In the row where movements break after listing,
                // the figure must survive along with the rows.
                EXPECT_EQ(open->theoreticalCents, 11000) << c.name;
            }
            // With a refused query the wait may end before the transfer has arrived, so its
            // presence is not compared there.
            if (std::string(c.refuse).empty()) {
                EXPECT_EQ(open->pending.has_value(), c.pending) << c.name;
            }
        }
        TearDown();
    }
}

}  // namespace
