// The functions client against a scripted server: what is sent, and what arrives judged by its bytes.
#include "cloud/value_json.h"
#include "services/environment_config.h"
#include "services/functions_client.h"
#include "support/event_loop.h"
#include "support/scripted_http_server.h"

#include <QTcpServer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

TEST(EnvironmentConfigTest, FunctionAddressIsBaseSlashName) {
    EnvironmentConfig::setFunctionsBaseUrl("http://127.0.0.1:5999/functions");
    EXPECT_EQ(EnvironmentConfig::getUserProfile().toString(), "http://127.0.0.1:5999/functions/getUserProfile");
    EXPECT_EQ(EnvironmentConfig::createSaleHttp().toString(), "http://127.0.0.1:5999/functions/createSaleHttp");
    EXPECT_EQ(EnvironmentConfig::createPaymentHttp().path(), "/functions/createPaymentHttp");
    EXPECT_EQ(EnvironmentConfig::updateSaleHttp().path(), "/functions/updateSaleHttp");
    EXPECT_EQ(EnvironmentConfig::createInvoiceHttp().path(), "/functions/createInvoiceHttp");
    EXPECT_EQ(EnvironmentConfig::functionUrl("updateRegisterOnCall").path(), "/functions/updateRegisterOnCall");
    EnvironmentConfig::setFunctionsBaseUrl({});
}

TEST(FunctionsClientTest, PostsJsonWithBearerTokenAndExtraHeaders) {
    ScriptedHttpServer server;
    server.handler = [](const auto&) { return ScriptedHttpServer::json(200, R"({"success":true,"n":2})"); };
    FunctionCallOptions options;
    options.extraHeaders = {{"appkey", "public-key"}};
    const FunctionReply r = testsupport::await(FunctionsClient::post(
        server.url("/functions/createSaleHttp"), cloud::Json{{"sale", {{"id", "1"}}}}, "tok-123", options));
    ASSERT_TRUE(r.replied());
    EXPECT_EQ(r.status, 200);
    EXPECT_EQ(r.reasonPhrase, "OK");
    ASSERT_TRUE(r.json());
    EXPECT_EQ((*r.json())["n"], 2);
    ASSERT_EQ(server.requests.size(), 1u);
    const auto& req = server.requests[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/functions/createSaleHttp");
    EXPECT_EQ(req.header("content-type"), "application/json");
    EXPECT_EQ(req.header("authorization"), "Bearer tok-123");
    EXPECT_EQ(req.header("appkey"), "public-key");
    EXPECT_EQ(req.body, R"({"sale":{"id":"1"}})");
}

TEST(FunctionsClientTest, ErrorStatusesAreRepliesWithTheirBody) {
    ScriptedHttpServer server;
    server.handler = [](const auto&) { return ScriptedHttpServer::reply(500, "text/html", "<html>boom</html>"); };
    const FunctionReply r = testsupport::await(FunctionsClient::post(server.url("/f"), QByteArray("{}"), "t"));
    ASSERT_TRUE(r.replied());
    EXPECT_EQ(r.status, 500);
    EXPECT_EQ(r.body, "<html>boom</html>");
    EXPECT_FALSE(r.json());
    EXPECT_FALSE(r.jsonUtf8());
}

struct CharsetCase {
    const char* name;
    QByteArray contentType;
    QByteArray body;
    std::optional<QString> text;  // none: the bytes are not valid in the named character set
};

class CharsetTest : public ::testing::TestWithParam<CharsetCase> {};

TEST_P(CharsetTest, DecodesByTheNamedCharacterSet) {
    const CharsetCase& c = GetParam();
    FunctionReply r;
    r.outcome = FunctionReply::Outcome::Replied;
    r.status = 200;
    r.contentType = c.contentType;
    r.body = c.body;
    EXPECT_EQ(r.bodyText(), c.text);
}

INSTANTIATE_TEST_SUITE_P(Charsets, CharsetTest,
                         ::testing::Values(CharsetCase{"Utf8", "application/json; charset=utf-8", "\"Jos\xc3\xa9\"",
                                                       QString::fromUtf8("\"José\"")},
                                           CharsetCase{"Utf8Quoted", "application/json; Charset=\"UTF-8\"",
                                                       "\"Jos\xc3\xa9\"", QString::fromUtf8("\"José\"")},
                                           CharsetCase{"NoCharsetIsLatin1", "application/json", "\"Jos\xc3\xa9\"",
                                                       QString::fromUtf8("\"JosÃ©\"")},
                                           CharsetCase{"Latin1Named", "application/json; charset=iso-8859-1",
                                                       "\"Jos\xe9\"", QString::fromUtf8("\"José\"")},
                                           CharsetCase{"BrokenUtf8", "application/json; charset=utf-8", "\"Jos\xe9\"",
                                                       std::nullopt},
                                           CharsetCase{"NoContentType", "", "{}", QString("{}")}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(FunctionsClientTest, ConnectionRefusedIsAFailureNotAReply) {
    quint16 port;
    {
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }  // closed: nobody listens there now
    // Nobody comes back within the deadline: the call surely did nothing, and says so in Spanish.
    FunctionCallOptions options;
    options.timeout = 300ms;
    const FunctionReply r = testsupport::await(
        FunctionsClient::post(QUrl(QStringLiteral("http://127.0.0.1:%1/f").arg(port)), QByteArray("{}"), "t", options));
    EXPECT_EQ(r.outcome, FunctionReply::Outcome::Failed);
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(r.unsent);
    EXPECT_TRUE(r.outcomeKnown());
    EXPECT_TRUE(r.errorText.startsWith("No se pudo conectar con el servidor")) << r.errorText.toStdString();
    EXPECT_FALSE(r.detail.isEmpty());
}

// The calls of a thread share one kept-alive connection; one the server let go is replaced, and the call
// sent on it is neither lost nor sent twice.
TEST(FunctionsClientTest, CallsShareAKeptConnectionAndOneTheServerClosedIsReplaced) {
    ScriptedHttpServer server;
    server.handler = [](const auto&) { return ScriptedHttpServer::keptJson(200, R"({"success":true})"); };
    auto call = [&] { return testsupport::await(FunctionsClient::post(server.url("/f"), QByteArray("{}"), "t")); };
    EXPECT_EQ(call().status, 200);
    EXPECT_EQ(call().status, 200);
    EXPECT_EQ(server.connections, 1);

    server.closeConnections();  // idle: the client hears of it before its next call
    testsupport::spinFor(100ms);
    const FunctionReply r = call();
    EXPECT_EQ(r.status, 200) << r.errorText.toStdString();
    EXPECT_EQ(server.connections, 2);
    EXPECT_EQ(server.requests.size(), 3u);
}

// A kept connection that the server drops just as a call arrives on it: the call goes again on a new
// connection and is answered. The server hears it twice, which is why every call the terminal makes is
// one its function recognises when it comes again (a sale by its id, the rest by an idempotency key).
TEST(FunctionsClientTest, ACallOnAKeptConnectionDroppedUnderItGoesAgainOnANewOne) {
    ScriptedHttpServer server;
    server.handler = [&server](const auto&) {
        return server.requests.size() == 2 ? ScriptedHttpServer::hangUp()
                                           : ScriptedHttpServer::keptJson(200, R"({"success":true})");
    };
    FunctionCallOptions options;
    options.resendable = true;
    auto call = [&] {
        return testsupport::await(FunctionsClient::post(server.url("/f"), QByteArray("{}"), "t", options));
    };
    ASSERT_EQ(call().status, 200);
    const FunctionReply r = call();
    EXPECT_EQ(r.status, 200) << r.errorText.toStdString();
    EXPECT_EQ(server.requests.size(), 3u);
    EXPECT_EQ(server.connections, 2);
}

TEST(FunctionsClientTest, SilentServerTimesOut) {
    ScriptedHttpServer server;
    server.handler = [](const auto&) { return ScriptedHttpServer::silence(); };
    FunctionCallOptions options;
    options.timeout = 150ms;
    const FunctionReply r = testsupport::await(FunctionsClient::post(server.url("/f"), QByteArray("{}"), "t", options));
    EXPECT_EQ(r.outcome, FunctionReply::Outcome::TimedOut);
    EXPECT_FALSE(r.replied());
}

}  // namespace
