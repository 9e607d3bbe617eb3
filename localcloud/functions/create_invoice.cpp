// createInvoiceHttp: issues a local test invoice for a paid order (a stamp no tax authority accepts) and
// records it on the order. An order that already has an invoice gets the stored one again.
#include "localcloud/functions/order_rules.h"
#include "localcloud/functions/sales_functions.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QUuid>

#include <array>
#include <cstdio>

namespace localcloud::fn {

using cloud::Map;
using cloud::Value;

namespace {

bool isOneOf(const std::string& v, std::initializer_list<const char*> options) {
    for (const char* o : options)
        if (v == o) return true;
    return false;
}

// The key of the test stamps: drawn once per process, never stored; the stamp only has to look like one.
const QByteArray& stampKey() {
    // The static is initialised on the first call and kept until the process ends. Eight 32-bit
    // draws fill the 32 bytes exactly, so the two sizes must change together. After a restart the
    // key is another one, and signatures stored earlier can no longer be recomputed.
    static const QByteArray key = [] {
        QByteArray k(32, '\0');
        QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(k.data()), 8);
        return k;
    }();
    return key;
}

// For cents from 0 up. The padding keeps the centavos at two digits, so 1205 gives 12.05 and 1200
// gives 12.00.
std::string money2(std::int64_t cents) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%lld.%02lld", static_cast<long long>(cents / 100),
                  static_cast<long long>(cents % 100));
    return buf;
}

// A fiscal key as the terminal reads a contact: the camel-case key, else its snake-case twin; a value that
// is not text, or is empty, does not count.
std::string twinText(const cloud::DocumentSnapshot& contact, const char* camel, const char* snake) {
    // The camel-case key is tried first, so it wins when a contact holds usable text under both.
    for (const char* key : {camel, snake})
        if (const Value& v = contact.get(key); v.isString() && !v.asString().empty()) return v.asString();
    return {};
}

}  // namespace

// The steps run inside runGuarded, so each fail below leaves the lambda and becomes an error
// reply. The order of the steps matters: access is checked first, then an invoice already issued
// is returned, and only a new invoice has to pass the checks on status, balance and fiscal data.
Reply createInvoiceHttp(const TxRunner& run, const Call& call) {
    return runGuarded(run, call, false, [&](Tx& tx) -> Reply {
        const Map& body = call.body;
        const std::string orderId = requireId(body, "orderId");
        const std::string contactId = requireId(body, "contactId");
        const std::string paymentForm = body.get("paymentForm").stringOr("");
        const std::string paymentMethod = body.get("paymentMethod").stringOr("");
        const std::string invoiceUse = body.get("invoiceUse").stringOr("");

        auto order = tx.get("orders/" + orderId);
        if (!order) fail(404, "La orden no existe.");
        // Organisation and branch are read from the stored order, not from the request, so the
        // cashier check applies to the branch that holds the order.
        const std::string orgId = order->get("orgId").stringOr("");
        const std::string branchId = order->get("branchId").stringOr("");
        const Actor actor = loadActor(tx, call.uid);
        requireCashier(tx, actor, orgId, branchId);

        // Asking again for an invoiced order answers with the invoice already issued.
        if (const Value& existing = order->get("invoiceId"); existing.isString() && !existing.asString().empty()) {
            // The stored id is checked before it becomes part of a path. If it is not valid, or
            // the invoice document is gone, the answer is still a success but with an empty data
            // map, and no second invoice is issued.
            auto invoice = isValidId(existing.asString()) ? tx.get("invoices/" + existing.asString()) : std::nullopt;
            const Value& data = invoice ? invoice->get("data") : Value::null();
            return Reply{200, Map{{"success", true}, {"data", data.isMap() ? data : Value(Map{})}}};
        }

        if (isCancelledStatus(order->get("status"))) fail(409, "La orden está cancelada.");
        // A single cent still owed is enough to refuse the invoice.
        if (outstandingCents(*order) > 0) fail(409, "La orden tiene saldo pendiente.");
        // The codes are compared as text, so "1" does not pass for "01". A missing or non-text
        // field became an empty string above and is refused here too.
        if (!isOneOf(paymentForm, {"01", "02", "03", "04", "28"})) fail(400, "Forma de pago inválida.");
        if (paymentMethod != "PUE") fail(400, "Método de pago inválido.");
        static const std::array<const char*, 13> uses{"G01", "G02", "G03", "D01", "D02", "D03", "D04",
                                                      "D05", "D06", "D07", "D08", "D09", "D10"};
        // The flag starts false and one match is enough to set it, so an absent use, read as an
        // empty string, ends in the 400 below.
        bool useOk = false;
        for (const char* u : uses) useOk = useOk || invoiceUse == u;
        if (!useOk) fail(400, "Uso de CFDI inválido.");

        // Filtering on the organisation as well as the id makes a contact of another organisation
        // look the same as one that does not exist: both give 404.
        cloud::QuerySpec querySpec;
        querySpec.collectionPath = "contacts";
        querySpec.filters.push_back({"id", cloud::Op::Eq, contactId});
        querySpec.filters.push_back({"orgId", cloud::Op::Eq, orgId});
        auto contacts = tx.query(querySpec);
        if (contacts.empty()) fail(404, "Cliente no encontrado.");
        const auto& contact = contacts.front();
        const std::string taxId = twinText(contact, "taxId", "tax_id");
        // Both conditions must hold: the contact is flagged as having fiscal data, and a tax id is
        // found under one of its two spellings.
        if (!contact.get("hasFiscalData").boolOr(false) || taxId.empty())
            fail(409, "El cliente no tiene datos fiscales.");

        const cloud::Timestamp now = serverNow();
        const std::int64_t total = centsOf(order->get("total").numberOr(0));
        std::string digits;
        // Each draw gives a digit from 0 to 9. The number stays text, so leading zeros are kept
        // and the id has a fixed length.
        for (int i = 0; i < 12; ++i) digits.push_back(static_cast<char>('0' + QRandomGenerator::system()->bounded(10)));
        const std::string invoiceId = "TEST-" + digits;
        const std::string uuid = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
        const std::string iso = now.toDateTime().toString("yyyy-MM-ddTHH:mm:ss").toStdString();
        // The signature covers these six fields in this order, joined by bars. Changing the order,
        // the separator or the two-decimal total changes the signature for the same invoice.
        const std::string signed_ =
            invoiceId + "|" + uuid + "|" + orderId + "|" + taxId + "|" + money2(total) + "|" + iso;
        const std::string signature =
            QMessageAuthenticationCode::hash(QByteArray::fromStdString(signed_), stampKey(), QCryptographicHash::Sha256)
                .toBase64()
                .toStdString();
        // This map is both returned to the caller and stored under "data" in the invoice, so
        // asking again later gives the same uuid, date and signature without signing anew.
        Map data{{"invoiceId", invoiceId},
                 {"uuid", uuid},
                 {"status", "valid"},
                 {"verificationUrl", "https://verificacion.invalid/verify?id=" + uuid + "&tt=" + money2(total)},
                 {"stamp", Map{{"signature", signature}, {"date", iso}}},
                 {"complementString", "||1.1|" + uuid + "|" + iso + "|TEST-STAMP||"},
                 {"test", true}};
        tx.set("invoices/" + invoiceId, Map{{"orderId", orderId},
                                            {"orgId", orgId},
                                            {"branchId", branchId},
                                            {"contactId", contactId},
                                            {"taxId", taxId},
                                            {"paymentForm", paymentForm},
                                            {"paymentMethod", paymentMethod},
                                            {"invoiceUse", invoiceUse},
                                            {"total", pesos(total)},
                                            {"data", data},
                                            {"createdAt", now},
                                            {"test", true}});
        // The invoiceId written here is what the early branch above looks for; without it a second
        // call would issue another invoice.
        tx.update("orders/" + orderId,
                  Map{{"invoiceId", invoiceId}, {"invoiceUuid", uuid}, {"invoiceStatus", "valid"}});
        // The reply has the same shape as the one for an invoice already issued, so a caller need
        // not tell them apart.
        return Reply{200, Map{{"success", true}, {"data", data}}};
    });
}

}  // namespace localcloud::fn
