// The profile call: against the local cloud's real functions server, and against a scripted server for the
// replies the real one never gives (other statuses, charsets, broken bodies, silence, no server at all).
#include "app/profile/local_cloud_fixture.h"
#include "platform/log.h"
#include "support/scripted_http_server.h"

#include <QTcpServer>

using namespace std::chrono_literals;
using testsupport::await;

namespace {

// Gives the plain cases a suite name of their own over the shared demo cloud. The table-driven
// suite further down derives from the same base because it also needs a parameter.
class ProfileFetchTest : public LocalCloudTest {};

TEST_F(ProfileFetchTest, RealServerGivesTheSeededCashiersProfileAndUser) {
    // The capture has to exist before the login, or the lines that the profile call logs on the
    // way would be missed.
    corvane::log::LogCapture logs;
    auto repo = makeRepo();
    const std::optional<AppUser> user = await(repo->loginWithEmailPassword(kCashier, password_));
    ASSERT_TRUE(user);
    EXPECT_EQ(user->email, kCashier);
    EXPECT_EQ(user->name, "Ana");
    EXPECT_EQ(user->orgId, "org-demo");
    EXPECT_EQ(user->branchId, "suc-centro");
    EXPECT_EQ(user->cajaId, "caja-1");
    EXPECT_EQ(user->employeerId, "EMP-0001");
    EXPECT_TRUE(user->active);
    EXPECT_EQ(user->roles, (std::vector<std::string>{"cashier"}));
    // Only presence is checked here; which register the map holds is read from the raw reply
    // further down.
    ASSERT_TRUE(user->registers);
    EXPECT_TRUE(user->defaultWarehouseId);
    // The rule that builds the user from a membership leaves names and defaults empty, and the
    // repository adds them afterwards. Finding them here shows that login also ran that later
    // step.
    EXPECT_TRUE(user->warehouseNames.count("alm-centro")) << "warehouse names";
    EXPECT_TRUE(user->registerNames.count("caja-1"));
    EXPECT_TRUE(user->registerNames.count("tarjeta-1"));
    EXPECT_TRUE(logs.containsLine("🔵 [getUserProfile] Status code: 200"));
    EXPECT_TRUE(logs.containsLine("   - orgId activo: org-demo"));
    EXPECT_TRUE(logs.containsLine("   - roles activos: cashier"));
    EXPECT_TRUE(logs.containsLine("   - orgs disponibles: 1"));
    EXPECT_TRUE(auth().currentUser());

    // The raw reply, as the settings screen shows it.
    const auto payload = await(repo->fetchRawProfile());
    // This second call relies on the session that the login above left open. It asserts, because
    // the lines below dereference the payload.
    ASSERT_TRUE(payload);
    EXPECT_EQ(payload->get("success"), cloud::Value(true));
    const cloud::Value& ms = payload->get("profile")["memberships"];
    ASSERT_TRUE(ms.isList());
    ASSERT_EQ(ms.asList().size(), 1u);
    // The membership id joins the employee id and the branch with an underscore: EMP-0001 and
    // suc-centro, the same two values that the user was checked for above.
    EXPECT_EQ(ms.asList()[0]["id"], cloud::Value("EMP-0001_suc-centro"));
    EXPECT_EQ(ms.asList()[0]["registers"]["cash"], cloud::Value("caja-1"));
}

// The scripted server is there only to count: an empty request list shows that the call gives up
// before it touches the network, and the caller gets an empty optional, not an exception.
TEST_F(ProfileFetchTest, NobodySignedInMeansNoRequest) {
    corvane::log::LogCapture logs;
    ScriptedHttpServer server;
    EnvironmentConfig::setFunctionsBaseUrl(server.base() + "/functions");
    EXPECT_FALSE(await(makeRepo()->fetchRawProfile()));
    EXPECT_TRUE(server.requests.empty());
    EXPECT_TRUE(logs.containsLine("🚨 [getUserProfile] No hay usuario autenticado, token nulo"));
}

struct ReplyCase {
    const char* name;
    // A function, so that a row can serve a new response for each request; the failing rows are
    // asked twice, once by the raw fetch and once by the session check.
    std::function<ScriptedHttpServer::Response()> reply;
    bool payload;  // whether a payload comes back
};

// The accent is written as a JSON escape inside a raw string, so the body is plain ASCII on the
// wire and no charset rule can change how it is read.
const std::string kCashierReply =
    R"({"success":true,"profile":{"user":{"uid":"u","email":"ana@x.test","firstname":"Jos\u00e9","active":true,)"
    R"("lastOrgUsed":"org-demo"},"memberships":[{"id":"m","orgId":"org-demo","branchId":"suc-centro",)"
    R"("roles":["cashier"],"registers":{"cash":"caja-1"}}]},"orgs":[]})";

class ScriptedProfileTest : public LocalCloudTest, public ::testing::WithParamInterface<ReplyCase> {};

TEST_P(ScriptedProfileTest, JudgesTheReplyByItsBytes) {
    const ReplyCase& c = GetParam();
    ScriptedHttpServer server;
    // Capturing the row by reference is sound: googletest keeps the parameter alive for the whole
    // test, longer than the server lives.
    server.handler = [&c](const auto&) { return c.reply(); };
    EnvironmentConfig::setFunctionsBaseUrl(server.base() + "/functions");
    FirebaseAuthRepoOptions options;
    // The silent row can only end by this deadline, and it waits for it twice, so the value is
    // kept small.
    options.profileTimeout = 200ms;
    auto repo = makeRepo(options);
    // Signs in on the auth object directly. Login through the repository would make a profile call
    // of its own, which would upset the count of one request below and throw on the bad replies.
    await(auth().signInWithEmailAndPassword(kCashier, QString::fromStdString(password_)));

    const auto payload = await(repo->fetchRawProfile());
    EXPECT_EQ(payload.has_value(), c.payload);
    // Exactly one request in every row: a reply with a bad status or body is final, and so is
    // silence, whereas a server that cannot be reached is tried again. The assert also guards the
    // index on the next line.
    ASSERT_EQ(server.requests.size(), 1u);
    const auto& req = server.requests[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/functions/getUserProfile");
    EXPECT_EQ(req.body, "{}");
    EXPECT_EQ(req.header("content-type"), "application/json");
    const QByteArray bearer = req.header("authorization");
    // The prefix is seven characters long, so once it is confirmed, mid(7) below leaves just the
    // token for the local cloud to verify.
    ASSERT_TRUE(bearer.startsWith("Bearer "));
    EXPECT_TRUE(cloud_->authProvider().verifyIdToken(bearer.mid(7).toStdString()));

    // The session check turns a missing payload into AUT500 and signs the user out.
    if (!c.payload) {
        // The session check makes its own profile call, which is why the request count was
        // asserted before this block. An exception of another type is not caught and fails the
        // test.
        try {
            await(repo->getCurrentUser());
            FAIL() << "accepted";
        } catch (const UserProfileAuthorizationException& e) {
            EXPECT_EQ(e.code(), "AUT500");
        }
        EXPECT_FALSE(auth().currentUser());
    }
}

// A payload needs status 200 and a body that is a JSON object. Status201 sends the same body as Ok
// and is still refused; JsonArray and JsonText are valid JSON of the wrong kind. In BrokenUtf8 the
// byte E9 opens a longer UTF-8 sequence, but a quote follows it. The row names become test names,
// so they hold letters and digits only.
INSTANTIATE_TEST_SUITE_P(
    Replies, ScriptedProfileTest,
    ::testing::Values(
        ReplyCase{"Ok", [] { return ScriptedHttpServer::json(200, QByteArray::fromStdString(kCashierReply)); }, true},
        ReplyCase{"JsonArray", [] { return ScriptedHttpServer::json(200, "[{\"success\":true}]"); }, false},
        ReplyCase{"JsonText", [] { return ScriptedHttpServer::json(200, "\"ok\""); }, false},
        ReplyCase{"Status201", [] { return ScriptedHttpServer::json(201, QByteArray::fromStdString(kCashierReply)); },
                  false},
        ReplyCase{"Status204", [] { return ScriptedHttpServer::reply(204, {}, {}); }, false},
        ReplyCase{"Status500", [] { return ScriptedHttpServer::json(500, R"({"success":false,"message":"x"})"); },
                  false},
        ReplyCase{"NotJson", [] { return ScriptedHttpServer::reply(200, "text/html", "<html>hola</html>"); }, false},
        ReplyCase{"TruncatedJson", [] { return ScriptedHttpServer::json(200, R"({"success":true,"prof)"); }, false},
        ReplyCase{"BrokenUtf8", [] { return ScriptedHttpServer::json(200, "{\"success\":true,\"x\":\"Jos\xe9\"}"); },
                  false},
        ReplyCase{"Silent", [] { return ScriptedHttpServer::silence(); }, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ProfileFetchTest, ReplyWithoutCharsetIsReadAsLatin1) {
    ScriptedHttpServer server;
    // The content type is spelled out here without a charset, since that absence is what the test
    // is about.
    server.handler = [](const auto&) {
        return ScriptedHttpServer::reply(200, "application/json",
                                         R"({"success":true,"profile":{"user":{"firstname":"José","active":true,)"
                                         R"("lastOrgUsed":"org-demo"},"memberships":[{"orgId":"org-demo",)"
                                         R"("branchId":"suc-centro","roles":["cashier"]}]}})");
    };
    EnvironmentConfig::setFunctionsBaseUrl(server.base() + "/functions");
    auto repo = makeRepo();
    const auto user = await(repo->loginWithEmailPassword(kCashier, password_));
    ASSERT_TRUE(user);
    // The accented letter is sent as the two bytes C3 and A9; taken one by one as Latin-1 they
    // become two characters.
    EXPECT_EQ(user->name, "JosÃ©");  // the UTF-8 bytes read as Latin-1, as the reply asked
    EXPECT_EQ(user->branchId, "suc-centro");
}

TEST_F(ProfileFetchTest, NoServerListeningGivesAut500AndSignsOut) {
    quint16 port;
    {
        // Listening on port 0 lets the system pick a free port. The probe closes at the end of
        // this scope, which leaves a port number with nobody behind it.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    EnvironmentConfig::setFunctionsBaseUrl(QStringLiteral("http://127.0.0.1:%1/functions").arg(port));
    corvane::log::LogCapture logs;
    // The profile call tries again until its deadline: nobody comes.
    FirebaseAuthRepoOptions options;
    options.profileTimeout = 300ms;
    auto repo = makeRepo(options);
    try {
        await(repo->loginWithEmailPassword(kCashier, password_));
        FAIL() << "accepted";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "AUT500: Error al contactar Firebase para perfil");
    }
    // The password was accepted, since the error comes from the profile step after it. An empty
    // current user therefore shows that login undid its own sign-in.
    EXPECT_FALSE(auth().currentUser());
    bool sawException = false;
    // rfind with position 0 tests for a prefix. What follows the prefix is the text of the network
    // error, so it is not compared.
    for (const auto& l : logs.consoleLines()) sawException |= l.rfind("🚨 [getUserProfile] Excepción: ", 0) == 0;
    EXPECT_TRUE(sawException);
}

}  // namespace
