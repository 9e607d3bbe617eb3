// The profile side of the authentication repository: the profile function's reply, the user built from
// it under the rights rules, and the branch's default warehouse and register with the display names.
#include "cloud/value_json.h"
#include "features/auth/data/firebase_auth_repo.h"
#include "platform/log.h"
#include "services/environment_config.h"
#include "services/functions_client.h"

#include <algorithm>

using corvane::log::console;
using profiletext::idsFrom;
using profiletext::textAt;
using profiletext::textOf;

namespace {

// The second line is fixed text, so it points to the profile fetch whichever of its steps failed.
void logException(const std::string& error) {
    console("🚨 [getUserProfile] Excepción: " + error);
    console("🚨 [getUserProfile] StackTrace: FirebaseAuthRepo::_fetchUserProfilePayload");
}

// Keeps the order in which ids were first seen: adding a to {a, b} leaves {a, b}. The search is
// linear, which suits the short id lists of one branch.
void appendUnique(std::vector<std::string>& ids, const std::string& id) {
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
}

}  // namespace

QCoro::Task<std::optional<cloud::Map>> FirebaseAuthRepo::fetchRawProfile() { return _fetchUserProfilePayload(); }

// A failed token, request, status, decoding or parse is logged and comes back as nullopt, so
// callers have one absent case to handle instead of an exception for each step.
QCoro::Task<std::optional<cloud::Map>> FirebaseAuthRepo::_fetchUserProfilePayload() {
    console("🔵 [getUserProfile] Iniciando fetch...");
    console("🔵 [getUserProfile] Plataforma: Desktop (HTTP)");
    console("🔵 [getUserProfile] Obteniendo Firebase ID token...");
    QString token;
    try {
        // Without a current user the token stays empty and the check after the try block reports
        // it.
        if (auth_.currentUser()) token = co_await auth_.getIdToken(false);
    } catch (const cloud::AuthException& e) {
        // This one code falls through with an empty token, so a missing sign-in is logged as such
        // and not as an exception. Other codes end the fetch here.
        if (e.code() != "no-current-user") {
            logException(e.what());
            co_return std::nullopt;
        }
    } catch (const std::exception& e) {
        logException(e.what());
        co_return std::nullopt;
    }
    if (token.isEmpty()) {
        console("🚨 [getUserProfile] No hay usuario autenticado, token nulo");
        co_return std::nullopt;
    }
    console("✅ [getUserProfile] Token obtenido (" + std::to_string(token.size()) + " chars)");
    const QUrl url = EnvironmentConfig::getUserProfile();
    console("🔵 [getUserProfile] Enviando POST a: " + url.toString().toStdString());

    FunctionCallOptions call;
    call.timeout = options_.profileTimeout;
    call.resendable = true;  // a read
    const FunctionReply reply = co_await FunctionsClient::post(url, QByteArray("{}"), token, call);
    if (!reply.replied()) {
        logException(reply.errorText.toStdString() + " (" + reply.detail.toStdString() + ")");
        co_return std::nullopt;
    }
    console("🔵 [getUserProfile] Status code: " + std::to_string(reply.status));
    // Only 200 counts as success; a 204, for instance, is also logged as an error and gives
    // nullopt.
    if (reply.status != 200) {
        console("🚨 [getUserProfile] Error HTTP " + std::to_string(reply.status) + ": " +
                QString::fromLatin1(reply.body).toStdString());
        co_return std::nullopt;
    }
    const std::optional<QString> text = reply.bodyText();
    if (!text) {
        logException("FormatException: the reply is not valid " + reply.charset().toStdString());
        co_return std::nullopt;
    }
    // The reply may have come in another charset. It is decoded to a QString first and encoded
    // again as UTF-8, because the JSON parser reads UTF-8.
    const QByteArray utf8 = text->toUtf8();
    // The last argument turns parser exceptions off, so bad input yields a discarded value that
    // the next check catches.
    const cloud::Json json = cloud::Json::parse(utf8.constBegin(), utf8.constEnd(), nullptr, false);
    if (json.is_discarded()) {
        logException("FormatException: the reply is not JSON");
        co_return std::nullopt;
    }
    console("✅ [getUserProfile] Payload recibido:");
    console(json.dump());
    // Valid JSON that is not an object, such as a list, has no fields to read and counts as no
    // payload.
    if (!json.is_object()) co_return std::nullopt;
    cloud::Map payload = cloud::mapFromJson(json);
    _logUserProfileSummary(payload);
    co_return payload;
}

// Writes log lines only and changes nothing. A field that is absent is shown as N/A, so an
// incomplete payload can still be summarised.
void FirebaseAuthRepo::_logUserProfileSummary(const cloud::Map& payload) const {
    const cloud::Value& profile = payload.get("profile");
    const cloud::Value& user = profile["user"];
    std::optional<std::string> org = textAt(user, "lastOrgUsed");
    if (!org) org = textAt(user, "orgId");
    const std::string activeOrg = org.value_or("N/A");

    const cloud::Value& memberships = profile["memberships"];
    // These are pointers into the payload, not copies, so they hold only while the caller's
    // payload lives. Entries that are not maps are skipped here, while
    // _buildUserFromProfilePayload throws on them.
    std::vector<const cloud::Map*> maps;
    if (memberships.isList())
        for (const auto& m : memberships.asList())
            if (m.isMap()) maps.push_back(&m.asMap());
    // Takes the first membership of the active organisation, or the first of all when none
    // matches. This choice serves the log alone: the session's membership comes from
    // currentMembershipOf and may be a different one.
    const cloud::Map* summary = nullptr;
    for (const cloud::Map* m : maps)
        if (textOf(m->get("orgId")) == activeOrg) {
            summary = m;
            break;
        }
    if (!summary && !maps.empty()) summary = maps.front();

    std::string roles = "[]";
    if (summary) {
        const cloud::Value& r = summary->get("roles");
        // An absent or empty list keeps the text "[]", while the roles cashier and admin are
        // joined as "cashier, admin".
        if (r.isList() && !r.asList().empty()) {
            roles.clear();
            for (const auto& role : r.asList()) {
                if (!roles.empty()) roles += ", ";
                roles += role.toDisplayString();
            }
        }
    }
    std::size_t orgs = 0;
    if (payload.get("orgs").isList())
        for (const auto& o : payload.get("orgs").asList())
            if (o.isMap()) ++orgs;
    const cloud::Value& success = payload.get("success");

    console("📌 [getUserProfile] Resumen de usuario:");
    // Only a real boolean true is shown as true; a text "true" or a number is logged as false.
    console(std::string("   - success: ") + (success.isBool() && success.asBool() ? "true" : "false"));
    console("   - uid: " + textAt(user, "uid").value_or("N/A"));
    console("   - email: " + textAt(user, "email").value_or("N/A"));
    console("   - orgId activo: " + activeOrg);
    console("   - branchId activa: " + (summary ? textOf(summary->get("branchId")).value_or("N/A") : "N/A"));
    console("   - roles activos: " + roles);
    console("   - memberships: " + std::to_string(maps.size()));
    console("   - orgs disponibles: " + std::to_string(orgs));
}

// The order matters: the payload is fetched, the rights are checked, and only then is a user built
// and given branch defaults. A payload the check rejects by throwing never becomes a user.
QCoro::Task<AppUser> FirebaseAuthRepo::_buildAuthorizedPosUser(cloud::User authUser) {
    const std::optional<cloud::Map> payload = co_await _fetchUserProfilePayload();
    // The optional is passed on as it is, so an absent payload is judged here too. No result is
    // read, which means the check can stop the sign-in only by throwing.
    profileService_.validatePosAuthorization(payload);
    std::optional<AppUser> user;
    try {
        user = _buildUserFromProfilePayload(authUser, payload);
    } catch (const std::exception& e) {
        // An unreadable profile is logged and leaves the user empty, so it ends in the same
        // no-profile exception as a payload from which no user could be built.
        console(std::string("🚨 [getUserProfile] Perfil ilegible: ") + e.what());
    }
    if (!user) throw UserProfileAuthorizationException::noProfile();
    // Without a branch id there is no branch document to read, and _addBranchDefaults dereferences
    // the id without checking it.
    if (!user->branchId || user->branchId->empty()) co_return *user;
    co_return co_await _addBranchDefaults(*user);
}

QCoro::Task<AppUser> FirebaseAuthRepo::withBranchDefaults(AppUser user) {
    if (!user.branchId || user.branchId->empty()) co_return user;
    co_return co_await _addBranchDefaults(std::move(user));
}

// Needs a user with a branch id. The defaults and names are extras: when loading them fails with a
// std::exception, the user is still returned, only without them.
QCoro::Task<AppUser> FirebaseAuthRepo::_addBranchDefaults(AppUser user) {
    std::string failure;
    try {
        const cloud::DocumentSnapshot branch = co_await db_.collection("branches").doc(*user.branchId).get();
        // A branch without a document gives the user back exactly as it came in.
        if (!branch.exists()) co_return user;
        const std::optional<std::string> defaultWarehouse = textOf(branch.get("defaultWarehouseId"));
        const std::optional<std::string> defaultRegister = textOf(branch.get("defaultRegisterId"));

        std::vector<std::string> warehouseIds;
        // The assigned warehouses come first and the default is added only if it is new. Assigned
        // {w1, w2, w1} with default w2 gives {w1, w2}.
        for (const auto& id : user.assignedWarehouses) appendUnique(warehouseIds, id);
        if (defaultWarehouse) appendUnique(warehouseIds, *defaultWarehouse);
        std::vector<std::string> registerIds;
        // Merges the registers of the three payment kinds, so a register listed under both cash
        // and debit is looked up once.
        for (const char* kind : {"cash", "debit", "transfer"})
            for (const auto& id : idsFrom(user.registersEntry(kind))) appendUnique(registerIds, id);
        if (defaultRegister) appendUnique(registerIds, *defaultRegister);

        // Both loads run at the same time.
        auto warehouses = _loadDocumentNames("warehouses", warehouseIds);
        auto registers = _loadDocumentNames("registers", registerIds);
        // The first error is held back until both loads have been awaited, so a failure of the
        // warehouses does not leave the register load running unattended.
        std::exception_ptr error;
        std::map<std::string, std::string> warehouseNames, registerNames;
        try {
            warehouseNames = co_await std::move(warehouses);
        } catch (...) {
            error = std::current_exception();
        }
        try {
            registerNames = co_await std::move(registers);
        } catch (...) {
            if (!error) error = std::current_exception();
        }
        if (error) std::rethrow_exception(error);

        // The copy is filled only after both loads have succeeded, so a user with just one of the
        // two name maps is never returned from here.
        AppUser out = user;
        out.defaultWarehouseId = defaultWarehouse;
        out.defaultRegisterId = defaultRegister;
        out.warehouseNames = std::move(warehouseNames);
        out.registerNames = std::move(registerNames);
        co_return out;
    } catch (const std::exception& e) {
        failure = e.what();
    }
    console("No se pudieron cargar defaults de la sucursal: " + failure);
    // Defaults and names the user may have brought along are cleared as well, so after a failure
    // none are left that could belong to another branch.
    user.defaultWarehouseId.reset();
    user.defaultRegisterId.reset();
    user.warehouseNames.clear();
    user.registerNames.clear();
    co_return user;
}

// Both parameters are taken by value so that the coroutine owns them while its reads are pending.
// The result maps a document id to the name to display.
QCoro::Task<std::map<std::string, std::string>> FirebaseAuthRepo::_loadDocumentNames(std::string collection,
                                                                                     std::vector<std::string> ids) {
    // Empty ids are dropped because they name no document, and repeated ones so that each document
    // is read once.
    std::vector<std::string> unique;
    for (const auto& id : ids)
        if (!id.empty()) appendUnique(unique, id);

    // Every read starts before the first is awaited; one failed read fails the whole load.
    std::vector<QCoro::Task<cloud::DocumentSnapshot>> reads;
    std::exception_ptr error;
    for (const auto& id : unique) {
        // A read can also fail while it is being started. The error is kept and the loop goes on,
        // so the reads already under way are still awaited below.
        try {
            reads.push_back(db_.collection(collection).doc(id).get());
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    std::vector<cloud::DocumentSnapshot> docs;
    // Awaits all the started reads even after one has failed; only the first error is kept and
    // thrown afterwards.
    for (auto& read : reads) {
        try {
            docs.push_back(co_await std::move(read));
        } catch (...) {
            if (!error) error = std::current_exception();
        }
    }
    if (error) std::rethrow_exception(error);

    std::map<std::string, std::string> names;
    for (const auto& doc : docs) {
        // A missing document gets no entry at all, unlike a document without a name, which is
        // listed under its own id.
        if (!doc.exists()) continue;
        // The first text found wins: displayName, then name, then description. A document r1 with
        // only a description "Front desk" gives r1 the name "Front desk".
        std::optional<std::string> name = textOf(doc.get("displayName"));
        if (!name) name = textOf(doc.get("name"));
        if (!name) name = textOf(doc.get("description"));
        names[doc.id()] = name.value_or(doc.id());
    }
    co_return names;
}
