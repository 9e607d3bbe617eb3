#pragma once
// Shared pieces of the sale, payment, cancellation, invoice and register functions: the request and
// reply shapes, the store transaction they run in, input checks (ids, money, counts) and the rights
// check of the calling cashier.
//
// Every function body runs inside one store transaction (Tx). A check that fails throws FnError; the
// transaction is then rolled back, so a failure reply always means that nothing was written.

#include "cloud/firestore.h"
#include "cloud/value.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace localcloud::fn {

// A refusal: the HTTP status and the sentence the cashier sees.
class FnError : public std::runtime_error {
public:
    FnError(int status, std::string message)
        : std::runtime_error(message), status_(status), message_(std::move(message)) {}
    int status() const { return status_; }
    const std::string& message() const { return message_; }

private:
    int status_;
    std::string message_;
};

[[noreturn]] void fail(int status, std::string message);

// One store transaction. Reads come before writes where possible; the store serialises whole
// transactions, so a read-check-write sequence here cannot interleave with another terminal's.
class Tx {
public:
    virtual ~Tx() = default;
    virtual std::optional<cloud::Map> get(const std::string& path) = 0;
    // Documents of one collection matching every filter (equality and ranges), in document-id order.
    virtual std::vector<cloud::DocumentSnapshot> query(const cloud::QuerySpec& querySpec) = 0;
    virtual void set(const std::string& path, cloud::Map data) = 0;
    // Top-level keys of `fields` replace the stored ones; the document must exist.
    virtual void update(const std::string& path, cloud::Map fields) = 0;
};

// Runs `body` in one transaction: commits when it returns, rolls back when it throws (and rethrows).
using TxRunner = std::function<void(const std::function<void(Tx&)>& body)>;

// A verified call: the caller's uid (from the ID token) and the parsed JSON body.
struct Call {
    std::string uid;
    cloud::Map body;
    std::string function;  // the function's name (idempotency receipts are kept per function)
};

struct Reply {
    int status = 200;
    cloud::Map body;
};

// Error reply shapes: {"success": false, "message"} for the sales functions,
// {"error": {"status", "message"}} for the register function.
Reply errorReply(int status, const std::string& message);
Reply registerErrorReply(int status, const std::string& message);
std::string statusCode(int status);  // 400 -> "INVALID_ARGUMENT", ...

// --- input rules -------------------------------------------------------------------------------

// One path segment: 1..128 of [A-Za-z0-9_.-], not "." or "..".
bool isValidId(std::string_view id);
// The id under `key`; 400 "Identificador inválido: <key>." when it is not a valid id.
std::string requireId(const cloud::Map& m, const std::string& key);
// As requireId, but absent, null (and "" when emptyIsAbsent) give nullopt.
std::optional<std::string> optionalId(const cloud::Map& m, const std::string& key, bool emptyIsAbsent = true);

inline constexpr std::int64_t kMaxCents = 1'000'000'000;  // 10 000 000 pesos
// Money under `key` in integer cents (rounded half away from zero); 400 "Monto inválido: <key>." for a
// non-number, a negative or a value above 10 000 000.
std::int64_t requireCents(const cloud::Map& m, const std::string& key);
std::optional<std::int64_t> optionalCents(const cloud::Map& m, const std::string& key);
std::int64_t centsOf(double pesos);
double pesos(std::int64_t cents);

// A count (integer kind, 0..99 999). Reals such as 2.0 are refused: the terminal's reader fails on them.
std::int64_t requireCount(const cloud::Value& v, const std::string& key);
bool optionalBool(const cloud::Map& m, const std::string& key, bool fallback);
std::optional<std::string> optionalText(const cloud::Map& m, const std::string& key);

// The eleven keys of a cash breakdown, in their stored order.
const std::vector<std::string>& breakdownKeys();
// The ten peso keys (no dollar).
const std::vector<std::string>& pesoBreakdownKeys();
// A breakdown map under `key`: null/absent gives nullopt; otherwise a map whose keys are among `allowed`,
// each an integer count; returned normalised with every allowed key, in order (missing ones 0).
std::optional<cloud::Map> optionalBreakdown(const cloud::Map& m, const std::string& key,
                                            const std::vector<std::string>& allowed);
// Peso value of a breakdown's ten peso keys, in cents.
std::int64_t pesoCentsOf(const cloud::Map& breakdown);

// --- time and ids ------------------------------------------------------------------------------

cloud::Timestamp serverNow();
std::string randomId(int length = 20);

// --- actor and rights ----------------------------------------------------------------------------

struct Actor {
    std::string uid;
    std::string employeeId;
    std::string name;
    cloud::Map createdBy() const;  // {uid, employeeId, name}
};

// The caller as the users document names it (never from the body).
Actor loadActor(Tx& tx, const std::string& uid);
// R(org, branch): active user with an employee id, a cashier membership for the branch, and the branch
// in the organisation. 403 "No tienes permiso de cajero en esta sucursal." otherwise.
cloud::Map requireCashier(Tx& tx, const Actor& actor, const std::string& orgId, const std::string& branchId);

// The register document, which must be in that branch of that org (403 "La caja no pertenece a esta
// sucursal.").
cloud::Map requireRegisterOfBranch(Tx& tx, const std::string& registerId, const std::string& orgId,
                                   const std::string& branchId);
bool isCashRegister(const cloud::Map& reg);

// The open register session of a register (status "open"/"opened" in any case), with its path.
std::optional<cloud::DocumentSnapshot> openSession(Tx& tx, const std::string& registerId);

// A movement's amount with its sign: inflows ("income", "deposit", "sale", in any case) add, the rest take.
std::int64_t signedCentsOf(const cloud::Map& movement);

// Base cash of the open session plus inflows minus outflows since it opened, in cents.
std::int64_t theoreticalCashCents(Tx& tx, const std::string& registerId, const cloud::DocumentSnapshot& session);
// max(0, theoretical) minus the pending outgoing transfers.
std::int64_t availableCashCents(Tx& tx, const std::string& registerId, const cloud::DocumentSnapshot& session);

// A cash movement row of "register-transactions".
struct CashRow {
    std::string registerId;
    std::string sessionId;
    std::string type;  // "sale", "refund", "transfer_out", "income", "rounding"
    std::string category;
    std::int64_t cents = 0;
    std::string refKey;  // "saleId", "orderRef" or "transferId"
    std::string refValue;
    std::string paymentId;  // the "order-payments" document the movement belongs to, when there is one
};
std::string writeCashRow(Tx& tx, const std::string& orgId, const std::string& branchId, const CashRow& row,
                         const Actor& actor, cloud::Timestamp now);

// Adds received counts to the register's breakdown and takes the change counts out (never below 0).
void adjustRegisterBreakdown(Tx& tx, const std::string& registerId, const std::optional<cloud::Map>& received,
                             const std::optional<cloud::Map>& change, cloud::Timestamp now);

double dollarPriceOf(Tx& tx, const std::string& orgId);  // the organisation's, 20 when absent

}  // namespace localcloud::fn
