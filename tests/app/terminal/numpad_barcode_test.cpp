// The numeric pad's keys (a table over the plain key function, then the real widget) and the barcode
// lookup on a real store.
#include "components/pos_numpad_widget.h"
#include "localcloud/store/document_store.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "services/barcode_service.h"
#include "support/event_loop.h"
#include "support/store_fixture.h"
#include "terminal_fixture.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using cloud::Map;

namespace {

// Checks the numeric pad at two levels, then the product lookup by scanned code. Key strings are
// translated one character at a time by keyOf, where whatever is not a special mark counts as a
// digit, and are fed to numpadEdit; after that a PosNumpadWidget is clicked over a QLineEdit to
// check its callbacks and which keys are enabled. The barcode tests seed a document store and
// query it through BarcodeService. The last test changes one preference step by step, so its lines
// depend on their order.
NumpadKey keyOf(QChar c, QChar& digit) {
    digit = {};
    if (c == '.') return NumpadKey::Dot;
    if (c == '<') return NumpadKey::Backspace;
    if (c == 'C') return NumpadKey::Clear;
    if (c == 'Z') return NumpadKey::DoubleZero;
    digit = c;
    return NumpadKey::Digit;
}

TEST(Numpad, KeysEditTheEndOfTheText) {
    struct Case {
        const char* start;
        const char* keys;  // digits, "." dot, "Z" 00, "<" backspace, "C" clear
        bool allowDecimal;
        const char* result;
    };
    // The field is edited as text, not as a number, so leading zeros stay: "Z5" gives 005. A
    // second dot is ignored, leaving 1.5, while with decimals off the dot is dropped and the same
    // digits give 15. Backspace on an empty text leaves it empty.
    const std::vector<Case> cases = {
        {"", "1.5.", true, "1.5"}, {"", "1.5", false, "15"},
        {"", "Z5", true, "005"},   {"", "Z5<", true, "00"},
        {"", "Z5<C", true, ""},    {"", "<", true, ""},
        {"12", "<<<", true, ""},   {"0", "0", true, "00"},
        {"9.", ".", true, "9."},   {"123456789", "0Z", false, "123456789000"},
    };
    for (const auto& c : cases) {
        QString text = c.start;
        for (const char* k = c.keys; *k; ++k) {
            QChar digit;
            const NumpadKey key = keyOf(QLatin1Char(*k), digit);
            // No value means the key changes nothing, so the text is carried over as it was to the
            // next key.
            if (auto next = numpadEdit(text, key, c.allowDecimal, digit)) text = *next;
        }
        EXPECT_EQ(text, c.result) << c.start << " + " << c.keys;
    }
    // Submit and Action never edit the text; in the widget they run the callbacks instead.
    EXPECT_FALSE(numpadEdit("5", NumpadKey::Submit, true).has_value());
    EXPECT_FALSE(numpadEdit("5", NumpadKey::Action, true).has_value());
}

TEST(Numpad, WidgetAppendsAtTheEndAndRunsItsActions) {
    QLineEdit field;
    field.setText("12");
    field.setCursorPosition(1);  // the caret in the middle does not matter
    int submitted = 0;
    // No action callback or label is given, so the action key below shows its default text and is
    // disabled, just as the dot is disabled by allowDecimal.
    PosNumpadWidget pad({.controller = &field, .onSubmit = [&] { ++submitted; }, .allowDecimal = false});
    pad.findChild<QAbstractButton*>("NumpadKey_7")->click();
    EXPECT_EQ(field.text(), "127");
    // The caret moves to the end of the new text, 3 for "127", although it stood at 1.
    EXPECT_EQ(field.cursorPosition(), 3);
    EXPECT_FALSE(pad.findChild<QAbstractButton*>("NumpadKey_Dot")->isEnabled());
    auto* action = pad.findChild<QAbstractButton*>("NumpadKey_Action");
    EXPECT_EQ(action->text(), "Acción");
    EXPECT_FALSE(action->isEnabled());
    pad.findChild<QAbstractButton*>("NumpadKey_Submit")->click();
    EXPECT_EQ(submitted, 1);
    // Ten digits, the dot, 00, backspace, clear, submit and action add up to 16.
    EXPECT_EQ(pad.findChildren<QAbstractButton*>().size(), 16);
    pad.resize(360, 270);
    pad.show();
    terminaltest::grab(&pad, "pos_numpad_widget");

    int toggled = 0;
    // The reverse of the first pad: an action but no submit callback, so Submit is the disabled
    // key this time.
    PosNumpadWidget cash(
        {.controller = &field, .onAction = [&] { ++toggled; }, .actionLabel = "USD", .allowDecimal = true});
    EXPECT_EQ(cash.findChild<QAbstractButton*>("NumpadKey_Action")->text(), "USD");
    cash.findChild<QAbstractButton*>("NumpadKey_Action")->click();
    EXPECT_EQ(toggled, 1);
    EXPECT_FALSE(cash.findChild<QAbstractButton*>("NumpadKey_Submit")->isEnabled());
}

class BarcodeTest : public StoreTest {
protected:
    void SetUp() override {
        // Set before the base set-up, so that whatever it opens already sees this test's own
        // directory.
        qputenv("CORVANE_DATA_DIR", dir.path().toUtf8());
        StoreTest::SetUp();
        // Only the id, organisation and SKU vary; the id doubles as the name and as the last part
        // of the document path.
        auto product = [](const std::string& id, const std::string& org, cloud::Value sku) {
            return std::pair<std::string, Map>{"products/" + id, Map{{"id", id},
                                                                     {"orgId", org},
                                                                     {"type", "Producto"},
                                                                     {"name", id},
                                                                     {"precio", 10.0},
                                                                     {"sku", sku},
                                                                     {"active", true},
                                                                     {"timestamp", "2025-01-01T00:00:00"}}};
        };
        // p2 belongs to another organisation, and p3 and p4 share one SKU within the same
        // organisation.
        store->bulkSet({product("p1", "org-1", "ABC-1"), product("p2", "org-2", "ABC-2"), product("p3", "org-1", "dup"),
                        product("p4", "org-1", "dup")});
    }
    // The variable belongs to the whole process and would otherwise carry over into later tests.
    void TearDown() override { qunsetenv("CORVANE_DATA_DIR"); }
};

TEST_F(BarcodeTest, LooksUpTheExactSkuWithinTheOrganisation) {
    auto find = [&](std::string code, std::string org) {
        return testsupport::await(BarcodeService::findProductBySku(std::move(code), std::move(org), db.get()));
    };
    EXPECT_EQ(find("ABC-1", "org-1")->id, "p1");
    EXPECT_FALSE(find("abc-1", "org-1").has_value());   // letter case counts
    EXPECT_FALSE(find(" ABC-1", "org-1").has_value());  // the code is not trimmed
    EXPECT_FALSE(find("ABC-2", "org-1").has_value());   // another organisation's product
    // An empty code or an empty organisation finds nothing, rather than matching everything.
    EXPECT_FALSE(find("", "org-1").has_value());
    EXPECT_FALSE(find("ABC-1", "").has_value());
    const auto dup = find("dup", "org-1");
    ASSERT_TRUE(dup.has_value());
    // Either duplicate is accepted: which of the two comes back is not fixed.
    EXPECT_TRUE(dup->id == "p3" || dup->id == "p4");
}

TEST_F(BarcodeTest, AnUnreadableProductIsLoggedAndFindsNothing) {
    // The SKU and organisation match, but the price is text where the other products hold a
    // number, so the document is found and then cannot be read.
    store->bulkSet({{"products/bad", Map{{"id", "bad"}, {"orgId", "org-1"}, {"sku", "BAD"}, {"precio", "caro"}}}});
    // The capture has to exist before the lookup to catch the line it logs. The failure reaches
    // the caller as an empty result, not as an exception.
    corvane::log::LogCapture logs;
    EXPECT_FALSE(testsupport::await(BarcodeService::findProductBySku("BAD", "org-1", db.get())).has_value());
    EXPECT_TRUE(logs.containsLine("Error buscando producto por SKU: "));
}

TEST_F(BarcodeTest, TheScannerSwitchIsAPreference) {
    // With nothing stored yet the scanner counts as off.
    EXPECT_FALSE(BarcodeService::isScannerEnabled());
    corvane::Preferences::setBool("enableBarcodeScanner", true);
    EXPECT_TRUE(BarcodeService::isScannerEnabled());
    // Text under the same key replaces the boolean. The strict reader throws on the wrong type
    // instead of taking "sí" as true.
    corvane::Preferences::setString("enableBarcodeScanner", "sí");
    EXPECT_THROW(BarcodeService::isScannerEnabled(), corvane::PreferencesError);
    EXPECT_FALSE(BarcodeService::scannerEnabledOrOff());  // views take a bad value as off
}

}  // namespace
