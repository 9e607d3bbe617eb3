#include "localcloud/functions/sales_endpoints.h"

#include "cloud/document_backend.h"
#include "cloud/document_rules.h"
#include "cloud/value_json.h"
#include "localcloud/functions/sales_functions.h"

#include <chrono>
#include <map>

namespace localcloud {
namespace {

// A function's view of one store transaction: reads see the writes queued so far (documents written
// whole or updated by top-level keys); queries read the store as it stands under the write lock.
class StoreTx : public fn::Tx {
public:
    StoreTx(cloud::TransactionReader& reader, cloud::DocumentBackend& backend) : reader_(reader), backend_(backend) {}

    std::optional<cloud::Map> get(const std::string& path) override {
        if (auto it = pending_.find(path); it != pending_.end()) return it->second;
        return reader_.get(path);
    }
    std::vector<cloud::DocumentSnapshot> query(const cloud::QuerySpec& querySpec) override {
        return backend_.query(querySpec);
    }
    void set(const std::string& path, cloud::Map data) override {
        cloud::validatePath(path, true);
        requireStorable(data);
        pending_[path] = data;
        writes_.push_back({cloud::DocumentWrite::Kind::Set, path, std::move(data)});
    }
    void update(const std::string& path, cloud::Map fields) override {
        cloud::validatePath(path, true);
        auto current = get(path);
        if (!current) throw cloud::Exception("not-found", "No document to update: " + path);
        for (const auto& [k, v] : fields) current->set(k, v);
        requireStorable(*current);
        pending_[path] = std::move(*current);
        writes_.push_back({cloud::DocumentWrite::Kind::Update, path, std::move(fields)});
    }
    std::vector<cloud::DocumentWrite> takeWrites() { return std::move(writes_); }

private:
    // Data the store would refuse (maps nested too deep, nested arrays, reserved keys) comes from the
    // request: a refusal of the request, not an internal failure.
    static void requireStorable(const cloud::Map& data) {
        try {
            cloud::validateDocumentData(data);
        } catch (const cloud::Exception&) {
            fn::fail(400, "La solicitud contiene datos que no se pueden guardar.");
        }
    }

    cloud::TransactionReader& reader_;
    cloud::DocumentBackend& backend_;
    std::map<std::string, cloud::Map> pending_;
    std::vector<cloud::DocumentWrite> writes_;
};

fn::TxRunner runnerFor(cloud::Firestore& db) {
    return [&db](const std::function<void(fn::Tx&)>& body) {
        cloud::DocumentBackend& backend = db.backend();
        // Well within the terminal's 20 s wait for register operations. The waits between attempts
        // (0.25, 0.5, 1, 2, then what is left of the 8 s) ride out another terminal holding the store for
        // a few seconds. This runs on the functions server's thread, never on the terminal's.
        const cloud::TransactionOptions options{5, std::chrono::milliseconds(8000), std::chrono::milliseconds(250)};
        backend.runTransaction(
            [&](cloud::TransactionReader& reader) {
                StoreTx tx(reader, backend);
                body(tx);
                return tx.takeWrites();
            },
            options);
    };
}

FunctionReply toReply(const fn::Reply& r) { return FunctionReply{r.status, cloud::toJson(r.body)}; }

using Logic = fn::Reply (*)(const fn::TxRunner&, const fn::Call&);

FunctionReply run(Logic logic, const char* name, bool registerShape, const FunctionContext& ctx, const Json& body) {
    fn::Call call{ctx.caller.uid, {}, name};
    try {
        call.body = cloud::mapFromJson(body);
    } catch (const std::exception&) {
        return toReply(registerShape ? fn::registerErrorReply(400, "Solicitud inválida.")
                                     : fn::errorReply(400, "Solicitud inválida."));
    }
    return toReply(logic(runnerFor(ctx.db), call));
}

}  // namespace

QCoro::Task<FunctionReply> createSaleHttp(FunctionContext ctx, Json body) {
    co_return run(&fn::createSaleHttp, "createSaleHttp", false, ctx, body);
}
QCoro::Task<FunctionReply> createPaymentHttp(FunctionContext ctx, Json body) {
    co_return run(&fn::createPaymentHttp, "createPaymentHttp", false, ctx, body);
}
QCoro::Task<FunctionReply> updateSaleHttp(FunctionContext ctx, Json body) {
    co_return run(&fn::updateSaleHttp, "updateSaleHttp", false, ctx, body);
}
QCoro::Task<FunctionReply> createInvoiceHttp(FunctionContext ctx, Json body) {
    co_return run(&fn::createInvoiceHttp, "createInvoiceHttp", false, ctx, body);
}
QCoro::Task<FunctionReply> updateRegisterOnCall(FunctionContext ctx, Json body) {
    co_return run(&fn::updateRegisterOnCall, "updateRegisterOnCall", true, ctx, body);
}

}  // namespace localcloud
