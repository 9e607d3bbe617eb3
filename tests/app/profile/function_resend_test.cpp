// A function call under a bad network: one total deadline across every attempt and address, a silent
// server left within the attempt's limit, a lost answer learned by sending the same call again, and a
// plain Spanish sentence saying whether the call may have been recorded.
#include "platform/installation_settings.h"
#include "services/functions_client.h"
#include "support/closed_port.h"
#include "support/event_loop.h"
#include "support/function_limits.h"
#include "support/scripted_http_server.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace std::chrono_literals;

namespace {

// What a scripted server does with its n-th request (the last entry repeats).
enum class Act { Ok, Silent, HangUp, Busy };

ScriptedHttpServer::Response act(Act a) {
    switch (a) {
        case Act::Ok: return ScriptedHttpServer::json(200, R"({"success":true})");
        case Act::Silent: return ScriptedHttpServer::silence();
        case Act::HangUp: return ScriptedHttpServer::hangUp();
        case Act::Busy: return ScriptedHttpServer::json(503, R"({"success":false,"message":"Ocupado."})");
    }
    return ScriptedHttpServer::hangUp();
}

// The installation's function addresses for these bases, the first one current.
class Addresses {
public:
    explicit Addresses(const QStringList& bases) {
        auto& s = corvane::InstallationSettings::current();
        s.functionsBaseUrls = bases;
        s.functionsBaseUrl = bases.front();
    }
    ~Addresses() {
        auto& s = corvane::InstallationSettings::current();
        s.functionsBaseUrls.clear();
        s.functionsBaseUrl.clear();
    }
};

struct ResendCase {
    const char* name;
    std::vector<std::vector<Act>> servers;  // per address; an empty script: nobody listens there
    bool resendable;
    FunctionReply::Outcome outcome;
    int status;  // when replied
    bool outcomeKnown;
    std::vector<int> requests;  // requests each address heard (-1: at least one)
    const char* sentence;       // a part of errorText when not replied
};

void PrintTo(const ResendCase& c, std::ostream* os) { *os << c.name; }

class FunctionResend : public ::testing::TestWithParam<ResendCase> {};

TEST_P(FunctionResend, EndsAsTheNetworkAllows) {
    const ResendCase& c = GetParam();
    testsupport::ScopedFunctionLimits limits({.silentServer = 250ms, .call = 1500ms, .retryPause = 20ms});
    std::vector<std::unique_ptr<ScriptedHttpServer>> servers;
    QStringList bases;
    for (const auto& script : c.servers) {
        if (script.empty()) {
            servers.push_back(nullptr);
            bases << QStringLiteral("http://127.0.0.1:%1/functions").arg(testsupport::closedPort());
            continue;
        }
        auto server = std::make_unique<ScriptedHttpServer>();
        server->handler = [s = server.get(), script](const auto&) {
            return act(script[std::min(s->requests.size(), script.size()) - 1]);
        };
        bases << server->functionsBase();
        servers.push_back(std::move(server));
    }
    Addresses addresses(bases);
    FunctionCallOptions options;
    options.resendable = c.resendable;
    const QByteArray body = R"({"orgId":"org","idempotencyKey":"key-12345678"})";

    QElapsedTimer clock;
    clock.start();
    const FunctionReply r =
        testsupport::await(FunctionsClient::post(QUrl(bases.front() + "/createPaymentHttp"), body, "t", options));
    const auto took = std::chrono::milliseconds(clock.elapsed());

    EXPECT_EQ(r.outcome, c.outcome) << r.errorText.toStdString() << " / " << r.detail.toStdString();
    EXPECT_EQ(r.outcomeKnown(), c.outcomeKnown);
    if (r.replied()) {
        EXPECT_EQ(r.status, c.status);
    } else {
        EXPECT_TRUE(r.errorText.contains(QString::fromUtf8(c.sentence))) << r.errorText.toStdString();
    }
    // One deadline for the whole call, however many servers were tried (each used to get it again).
    EXPECT_LT(took, 1500ms + 1000ms);
    for (std::size_t i = 0; i < servers.size(); ++i) {
        if (!servers[i]) continue;
        const int heard = static_cast<int>(servers[i]->requests.size());
        if (c.requests[i] < 0)
            EXPECT_GE(heard, 1) << "address " << i;
        else
            EXPECT_EQ(heard, c.requests[i]) << "address " << i;
        // Every attempt is the same call: same body, same key.
        for (const auto& req : servers[i]->requests) EXPECT_EQ(req.body, body);
    }
}

constexpr auto Replied = FunctionReply::Outcome::Replied;
constexpr auto TimedOut = FunctionReply::Outcome::TimedOut;
constexpr auto Failed = FunctionReply::Outcome::Failed;
const char* const kUnknown = "no se sabe si la operación se registró";
const char* const kNotRecorded = "la operación no se registró";

INSTANTIATE_TEST_SUITE_P(
    Calls, FunctionResend,
    ::testing::Values(
        // One address: the same server is asked again until it answers.
        ResendCase{"HungServerAskedAgain", {{Act::Silent, Act::Ok}}, true, Replied, 200, true, {2}, ""},
        // (The network layer itself sends a call once more after one hang-up; the second is the client's.)
        ResendCase{
            "LostAnswerLearnedByResending", {{Act::HangUp, Act::HangUp, Act::Ok}}, true, Replied, 200, true, {3}, ""},
        ResendCase{"RefusedUnhandledAskedAgain", {{Act::Busy, Act::Busy, Act::Ok}}, true, Replied, 200, true, {3}, ""},
        // Two addresses: a hung or refusing first server is left for the second.
        ResendCase{"HungServerLeftForTheNext", {{Act::Silent}, {Act::Ok}}, true, Replied, 200, true, {1, 1}, ""},
        ResendCase{"DeadServerLeftForTheNext", {{}, {Act::Ok}}, true, Replied, 200, true, {0, 1}, ""},
        ResendCase{"BusyServerLeftForTheNext", {{Act::Busy}, {Act::Ok}}, true, Replied, 200, true, {1, 1}, ""},
        // Nobody answers: one deadline, and a sentence that says what is known.
        ResendCase{"EveryServerHung", {{Act::Silent}, {Act::Silent}}, true, TimedOut, 0, false, {-1, -1}, kUnknown},
        ResendCase{"EveryServerDown", {{}, {}}, true, Failed, 0, true, {0, 0}, kNotRecorded},
        ResendCase{"StillBusyAtTheDeadline", {{Act::Busy}}, true, Replied, 503, true, {-1}, ""},
        // A call the function would not recognise again is never repeated once it may have arrived ...
        ResendCase{"NotResendableHungWaitsItsDeadline",
                   {{Act::Silent}, {Act::Ok}},
                   false,
                   TimedOut,
                   0,
                   false,
                   {1, 0},
                   kUnknown},
        // ... but goes on while it surely arrived nowhere.
        ResendCase{"NotResendableRefusedGoesOn", {{}, {Act::Ok}}, false, Replied, 200, true, {0, 1}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A server that was down comes back on its address within the deadline: the call waits for it there.
TEST(FunctionResendTest, AServerThatComesBackWithinTheDeadlineGetsTheCall) {
    testsupport::ScopedFunctionLimits limits({.silentServer = 250ms, .call = 3s, .retryPause = 20ms});
    const quint16 port = testsupport::closedPort();
    const QUrl url(QStringLiteral("http://127.0.0.1:%1/functions/createSaleHttp").arg(port));
    FunctionCallOptions options;
    options.resendable = true;
    auto posting = FunctionsClient::post(url, QByteArray("{}"), "t", options);
    testsupport::spinFor(300ms);
    ScriptedHttpServer server(port);
    server.handler = [](const auto&) { return act(Act::Ok); };
    const FunctionReply r = testsupport::await(std::move(posting));
    EXPECT_EQ(r.status, 200) << r.errorText.toStdString();
    EXPECT_EQ(server.requests.size(), 1u);
    EXPECT_GE(r.attempts, 2);
}

TEST(FunctionResendTest, TheDefaultDeadlineIsTheHouseLimit) {
    testsupport::ScopedFunctionLimits limits({.silentServer = 100ms, .call = 400ms, .retryPause = 20ms});
    ScriptedHttpServer server;
    server.handler = [](const auto&) { return act(Act::Silent); };
    // No time-out named: the call still ends, at the house limit.
    const FunctionReply r = testsupport::await(FunctionsClient::post(server.url("/f"), QByteArray("{}"), "t"));
    EXPECT_EQ(r.outcome, FunctionReply::Outcome::TimedOut);
    EXPECT_FALSE(r.outcomeKnown());
    EXPECT_EQ(server.requests.size(), 1u);
}

TEST(FunctionResendTest, AnOperationKeepsTheKeyItWasGiven) {
    const cloud::Map fresh = FunctionsClient::withIdempotencyKey(cloud::Map{{"amount", 10}});
    ASSERT_TRUE(fresh.get("idempotencyKey").isString());
    EXPECT_EQ(FunctionsClient::withIdempotencyKey(fresh).get("idempotencyKey"), fresh.get("idempotencyKey"));
    EXPECT_NE(FunctionsClient::withIdempotencyKey(cloud::Map{{"amount", 10}}).get("idempotencyKey"),
              fresh.get("idempotencyKey"));
    EXPECT_NE(FunctionsClient::newIdempotencyKey(), FunctionsClient::newIdempotencyKey());
}

}  // namespace
