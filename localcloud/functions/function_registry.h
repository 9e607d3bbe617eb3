#pragma once
// The cloud functions the local cloud's server answers at POST /functions/<name>.
//
// A function is a coroutine that receives the verified caller and the request's JSON object and returns a
// status with a JSON object. The server has already checked the method (POST), the size (<= 1 MiB), that the
// body is a JSON object and the bearer ID token; it writes the reply with
// `Content-Type: application/json; charset=utf-8` and logs method, path, status, uid and duration.
//
//   QCoro::Task<localcloud::FunctionReply> getUserProfile(localcloud::FunctionContext ctx, localcloud::Json body) {
//       auto user = co_await ctx.db.doc("users/" + ctx.caller.uid).get();
//       if (!user.exists()) co_return ctx.failure(404, "Perfil no encontrado.");
//       co_return localcloud::FunctionReply::ok({{"success", true}, ...});
//   }
//
// Register it with one line in localcloud/functions/all_functions.cpp:
//   registry.add("getUserProfile", getUserProfile);
// (updateRegisterOnCall passes ErrorStyle::ErrorStatus: its failures read {"error": {"status", "message"}}).
//
// A function that throws gets 500 "Error interno." (logged without the body). Send a failure only when
// nothing was committed.

#include "cloud/firestore.h"
#include "cloud/value_json.h"

#include <QByteArray>
#include <QCoro/QCoroTask>

#include <nlohmann/json.hpp>

#include <functional>
#include <map>
#include <string>

namespace localcloud {

class AuthProvider;

// Keys keep their order; integers and reals stay apart (2 vs 2.0).
using Json = nlohmann::ordered_json;

// How a function's failures are shaped.
enum class ErrorStyle {
    SuccessMessage,  // {"success": false, "message": "..."}
    ErrorStatus,     // {"error": {"status": "INVALID_ARGUMENT", "message": "..."}}
};

struct FunctionReply {
    int status = 200;
    Json body = Json::object();

    static FunctionReply ok(Json body) { return {200, std::move(body)}; }
    // A failure in the given style.
    static FunctionReply failure(ErrorStyle style, int status, const std::string& message);
};

// The verified caller (from the bearer ID token).
struct Caller {
    std::string uid;
    std::string email;
};

struct FunctionContext {
    Caller caller;
    cloud::Firestore& db;                        // the local store
    AuthProvider& auth;                          // e.g. findByUid(uid)->disabled
    std::map<std::string, std::string> headers;  // lower-cased names; never "authorization"
    ErrorStyle errorStyle = ErrorStyle::SuccessMessage;

    FunctionReply failure(int status, const std::string& message) const {
        return FunctionReply::failure(errorStyle, status, message);
    }
};

using FunctionHandler = std::function<QCoro::Task<FunctionReply>(FunctionContext ctx, Json body)>;

struct FunctionEntry {
    FunctionHandler handler;
    ErrorStyle errorStyle = ErrorStyle::SuccessMessage;
};

class FunctionRegistry {
public:
    void add(const std::string& name, FunctionHandler handler, ErrorStyle style = ErrorStyle::SuccessMessage) {
        entries_[name] = FunctionEntry{std::move(handler), style};
    }
    const FunctionEntry* find(const std::string& name) const {
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second;
    }
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        for (const auto& [name, e] : entries_) out.push_back(name);
        return out;
    }

private:
    std::map<std::string, FunctionEntry> entries_;
};

// The canonical status name of an HTTP status ("INVALID_ARGUMENT" for 400, ...).
std::string errorStatusName(int httpStatus);

// Adds every function the terminal calls (localcloud/functions/all_functions.cpp).
void registerAllFunctions(FunctionRegistry& registry);

}  // namespace localcloud
