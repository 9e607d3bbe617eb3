// A function's reply read in one place: success only for the boolean true, the message in the value's
// text form, the reply's keys kept as they arrived.
#include "services/functions_client_result.h"

#include <gtest/gtest.h>

using cloud::List;
using cloud::Map;
using cloud::Value;

// The rows keep two readings of the message apart: message() holds the text form and is empty when
// the key is absent or null, while messageOr falls back on an empty text too. So an empty message
// gives message() == "" but shows "No se pudo.", and the real 4.0 reads "4.0" where the integer
// 409 reads "409".
TEST(FunctionResult, ReadsAReplyOnce) {
    struct Case {
        const char* what;
        Map reply;
        bool ok;
        std::optional<std::string> message;
        std::string shown;  // messageOr("No se pudo.")
    } cases[] = {
        {"success", Map{{"success", true}, {"saleId", "ord-1"}}, true, std::nullopt, "No se pudo."},
        {"success with a message", Map{{"success", true}, {"message", "Listo"}}, true, "Listo", "Listo"},
        {"the text true is no success", Map{{"success", "true"}}, false, std::nullopt, "No se pudo."},
        {"1 is no success", Map{{"success", 1}}, false, std::nullopt, "No se pudo."},
        {"no success key", Map{{"message", "Sin sesión"}}, false, "Sin sesión", "Sin sesión"},
        {"refused", Map{{"success", false}, {"message", "La caja no tiene una sesión abierta."}}, false,
         "La caja no tiene una sesión abierta.", "La caja no tiene una sesión abierta."},
        {"empty message", Map{{"success", false}, {"message", ""}}, false, "", "No se pudo."},
        {"null message", Map{{"success", false}, {"message", Value()}}, false, std::nullopt, "No se pudo."},
        {"integer message", Map{{"success", false}, {"message", 409}}, false, "409", "409"},
        {"real message", Map{{"success", false}, {"message", 4.0}}, false, "4.0", "4.0"},
        {"boolean message", Map{{"success", false}, {"message", false}}, false, "false", "false"},
        {"nested message", Map{{"success", false}, {"message", Map{{"code", 7}, {"list", List{"a"}}}}}, false,
         "{code: 7, list: [a]}", "{code: 7, list: [a]}"},
        {"empty reply", Map{}, false, std::nullopt, "No se pudo."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const FunctionResult r = FunctionResult::fromReply(c.reply);
        EXPECT_EQ(r.ok(), c.ok);
        // The free function must agree with ok(), so a caller may use either; the text "true" and
        // the integer 1 fail in both.
        EXPECT_EQ(isSuccess(r), c.ok);
        EXPECT_EQ(r.message(), c.message);
        EXPECT_EQ(r.messageOr("No se pudo."), c.shown);
        EXPECT_EQ(r.reply(), c.reply);
        // keys() gives a vector, so this pins the order of the keys as well as their names.
        EXPECT_EQ(r.reply().keys(), c.reply.keys());
    }
}

TEST(FunctionResult, FailuresMadeHereAndKeysAddedLater) {
    // A failure made on this side builds its own reply, success first and then the message, so it
    // reads like one a server sent.
    const FunctionResult failed = FunctionResult::failure("Error de red: refused");
    EXPECT_FALSE(failed.ok());
    EXPECT_EQ(failed.message(), "Error de red: refused");
    EXPECT_EQ(failed.reply().keys(), (std::vector<std::string>{"success", "message"}));
    EXPECT_EQ(failed.get("success"), Value(false));
    // A result nobody filled in counts as failed, so it cannot pass for a recorded sale.
    EXPECT_FALSE(FunctionResult().ok());

    // What the caller adds joins the reply's keys.
    FunctionResult r = FunctionResult::fromReply(Map{{"success", true}, {"orderNumber", 5}});
    // A new key goes to the end and leaves success and orderNumber in place, so ok() still holds
    // afterwards.
    r.set("createdSaleId", "ord-1");
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.reply().keys(), (std::vector<std::string>{"success", "orderNumber", "createdSaleId"}));
    EXPECT_EQ(r.get("createdSaleId"), Value("ord-1"));
    EXPECT_EQ(r.get("orderNumber"), Value(5));
    // An absent key reads as null and does not throw.
    EXPECT_TRUE(r.get("missing").isNull());
}
