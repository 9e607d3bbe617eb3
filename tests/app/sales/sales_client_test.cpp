// The sale, payment, cancellation and invoice clients against a scripted HTTP server: request shape,
// reply judging (status exactly 200, "success" the boolean true), id fallbacks and messages.
#include "cloud/value_json.h"
#include "common/app_exception.h"
#include "features/sales/data/firebase_invoice_repo.h"
#include "features/sales/data/firebase_sale_repo.h"
#include "features/sales/presentation/cubits/sales_cubit.h"
#include "platform/log.h"
#include "services/environment_config.h"
#include "support/event_loop.h"
#include "support/function_limits.h"
#include "support/idempotency_key.h"
#include "support/scripted_http_server.h"

#include <gtest/gtest.h>

namespace {

using testsupport::await;
using namespace std::chrono_literals;

// The two kinds of missing token matter to the tests: nullopt and an empty text lead to different
// messages. The token is held in the lambda and not in the coroutine's frame, so the provider has
// to outlive the tasks it starts.
IdTokenProvider tokenOf(std::optional<QString> token) {
    return [token]() -> QCoro::Task<std::optional<QString>> { co_return token; };
}

// The id here is the one made on this side. The reply tests expect it back as createdSaleId
// whenever the server names no usable id.
Sale sampleSale() {
    Sale s;
    s.id = "1740836700123";
    s.orgId = "org-demo";
    s.branchId = "suc-centro";
    s.cajaId = "caja-1";
    s.type = "Efectivo";
    s.total = 89;
    s.totalPaid = 89;
    s.timestamp = corvane::DateTime{1740836700123000, false};
    s.products = {SaleProduct{"prod-hamburguesa", "Hamburguesa clásica", 89, 1, std::nullopt}};
    return s;
}

cloud::Map parse(const std::string& json) { return cloud::mapFromJson(cloud::Json::parse(json)); }

class SalesClientTest : public ::testing::Test {
protected:
    // The base address is set through a static call and so outlives the fixture. TearDown replaces
    // it, or the next test could post to a port that is already closed.
    void SetUp() override { EnvironmentConfig::setFunctionsBaseUrl(server.functionsBase()); }
    void TearDown() override { EnvironmentConfig::setFunctionsBaseUrl(QString()); }

    ScriptedHttpServer server;
    // Members are built from top to bottom and destroyed in reverse, so the repo exists before the
    // cubit receives it and is still there when the cubit goes.
    FirebaseSalesRepo repo{tokenOf(QStringLiteral("tok-1")), [] { return QStringLiteral("public-web-key"); }};
    SalesCubit cubit{repo};
};

TEST_F(SalesClientTest, CreateSalePostsTheSaleWithTheBearerToken) {
    server.script({200, "OK", R"({"success":true,"sale_id":"ord-1","orderNumber":5})"});
    const Sale sale = sampleSale();
    // await gives back the finished result, so the request has been recorded by the time the
    // server is inspected.
    const FunctionResult r = await(cubit.createSale(sale));

    ASSERT_EQ(server.requests.size(), 1u);
    const auto& req = server.requests[0];
    EXPECT_EQ(req.method, "POST");
    EXPECT_EQ(req.target, "/functions/createSaleHttp");
    EXPECT_EQ(req.header("content-type"), "application/json");
    EXPECT_EQ(req.header("authorization"), "Bearer tok-1");
    cloud::Map expectedBody;
    // The sale travels under a single "sale" key. The bodies are compared as text, so key order
    // and number form count as well as the values.
    expectedBody.set("sale", sale.toJson());
    EXPECT_EQ(req.body.toStdString(), cloud::toJsonText(expectedBody));

    EXPECT_TRUE(isSuccess(r));
    EXPECT_EQ(r.get("orderNumber"), cloud::Value(5));
    // The reply calls the id sale_id; the client adds it under createdSaleId, so callers need not
    // know which spelling the server used.
    EXPECT_EQ(r.get("createdSaleId"), cloud::Value("ord-1"));
    // A recorded sale leaves the cubit in SaleUploading too; createSale does not move it to
    // another state on success.
    EXPECT_TRUE(cubit.is<SaleUploading>());
}

TEST_F(SalesClientTest, CreateSaleReplies) {
    struct Case {
        ScriptedReply reply;
        bool success;
        std::string message;  // when failed
        // The reply is searched for a usable id: the text "null" and an empty text are passed
        // over, the integer 42 becomes "42", and a nested sale's id is accepted. When nothing is
        // found, the id of the sale that was sent is used, for failures as well.
        std::string createdId;
        // An empty list means that the row does not check the keys.
        std::vector<std::string> keys;
    };
    const std::string own = sampleSale().id;
    // A reply fails for its status or for its content. A 201 with success true is still refused,
    // and so is the text "true" with a 200; neither brings a message, so a fixed text is used. A
    // body that is not a JSON object, be it HTML or "[]", gives the invalid reply text with the
    // status in it.
    const Case cases[] = {
        {{200, "OK", R"({"success":true,"saleId":"null","id":42})"},
         true,
         "",
         "42",
         {"success", "saleId", "id", "createdSaleId"}},
        {{200, "OK", R"({"success":true,"sale_id":"","sale":{"id":"s-9"}})"}, true, "", "s-9", {}},
        {{200, "OK", R"({"success":true})"}, true, "", own, {"success", "createdSaleId"}},
        {{500, "Internal Server Error", R"({"success":false,"message":"Falla del servidor","extra":1})"},
         false,
         "Falla del servidor",
         own,
         {"success", "message", "createdSaleId"}},
        {{500, "Internal Server Error", "<html><body>oops</body></html>", "text/html"},
         false,
         "Respuesta inválida del servidor (500)",
         own,
         {}},
        {{201, "Created", R"({"success":true,"sale_id":"ord-2"})"}, false, "Error desconocido del servidor", own, {}},
        {{200, "OK", R"({"success":"true","sale_id":"ord-3"})"}, false, "Error desconocido del servidor", own, {}},
        {{200, "OK", "[]"}, false, "Respuesta inválida del servidor (200)", own, {}},
        {{409, "Conflict", R"({"success":false,"message":"La caja no tiene una sesión abierta."})"},
         false,
         "La caja no tiene una sesión abierta.",
         own,
         {}},
    };
    for (const auto& c : cases) {
        server.script(c.reply);
        const FunctionResult r = await(cubit.createSale(sampleSale()));
        SCOPED_TRACE(c.reply.body);
        EXPECT_EQ(isSuccess(r), c.success);
        if (!c.success) {
            EXPECT_EQ(r.get("message"), cloud::Value(c.message));
        }
        EXPECT_EQ(r.get("createdSaleId"), cloud::Value(c.createdId));
        // A refused sale gets a fresh reply of success, message and createdSaleId; the server's
        // "extra" key does not survive, whereas a refused payment keeps it.
        if (!c.keys.empty()) {
            EXPECT_EQ(r.reply().keys(), c.keys);
        }
        // A refused sale is not an exception: the state stays "uploading".
        EXPECT_TRUE(cubit.is<SaleUploading>());
    }
}

TEST_F(SalesClientTest, CreateSaleDumpsItsBodyOnlyWhenDebugging) {
    corvane::log::setDebugEnabled(false);
    corvane::log::LogCapture capture;
    server.script({500, "Internal Server Error", R"({"success":false,"message":"x"})"});
    await(cubit.createSale(sampleSale()));
    // The reply is a failure on purpose, since that is when a client would be tempted to log what
    // it sent. Neither the payload heading nor the body may appear in a record while debugging is
    // off.
    for (const auto& r : capture.records()) {
        EXPECT_EQ(r.message.find("Payload"), std::string::npos) << r.message;
        EXPECT_EQ(r.message.find("\"sale\""), std::string::npos) << r.message;
    }
    // The id of the new sale is logged even with debugging off, so a sale can still be traced
    // without its contents.
    EXPECT_TRUE(capture.containsLine("🧾 [SalesCubit] id nueva venta: " + sampleSale().id));
}

TEST_F(SalesClientTest, CreateSaleLogsFramedRecords) {
    corvane::log::setDebugEnabled(true);
    corvane::log::LogCapture capture;
    server.script({500, "Internal Server Error", R"({"success":false,"message":"x"})"});
    await(cubit.createSale(sampleSale()));
    // The switch is global, so it goes back to false before the assertions: a fatal one leaves the
    // test at once and would carry debug logging into the next.
    corvane::log::setDebugEnabled(false);
    std::vector<corvane::log::Record> repoRecords;
    for (const auto& r : capture.records())
        if (r.name == "FirebaseSalesRepo") repoRecords.push_back(r);
    // One record for the call and one for its answer; the count is asserted before both are
    // indexed.
    ASSERT_EQ(repoRecords.size(), 2u);
    std::string bar;
    // The bar character takes several bytes in UTF-8, so it is appended as text and not repeated
    // as a single char.
    for (int i = 0; i < 50; ++i) bar += "━";
    // rfind with position 0 equals 0 exactly when the message starts with the given text. The
    // expected start ends at the "sale" key, which shows that the payload is printed indented
    // without pinning all of it.
    EXPECT_EQ(repoRecords[0].message.rfind(
                  bar + "\n📤 [createSale] Llamada HTTP\n   Endpoint : " + server.functionsBase().toStdString() +
                      "/createSaleHttp\n   Payload  :\n{\n  \"sale\"",
                  0),
              0u)
        << repoRecords[0].message;
    EXPECT_EQ(repoRecords[0].level, corvane::log::kDebug);
    EXPECT_EQ(repoRecords[1].level, corvane::log::kWarning);
    // A reply the server refused is a warning, while a failed connection is logged as an error.
    EXPECT_EQ(repoRecords[1].message.rfind(
                  bar + "\n⚠️  [createSale] Respuesta con error lógico\n   HTTP 500 Internal Server Error", 0),
              0u)
        << repoRecords[1].message;
    EXPECT_TRUE(repoRecords[1].message.ends_with("\n" + bar));
    EXPECT_TRUE(capture.containsLine("🧾 [SalesCubit] id nueva venta: " + sampleSale().id));
    EXPECT_NE(capture.findRecord("SalesCubit"), nullptr);
}

TEST_F(SalesClientTest, NetworkFailureAndMissingSession) {
    // The probe takes a free local port, and closing it on return leaves a port where nothing
    // should be listening. The connection is then refused, without relying on a fixed number that
    // might be in use.
    const QString deadBase = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return QStringLiteral("http://127.0.0.1:%1/functions").arg(probe.serverPort());
    }();
    EnvironmentConfig::setFunctionsBaseUrl(deadBase);
    corvane::log::LogCapture capture;
    // Short limits keep the retries from holding up the test: 300 ms for the call and 20 ms
    // between tries. The optional lets reset() end them right after the call, so the requests that
    // follow run under the usual limits.
    std::optional<testsupport::ScopedFunctionLimits> limits(std::in_place,
                                                            FunctionLimits{.call = 300ms, .retryPause = 20ms});
    FunctionResult r = await(cubit.createSale(sampleSale()));
    limits.reset();
    EXPECT_FALSE(isSuccess(r));
    // The cashier reads, in Spanish, that the sale was not recorded.
    EXPECT_EQ(r.get("message").asString(),
              "Error de red: No se pudo conectar con el servidor; la operación no se "
              "registró. Revisa la red e inténtalo de nuevo.");
    const auto* rec = capture.findRecord("FirebaseSalesRepo");
    ASSERT_NE(rec, nullptr);
    bool sawConnectionRecord = false;
    // Other error records may be logged as well, so the capture is searched for the one marked as
    // a connection failure.
    for (const auto& x : capture.records())
        if (x.level == corvane::log::kError && x.message.find("(red/conexión)") != std::string::npos)
            sawConnectionRecord = true;
    EXPECT_TRUE(sawConnectionRecord);

    // The working server is set again so that the final check means something: if no request
    // arrives, the missing session stopped the call and not the dead address.
    EnvironmentConfig::setFunctionsBaseUrl(server.functionsBase());
    struct Case {
        std::optional<QString> token;
        std::string payment;
    };
    // No token reads as an expired session, an empty one as a session that could not be checked,
    // and the cashier gets a different text for each.
    const Case cases[] = {
        {std::nullopt, "La sesión expiró. Inicia sesión para registrar el pago."},
        {QString(), "No se pudo validar la sesión para registrar el pago."},
    };
    for (const auto& c : cases) {
        FirebaseSalesRepo noSession(tokenOf(c.token), [] { return QStringLiteral("k"); });
        r = await(noSession.createPayment(cloud::Map{}));
        EXPECT_EQ(r.get("message"), cloud::Value(c.payment));
        EXPECT_FALSE(isSuccess(await(noSession.createSale(sampleSale()))));
        EXPECT_FALSE(isSuccess(await(noSession.cancelSale(cloud::Map{}))));
    }
    // Two tokens with three operations each make six calls, and none of them reached the server:
    // the token is checked before anything is posted.
    EXPECT_TRUE(server.requests.empty());
}

// The two breakdowns are explicit nulls, so the body comparison also shows that the client sends
// null keys on instead of dropping them.
cloud::Map paymentRequest() {
    return parse(R"({"orgId":"org-demo","branchId":"suc-centro","saleId":"ord-1","registerId":"caja-1","amount":89.0,
        "paymentForm":"04","paymentMethod":"card","changeGiven":0.0,"cardType":"debit","referenceNumber":"123",
        "cashBreakdown":null,"changeBreakdown":null})");
}

TEST_F(SalesClientTest, PaymentPostsTheRequestAsTheBody) {
    server.script(
        {200, "OK", R"({"success":true,"saleId":"ord-1","totalPaid":89.0,"balance":0.0,"paymentStatus":"paid"})"});
    const FunctionResult r = await(cubit.createPayment(paymentRequest()));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].target, "/functions/createPaymentHttp");
    EXPECT_EQ(server.requests[0].header("authorization"), "Bearer tok-1");
    // The client adds an idempotency key to the body, so it is taken out before the comparison.
    // What remains is the request itself, not wrapped under a key as a sale is.
    EXPECT_EQ(testsupport::withoutIdempotencyKey(server.requests[0].body), cloud::toJsonText(paymentRequest()));
    EXPECT_TRUE(isSuccess(r));
    EXPECT_EQ(r.get("paymentStatus"), cloud::Value("paid"));
    EXPECT_TRUE(cubit.is<SaleUploading>());
}

TEST_F(SalesClientTest, PaymentReplies) {
    struct Case {
        ScriptedReply reply;
        std::string message;
        // Whether the server's other keys are still in the failed result. They are kept when the
        // body was an object, but "[]" has none to keep.
        bool keepsExtra;
    };
    const Case cases[] = {
        {{200, "OK", R"({"success":false,"extra":1})"}, "No se pudo registrar el pago.", true},
        {{409, "Conflict", R"({"success":false,"message":"El monto excede el saldo pendiente.","extra":1})"},
         "El monto excede el saldo pendiente.",
         true},
        {{201, "Created", R"({"success":true,"extra":1})"}, "No se pudo registrar el pago.", true},
        {{200, "OK", "[]"}, "Respuesta inválida del servidor (200).", false},
    };
    for (const auto& c : cases) {
        server.script(c.reply);
        const FunctionResult r = await(cubit.createPayment(paymentRequest()));
        SCOPED_TRACE(c.reply.body);
        // The row with status 201 arrives with success true and must come back false, so success
        // is overwritten and not just passed on with the rest of the reply.
        EXPECT_EQ(r.get("success"), cloud::Value(false));
        EXPECT_EQ(r.get("message"), cloud::Value(c.message));
        EXPECT_EQ(r.reply().contains("extra"), c.keepsExtra);
        // Unlike a refused sale, a refused payment moves the cubit to SaleError.
        EXPECT_TRUE(cubit.is<SaleError>());
    }

    // The capture starts after the table, so the record found below belongs to this reply and not
    // to an earlier row.
    corvane::log::LogCapture capture;
    server.script({502, "Bad Gateway", "<html>bad gateway</html>", "text/html"});
    const FunctionResult r = await(cubit.createPayment(paymentRequest()));
    EXPECT_FALSE(isSuccess(r));
    // The wording is left open here; what matters is that the cashier gets some text.
    EXPECT_FALSE(r.get("message").asString().empty());
    const auto* rec = capture.findRecord("FirebaseSalesRepo");
    bool logged = false;
    for (const auto& x : capture.records())
        if (x.level == corvane::log::kError && x.message.rfind("Error en createPaymentHttp: ", 0) == 0) logged = true;
    EXPECT_TRUE(logged);
    (void)rec;
}

TEST_F(SalesClientTest, CancellationCarriesTheAppKeyButNeverLogsIt) {
    corvane::log::LogCapture capture;
    server.script({200, "OK", R"({"success":true,"saleId":"ord-1","status":"cancelled"})"});
    const cloud::Map payload = parse(R"({"action":"cancel","saleId":"ord-1","cancelReason":"Error de captura"})");
    FunctionResult r = await(cubit.cancelSale(payload));
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].target, "/functions/updateSaleHttp");
    // A cancellation needs the key as a header of its own, while the body stays the plain payload.
    // The same text is then looked for in the captured log records and must not be found.
    EXPECT_EQ(server.requests[0].header("appkey"), "public-web-key");
    EXPECT_EQ(testsupport::withoutIdempotencyKey(server.requests[0].body), cloud::toJsonText(payload));
    EXPECT_TRUE(isSuccess(r));
    for (const auto& rec : capture.records())
        EXPECT_EQ(rec.message.find("public-web-key"), std::string::npos) << rec.message;

    struct Case {
        ScriptedReply reply;
        std::string message;
    };
    const Case cases[] = {
        {{200, "OK", R"({"success":"true"})"}, "No fue posible cancelar la venta"},
        {{404, "Not Found", R"({"success":false,"message":"La orden no existe."})"}, "La orden no existe."},
        {{200, "OK", "[1]"}, "Respuesta inválida del servidor (200)"},
    };
    for (const auto& c : cases) {
        server.script(c.reply);
        r = await(cubit.cancelSale(payload));
        // A failed cancellation comes back as success and message alone, in that order. The row
        // whose reply had no message gets the fixed text, so the screen has something to show.
        EXPECT_EQ(r.reply().keys(), (std::vector<std::string>{"success", "message"}));
        EXPECT_EQ(r.get("message"), cloud::Value(c.message));
        EXPECT_TRUE(cubit.is<SaleError>());
    }
}

TEST_F(SalesClientTest, CancellationWithoutAnAppKeyPostsNothing) {
    corvane::log::LogCapture capture;
    // The token is valid, so the missing key alone stops the call, and the error record names that
    // cause.
    FirebaseSalesRepo keyless(tokenOf(QStringLiteral("tok-1")), [] { return QString(); });
    const FunctionResult r = await(keyless.cancelSale(cloud::Map{}));
    EXPECT_EQ(r.get("message"), cloud::Value("No hay una appkey configurada para cancelar la venta"));
    EXPECT_TRUE(server.requests.empty());
    const auto* rec = capture.findRecord("FirebaseSalesRepo");
    ASSERT_NE(rec, nullptr);
    EXPECT_EQ(rec->message, "🚨 [cancelSale] Firebase no tiene una appkey configurada");
    EXPECT_EQ(rec->level, corvane::log::kError);
}

class ThrowingRepo : public SaleRepo {
public:
    QCoro::Task<FunctionResult> createSale(Sale) override {
        throw std::runtime_error("boom");
        // Control does not get here, but a co_return is what makes the function a coroutine.
        // Without it the exception would leave the call itself, before a task exists, instead of
        // being stored and thrown again when the task is awaited.
        co_return {};
    }
    QCoro::Task<FunctionResult> createPayment(cloud::Map) override {
        throw std::runtime_error("boom");
        co_return {};
    }
    QCoro::Task<FunctionResult> cancelSale(cloud::Map) override {
        throw std::runtime_error("boom");
        co_return {};
    }
};

// Failures the repo reports arrive as results, but a repo may also throw, and the cubit has to
// turn that into a failed result so that the caller handles one kind of answer.
TEST(SalesCubitTest, AnExceptionBecomesAFailedResultWithoutId) {
    ThrowingRepo repo;
    SalesCubit cubit(repo);
    corvane::log::LogCapture capture;
    std::vector<std::size_t> states;
    auto sub = cubit.listen([&](const SaleState& s) { states.push_back(s.index()); });
    FunctionResult r = await(cubit.createSale(sampleSale()));
    // There is no createdSaleId here, though a refused HTTP sale has one: after an exception the
    // sale's own id is not offered as if it had been created.
    EXPECT_EQ(r.reply().keys(), (std::vector<std::string>{"success", "message"}));
    EXPECT_EQ(r.get("message"), cloud::Value("boom"));
    EXPECT_TRUE(capture.containsLine("🚨 [SalesCubit] Error createSale: boom"));
    r = await(cubit.createPayment(cloud::Map{}));
    EXPECT_EQ(r.get("message"), cloud::Value("boom"));
    r = await(cubit.cancelSale(cloud::Map{}));
    EXPECT_EQ(r.get("message"), cloud::Value("boom"));
    // The indexes are positions in the state's variant. Each of the three calls reports its own
    // pair, so a second operation starts afresh after an error and even a throwing createSale
    // leaves the first state.
    EXPECT_EQ(states, (std::vector<std::size_t>{1, 2, 1, 2, 1, 2}));
}

// Takes the server and the base address from the sale fixture, so both kinds of client run against
// the same setup.
class InvoiceClientTest : public SalesClientTest {
protected:
    FirebaseInvoiceRepo invoices{tokenOf(QStringLiteral("tok-1"))};
    // The arguments go contact, use, order, form, method, while the body starts with the order.
    // All five are texts, so a swapped pair would still compile; the body check in the next test
    // is what catches it.
    cloud::Map call() { return await(invoices.createInvoice("cli-0001", "G03", "ord-1", "04", "PUE")); }
};

TEST_F(InvoiceClientTest, AcceptedInvoiceGivesTheReply) {
    corvane::log::LogCapture capture;
    server.script({200, "OK", R"({"success":true,"data":{"invoiceId":"TEST-000000000001","uuid":"U"}})"});
    const cloud::Map r = call();
    ASSERT_EQ(server.requests.size(), 1u);
    EXPECT_EQ(server.requests[0].target, "/functions/createInvoiceHttp");
    EXPECT_EQ(
        testsupport::withoutIdempotencyKey(server.requests[0].body),
        R"({"orderId":"ord-1","contactId":"cli-0001","paymentForm":"04","paymentMethod":"PUE","invoiceUse":"G03"})");
    EXPECT_EQ(r.get("data").asMap().get("uuid"), cloud::Value("U"));
    // The id in this line is read from data.invoiceId in the reply.
    EXPECT_TRUE(capture.containsLine("✅ Factura creada con éxito: TEST-000000000001"));
}

// The invoice client throws where the sale client returns a failed result, so its callers need a
// catch.
TEST_F(InvoiceClientTest, FailuresRaiseTheServerMessageOrAFixedText) {
    struct Case {
        ScriptedReply reply;
        std::string message;
    };
    // The server's own message wins when there is one, whatever the status. Without it, a status
    // other than 200 gives "HTTP Error" with the number, even when success is true as in the 201
    // row, and a 200 gives the fixed text. A success whose data is not a map fails as well, since
    // no invoice can be read from it.
    const Case cases[] = {
        {{404, "Not Found", R"({"success":false})"}, "HTTP Error 404"},
        {{409, "Conflict", R"({"success":false,"message":"La orden tiene saldo pendiente."})"},
         "La orden tiene saldo pendiente."},
        {{200, "OK", R"({"success":false,"message":"Cliente no encontrado."})"}, "Cliente no encontrado."},
        {{200, "OK", R"({"success":false})"}, "Failed to create invoice"},
        {{201, "Created", R"({"success":true,"data":{}})"}, "HTTP Error 201"},
        {{500, "Internal Server Error", "<html/>", "text/html"}, "Respuesta inválida del servidor (500)"},
        {{200, "OK", R"({"success":true,"data":"x"})"}, "La factura no trae datos en la respuesta del servidor."},
    };
    for (const auto& c : cases) {
        // A new capture for each row keeps a record of an earlier failure from satisfying this
        // row's log check.
        corvane::log::LogCapture capture;
        server.script(c.reply);
        try {
            call();
            // Reached when the call returns normally. The failure is recorded without leaving the
            // loop, so the remaining rows still run.
            ADD_FAILURE() << "no exception for " << c.reply.body;
        } catch (const AppException& e) {
            EXPECT_EQ(e.message(), c.message);
            // message() is the bare text and what() adds "Exception: " in front; the log line
            // below uses the longer form.
            EXPECT_EQ(std::string(e.what()), "Exception: " + c.message);
        }
        EXPECT_TRUE(capture.containsLine("🚨 Error inesperado en createInvoice: Exception: " + c.message))
            << c.reply.body;
    }
}

}  // namespace
