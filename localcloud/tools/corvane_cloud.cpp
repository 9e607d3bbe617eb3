// corvane-cloud: administration of a local cloud store file (accounts, memberships, the demo seed), and
// `serve`, the cloud for terminals on several computers.
#include "cloud/firestore.h"
#include "localcloud/auth/auth_provider.h"
#include "localcloud/seed/branch_admin.h"
#include "localcloud/seed/demo_seed.h"
#include "localcloud/seed/register_settings.h"
#include "localcloud/seed/seed_documents.h"
#include "localcloud/seed/setup_branch.h"
#include "localcloud/serve/cloud_server.h"
#include "localcloud/store/open_store.h"
#include "localcloud/store/postgres_store.h"
#include "platform/installation_settings.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QStringList>

#include <cstdio>
#include <exception>
#include <functional>
#include <iostream>
#include <map>
#include <optional>
#include <regex>
#include <set>

namespace {

// Turns a command line into one administrative action on a store, or into a running server. main
// sorts the arguments into Args, settles which store is meant, then either hands over to serve or
// opens the store itself and picks the branch for the command. The store work is done by
// coroutines, and block runs each to its end on a local event loop, so that commands read as plain
// sequential code. Failures inside the command part arrive as exceptions and leave through fail as
// one line on stderr.
constexpr const char* kUsage = R"(Usage: corvane-cloud [--store FILE|postgresql://...] <command> [arguments]

Administers the local cloud's store: an SQLite file (default: the installation's, usually
<data folder>/localcloud/store.sqlite) or a PostgreSQL database (postgresql://user@host/db).
The store holds the documents, the accounts and the signing secret. Generated passwords are
printed once. Only seed and serve create a store file that does not exist yet.

Commands:
  seed [--with-hub-user]          write the demo installation; creates the demo cashier
                                  (and with --with-hub-user the hub supervisor) when missing
  create-user <email> [--name N] [--last-name L]
                                  create an account with a generated password and its users document
  reset-password <email>          set a new generated password; ends the account's sessions
  disable <email>                 disable the account; ends its sessions
  enable <email>                  enable the account again
  grant-membership <email> --employee-id EMP --org ORG --branch BRANCH --cash REGISTER
                   [--debit ID[,ID...]] [--transfer ID[,ID...]] [--warehouses ID[,ID...]] [--default-branch]
                                  give the account the cashier role at a branch; the
                                  organisation, branch, registers and warehouses must exist.
                                  An account with no organisation or branch yet gets these
                                  (so that it signs in); one that has them keeps them
  add-register <register> --branch BRANCH [--name NAME] [--kind cash|card|transfer]
               [--require-cash-breakdown]
                                  add a register to an existing branch (default: a cash register
                                  taken by the light payment)
  serve [--listen HOST:PORT] [--tls-cert FILE --tls-key FILE] [--seed-demo]
                                  serve auth, documents, functions and the release manifest to
                                  terminals on other computers (default 127.0.0.1:8787); any address
                                  but the loopback needs the certificate and key (PEM). Every server
                                  given the same store accepts the same accounts. With --seed-demo an
                                  empty store gets the demo installation
  setup-branch <email> --branch BRANCH [--org ORG] [--name NAME] [--employee-id EMP] [--move-user]
                                  create a branch of the account's organisation with a warehouse,
                                  cash, card and transfer registers, and the account's cashier membership.
                                  An account that works at a branch already stays there (its sign-ins
                                  land there) unless --move-user makes the new branch its home
  copy-catalogue <from-branch> <to-branch>
                                  give a branch the products of another branch of its organisation
                                  (availability, prices, categories); rows it has stay
  require-cash-breakdown <register> on|off
                                  whether a cash payment at the register is counted by
                                  denominations (on) or taken by the light payment, where card
                                  and transfer are offered too (off)
  --help                          show this text
)";

struct Args {
    QString store;
    QString command;
    QStringList positional;
    std::map<QString, QString> options;
    std::set<QString> flags;
};

// The whole text must match, so an empty id, one of 129 characters or one with a slash, space or
// accented letter fails. "." and ".." consist of permitted characters and would pass the pattern,
// which is why they are refused separately.
bool isValidId(const QString& id) {
    static const std::regex re("[A-Za-z0-9_.-]{1,128}");
    const std::string s = id.toStdString();
    return std::regex_match(s, re) && s != "." && s != "..";
}

// Empty parts are skipped before trimming: "c1, c2," gives c1 and c2, and an absent option gives
// an empty list. A part of blanks only, as in "c1, ,c2", survives the split, is trimmed to nothing
// and throws. Order and duplicates are kept; what only names the option in the message.
std::vector<std::string> idList(const QString& text, const char* what) {
    std::vector<std::string> out;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QString id = part.trimmed();
        if (!isValidId(id)) throw std::invalid_argument(std::string("invalid id in ") + what + ": " + id.toStdString());
        out.push_back(id.toStdString());
    }
    return out;
}

// Runs a task to its end on a local event loop, rethrowing its failure.
template <typename T>
QCoro::Task<void> runTo(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* error, bool* done,
                        QEventLoop* loop) {
    // The result and the failure both leave through pointers to locals of block, so this coroutine
    // relies on that frame staying alive until it finishes. Catching everything here lets the
    // failure be thrown again in the caller's ordinary code.
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
    // done is set before this call because quitting a loop that is not running yet has no effect;
    // block looks at done to tell that case.
    loop->quit();
}

// Waits for a task from code that is not a coroutine and returns its value or throws its failure.
// Events of this thread are still handled during the wait, so other queued work may run before it
// returns.
template <typename T>
T block(QCoro::Task<T> task) {
    QEventLoop loop;
    bool done = false;
    std::optional<T> out;
    std::exception_ptr error;
    runTo(std::move(task), &out, &error, &done, &loop);
    // A task that never has to suspend finishes inside the runTo call above. Entering the loop
    // then would wait for a quit that has already been issued, so the loop runs only while the
    // task is still open.
    if (!done) loop.exec();
    // The failure is checked before the value is read: out stays empty when the task threw, and
    // dereferencing it would be undefined.
    if (error) std::rethrow_exception(error);
    return std::move(*out);
}

// Creates the account's users document only when it is missing, and yields whether it did. The
// strings are taken by value because a coroutine can outlive the caller's temporaries; db is a
// reference and has to outlive the task.
QCoro::Task<bool> ensureUserDoc(cloud::Firestore& db, std::string uid, std::string email, std::string name,
                                std::string lastName) {
    auto ref = db.doc("users/" + uid);
    const auto snap = co_await ref.get();
    // An existing document is left exactly as it is, even when the names passed differ from those
    // in it.
    if (snap.exists()) co_return false;
    co_await ref.set(localcloud::newUsersDocument(uid, email, name, lastName));
    co_return true;
}

// What a command changed in an account or a branch, one line each.
void printChanges(const std::vector<std::string>& changes) {
    for (const auto& c : changes) std::cout << "  " << c << "\n";
}

// Gives exit status 1, so callers can write "return fail(...)". Status 2 is kept for a missing or
// unknown command, which prints the usage text instead.
int fail(const std::string& message) {
    std::fprintf(stderr, "corvane-cloud: %s\n", message.c_str());
    return 1;
}

// "HOST:PORT", "[v6]:PORT" or ":PORT"; false when malformed.
bool parseListen(const QString& text, QHostAddress& address, quint16& port) {
    // The last colon separates the port, since an IPv6 host has colons of its own: "[::1]:8787"
    // splits into "[::1]" and "8787", and the next step strips the brackets to leave "::1".
    const int colon = text.lastIndexOf(QLatin1Char(':'));
    if (colon < 0) return false;
    QString host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']'))) host = host.mid(1, host.size() - 2);
    bool ok = false;
    const uint p = text.mid(colon + 1).toUInt(&ok);
    // toUInt clears ok for an empty, negative or non-numeric port, and the range check must come
    // before the cast: 65536 would otherwise wrap to 0 in a quint16. Port 0 itself is accepted.
    if (!ok || p > 65535) return false;
    port = static_cast<quint16>(p);
    // An empty host means the loopback address, not every interface, so ":9000" listens for this
    // computer alone.
    if (host.isEmpty() || host == QLatin1String("localhost")) {
        address = QHostAddress::LocalHost;
        return true;
    }
    // Only literal addresses parse here; no name is looked up, so a host name other than localhost
    // makes the whole option malformed.
    return address.setAddress(host);
}

// Runs the server until the application's event loop ends and returns that loop's exit code.
// Everything that can be refused from the options alone is refused before the server starts.
int serve(const Args& args, const QString& store, const std::function<QString(const char*)>& opt) {
    localcloud::ServeOptions o;
    o.storeFile = store;
    const QString listen = opt("--listen").isEmpty() ? QStringLiteral("127.0.0.1:8787") : opt("--listen");
    if (!parseListen(listen, o.address, o.port)) return fail("--listen needs HOST:PORT");
    o.certificateFile = opt("--tls-cert");
    o.privateKeyFile = opt("--tls-key");
    // True when exactly one of the two is given. Both absent passes this test and leaves it to the
    // next one to decide whether the address may be served without a certificate.
    if (o.certificateFile.isEmpty() != o.privateKeyFile.isEmpty()) return fail("--tls-cert and --tls-key go together");
    // The returned text is the reason for refusing; an empty result means that this address and
    // certificate choice may be used.
    if (auto why = localcloud::listenRefusal(o.address, !o.certificateFile.isEmpty())) return fail(*why);
    auto server = localcloud::CloudServer::start(o);
    if (args.flags.count("--seed-demo")) {
        cloud::Firestore& db = server->firestore();
        localcloud::SeedOptions seed;
        seed.storeAddress = store.toStdString();
        // The emptiness test makes --seed-demo repeatable: a server restarted with the same flag
        // on a filled store writes nothing.
        if (block(localcloud::storeIsEmpty(db)))
            block(localcloud::seedDemo(db, server->authProvider(), std::cout, seed));
    }
    // Tests and scripts read the address from this line.
    std::cout << "Sirviendo en " << server->origin().toStdString() << std::endl;
    // server is a local of this function, so it lives exactly as long as this loop runs and is
    // destroyed on the way out.
    return QCoreApplication::exec();
}

// require-cash-breakdown <register> on|off
int requireCashBreakdown(cloud::Firestore& db, const QStringList& positional) {
    // value(1) yields an empty string when the argument is missing, so it can be read before the
    // count is checked.
    const QString value = positional.value(1);
    if (positional.size() != 2 || (value != QLatin1String("on") && value != QLatin1String("off")))
        return fail("require-cash-breakdown needs a register id and on or off");
    const std::string id = positional.front().toStdString();
    // Tells whether the setting really changed; when the register already had this value, the
    // printed line says so and the command still succeeds.
    const bool changed = block(localcloud::setRequireCashBreakdown(db, id, value == QLatin1String("on")));
    std::cout << "Caja " << id << ": "
              << (value == QLatin1String("on")
                      ? "el efectivo se cuenta por denominaciones"
                      : "el efectivo se cobra con el pago ligero (también tarjeta y transferencia)")
              << (changed ? "" : " (ya estaba así)") << "\n";
    return 0;
}

}  // namespace

// Exit status is 0 on success or --help, 1 on a failure and 2 when the command is missing or
// unknown; serve returns its event loop's code.
int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Qt derives per-application paths and default settings from this name, so it is set before
    // the installation settings are loaded.
    QCoreApplication::setApplicationName(QStringLiteral("corvane-pos"));

    Args args;
    const QStringList raw = QCoreApplication::arguments().mid(1);
    // The options that consume the argument after them. Any other word starting with "--" becomes
    // a flag, so an option that takes a value has to be listed here or its value would be read as
    // the command or a positional argument.
    static const std::set<QString> valueOptions = {
        "--store", "--name",     "--last-name",  "--employee-id", "--org",      "--branch",  "--cash",
        "--debit", "--transfer", "--warehouses", "--listen",      "--tls-cert", "--tls-key", "--kind"};
    for (int i = 0; i < raw.size(); ++i) {
        const QString& a = raw[i];
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (valueOptions.count(a)) {
            // The next argument is taken as it stands, even when it starts with dashes. An option
            // given twice keeps its last value.
            if (i + 1 >= raw.size()) return fail(a.toStdString() + " needs a value");
            args.options[a] = raw[++i];
        } else if (a.startsWith("--")) {
            args.flags.insert(a);
        } else if (args.command.isEmpty()) {
            // The first bare word is the command wherever it stands, so "--store x.sqlite seed"
            // and "seed --store x.sqlite" are the same.
            args.command = a;
        } else {
            args.positional << a;
        }
    }
    if (args.command.isEmpty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // An option that was not given and one given as an empty string both come back empty, and the
    // code below treats them alike.
    auto opt = [&args](const char* k) { return args.options.count(k) ? args.options.at(k) : QString(); };
    args.store = opt("--store");
    if (args.store.isEmpty()) {
        // The installation's own store: named by its settings file, which must say what it means.
        const corvane::InstallationSettings settings = corvane::InstallationSettings::load();
        // With problems in the settings file the store it names is uncertain, so nothing is
        // opened. An explicit --store skips this, as the settings are not read then.
        if (!settings.fileProblems.isEmpty()) return fail(settings.fileProblemsMessage().toStdString());
        args.store = settings.localStoreFile;
    }

    try {
        // Leaves before the existence check and the opening below, because the server gets the
        // store's address and opens it itself. The call stays inside the try so that a failure to
        // start is reported like any other.
        if (args.command == "serve") return serve(args, args.store, opt);
        const bool postgres = localcloud::isPostgresAddress(args.store.toStdString());
        localcloud::checkStoreAddress(args.store);
        // A mistyped file name must not become a new, empty store that the operator is told was changed.
        if (!postgres && args.command != "seed" && !QFileInfo::exists(args.store))
            throw std::invalid_argument("no store at " + args.store.toStdString() +
                                        " (corvane-cloud seed creates one)");
        // Matters for seed, whose store file and folder may not exist yet; for the other commands
        // the file was just found. A PostgreSQL address has no folder to create.
        if (!postgres) QDir().mkpath(QFileInfo(args.store).absolutePath());
        auto store = localcloud::openStore(args.store);
        cloud::Firestore db(store);
        // The path of a secret file beside the store file: for /data/store.sqlite it is
        // /data/jwt-secret.bin. A PostgreSQL store has no such folder, so the path is empty.
        const QString legacySecret =
            postgres ? QString()
                     : QDir(QFileInfo(args.store).absolutePath()).filePath(QStringLiteral("jwt-secret.bin"));
        localcloud::AuthProvider auth(args.store.toStdString(), legacySecret.toStdString());
        // Simply the first positional argument. It is an e-mail for the account commands, but
        // add-register reads it as the register's id and copy-catalogue as the source branch.
        const std::string email = args.positional.isEmpty() ? std::string() : args.positional.front().toStdString();
        auto needEmail = [&email] {
            if (email.empty()) throw std::invalid_argument("an e-mail is required");
        };

        if (args.command == "seed") {
            localcloud::SeedOptions o;
            o.withHubUser = args.flags.count("--with-hub-user") > 0;
            o.storeAddress = args.store.toStdString();
            const auto result = block(localcloud::seedDemo(db, auth, std::cout, o));
            std::cout << "Datos de demostración escritos en " << args.store.toStdString() << "\n";
            if (result.createdAccounts.empty())
                std::cout << "Las cuentas de demostración ya existían; sus contraseñas no cambiaron.\n";
        } else if (args.command == "reset-password") {
            needEmail();
            const std::string pw = auth.resetPassword(email);
            std::cout << "Nueva contraseña de " << localcloud::AuthProvider::normalizeEmail(email) << ": " << pw
                      << "\n";
        } else if (args.command == "create-user") {
            needEmail();
            std::string pw;
            // The account comes first because its uid names the users document written next. pw is
            // filled by this call and printed below.
            const auto account = auth.createAccount(email, "", &pw);
            block(ensureUserDoc(db, account.uid, account.email, opt("--name").toStdString(),
                                opt("--last-name").toStdString()));
            std::cout << "Cuenta creada: " << account.email << " (uid " << account.uid << ")\nContraseña: " << pw
                      << "\n";
        } else if (args.command == "disable" || args.command == "enable") {
            needEmail();
            // Both commands share this branch; the comparison gives true for disable and false for
            // enable.
            auth.setDisabled(email, args.command == "disable");
            std::cout << (args.command == "disable" ? "Cuenta deshabilitada: " : "Cuenta habilitada: ")
                      << localcloud::AuthProvider::normalizeEmail(email) << "\n";
        } else if (args.command == "grant-membership") {
            needEmail();
            const auto account = auth.findByEmail(email);
            if (!account) throw std::invalid_argument("no account with that e-mail");
            localcloud::MembershipGrant g;
            g.uid = account->uid;
            g.email = account->email;
            g.employeeId = opt("--employee-id").toStdString();
            g.orgId = opt("--org").toStdString();
            g.branchId = opt("--branch").toStdString();
            g.cash = opt("--cash").toStdString();
            // A malformed id in any of these lists throws here, before grantMembership is called,
            // so nothing has been granted by then.
            g.debit = idList(opt("--debit"), "--debit");
            g.transfer = idList(opt("--transfer"), "--transfer");
            g.warehouses = idList(opt("--warehouses"), "--warehouses");
            g.defaultBranch = args.flags.count("--default-branch") > 0;
            const auto changes = block(localcloud::grantMembership(db, g));
            std::cout << "Membresía " << g.employeeId << "_" << g.branchId << " otorgada a " << account->email
                      << " (caja " << g.cash << ")\n";
            printChanges(changes);
        } else if (args.command == "setup-branch") {
            needEmail();
            const auto account = auth.findByEmail(email);
            if (!account) throw std::invalid_argument("no account with that e-mail");
            localcloud::SetupBranchOptions o;
            o.uid = account->uid;
            o.orgId = opt("--org").toStdString();
            o.branchId = opt("--branch").toStdString();
            o.branchName = opt("--name").toStdString();
            o.employeeId = opt("--employee-id").toStdString();
            o.moveUser = args.flags.count("--move-user") > 0;
            const auto r = block(localcloud::setupBranch(db, o));
            std::cout << "Sucursal " << r.branchId << " creada en " << r.orgId << " para " << account->email
                      << " (empleado " << r.employeeId << "; cajas " << r.cashRegisterId << ", " << r.cardRegisterId
                      << ", " << r.transferRegisterId << "; almacén " << r.warehouseId << ")\n";
            printChanges(r.changes);
            // keptBranch is filled when the account stays at another branch; the operator is then
            // told that sign-ins do not move to the new one.
            if (!r.keptBranch.empty())
                std::cout << "La cuenta sigue en su sucursal " << r.keptBranch << " (--move-user hace de " << r.branchId
                          << " su sucursal).\n";
            std::cout << "La sucursal no tiene catálogo: corvane-cloud copy-catalogue <sucursal> " << r.branchId
                      << " le da el de otra.\n";
        } else if (args.command == "add-register") {
            localcloud::NewRegister reg;
            reg.id = email;  // the first argument: the register's id
            if (reg.id.empty()) throw std::invalid_argument("a register id is required");
            reg.branchId = opt("--branch").toStdString();
            reg.name = opt("--name").toStdString();
            // Assigned only when given, so that NewRegister's own default kind stays in force
            // otherwise.
            if (!opt("--kind").isEmpty()) reg.kind = opt("--kind").toStdString();
            reg.requireCashBreakdown = args.flags.count("--require-cash-breakdown") > 0;
            printChanges(block(localcloud::addRegister(db, reg)));
        } else if (args.command == "copy-catalogue") {
            // Both ids are needed before positional[1] is read below; email then holds the source
            // branch.
            if (args.positional.size() != 2) throw std::invalid_argument("copy-catalogue needs two branch ids");
            const std::string to = args.positional[1].toStdString();
            const auto copied = block(localcloud::copyCatalogue(db, email, to));
            std::cout << "Catálogo de " << email << " en " << to << ": " << copied.added << " productos añadidos, "
                      << copied.kept << " ya estaban\n";
        } else if (args.command == "require-cash-breakdown") {
            return requireCashBreakdown(db, args.positional);
        } else {
            std::fputs(kUsage, stderr);
            return 2;
        }
    } catch (const cloud::Exception& e) {
        // A cloud failure also carries a code, printed ahead of its message; other exceptions have
        // only their text.
        return fail(e.code() + ": " + e.message());
    } catch (const std::exception& e) {
        return fail(e.what());
    }
    return 0;
}
