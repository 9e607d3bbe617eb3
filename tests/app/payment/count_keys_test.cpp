// The count fields of "Pago en Efectivo", "Devolver Cambio" and "Arqueo de caja" typed at as a cashier's
// keyboard and a barcode scanner send their keys: a count is typed and taken; a scanned code is no count
// (refused with a notice, the field as it was); a count past its denomination's bound is refused and said.
#include "components/key_burst.h"
#include "features/cajas/presentation/pages/cash_close_widget.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "keyed_window.h"
#include "support/app_style.h"
#include "support/dialogs.h"
#include "support/notices.h"
#include "support/screens.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

// One of the three count screens, opened over a window.
struct Screen {
    const char* name;
    const char* grabName;
    std::function<QWidget*(QWidget* window)> open;  // the widget holding the count rows
    QString field;                                  // the name of a row's field, "%1" for its key
    QString plus;                                   // the name of a row's "+"
    QString dollarKey;                              // the dollar row's key in those names
    std::function<CashBreakdown(QWidget*)> counted;
};

QWidget* openCountDialog(QWidget* window, CashCountDialog::Kind kind) {
    if (kind == CashCountDialog::Kind::received)
        [](QWidget* w) -> QCoro::Task<void> { co_await showCashBreakdownDialog(w, 149.0); }(window);
    else
        [](QWidget* w) -> QCoro::Task<void> { co_await showChangeBreakdownDialog(w, 51.0); }(window);
    return testsupport::waitForDialog<QDialog>();
}

const std::vector<Screen>& screens() {
    static const std::vector<Screen> all = {
        {"Pago en Efectivo", "cash_count_dialog_received",
         [](QWidget* w) { return openCountDialog(w, CashCountDialog::Kind::received); }, "CountField_%1",
         "CountPlus_%1", "dollar1", [](QWidget* d) { return static_cast<CashCountDialog*>(d)->count().toBreakdown(); }},
        {"Devolver Cambio", "cash_count_dialog_change",
         [](QWidget* w) { return openCountDialog(w, CashCountDialog::Kind::change); }, "CountField_%1", "CountPlus_%1",
         "dollar1", [](QWidget* d) { return static_cast<CashCountDialog*>(d)->count().toBreakdown(); }},
        {"Arqueo de caja", "cash_close_widget",
         [](QWidget* w) -> QWidget* {
             auto* page = new CashCloseWidget(
                 {.registerId = "caja-1", .orgId = "org-1", .branchId = "suc-1", .exchangeRate = 17.5}, w);
             w->layout()->addWidget(page);
             page->show();
             return page;
         },
         "CountRow%1Field", "CountRow%1Plus", "USD1",
         [](QWidget* p) {
             return CashBreakdown::fromJson(
                 static_cast<CashCloseWidget*>(p)->_payload("close").toJson().get("cashBreakdown").asMap());
         }},
    };
    return all;
}

// What the cashier does at one row, and what the screen must show after it.
struct Case {
    const char* what;
    const char* row;     // the denomination ("dollar" for the dollar row)
    const char* before;  // typed by hand, then Enter, first
    enum { typed, scanned, typedThenPlus } how;
    const char* keys;
    const char* fieldAfter;
    std::int64_t countAfter;
    QString notice;  // empty: none
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"a count typed and Enter", "100", "", Case::typed, "12", "12", 12, {}},
        {"a code scanned onto the dollars", "dollar", "4", Case::scanned, "7501000000028", "4", 4, kScannedCodeRefused},
        {"a code scanned into an empty count", "1", "", Case::scanned, "7501000000011", "0", 0, kScannedCodeRefused},
        {"99999 bills of $1000", "1000", "", Case::typed, "99999", "999", 999, "Máximo 1000 billetes de $1000."},
        {"a fifth digit on the coins of $2", "2", "", Case::typed, "12345", "1234", 1234, "Máximo 9999 monedas de $2."},
        {"\"+\" at the bound", "500", "2000", Case::typedThenPlus, "", "2000", 2000, "Máximo 2000 billetes de $500."},
        {"the dollars' bound", "dollar", "", Case::typed, "10000", "1000", 1000, "Máximo 9999 billetes de 1 dólar."},
    };
    return all;
}

std::int64_t countOf(const CashBreakdown& b, const char* row) {
    for (const CashDenomination& d : kCashDenominations)
        if ((std::string(row) == "dollar" && d.isDollar()) || row == std::string(d.label)) return b.*d.count;
    return -1;
}

// The tab that holds `field` brought to the front, as a cashier taps it.
void showTabOf(QWidget* field) {
    for (QWidget* p = field->parentWidget(); p; p = p->parentWidget())
        if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
            for (int i = 0; i < tabs->count(); ++i)
                if (tabs->widget(i)->isAncestorOf(field)) tabs->setCurrentIndex(i);
            return;
        }
}

using CountKeys = KeyedWindow;

TEST_P(CountKeys, TypedCountsAreTakenScansAndCountsPastTheBoundAreRefused) {
    const Screen& screen = screens()[GetParam()];
    SCOPED_TRACE(screen.name);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        QWidget* s = screen.open(&window_);
        ASSERT_NE(s, nullptr);
        const QString key = std::string(c.row) == "dollar" ? screen.dollarKey : QString(c.row);
        auto* field = s->findChild<QLineEdit*>(screen.field.arg(key));
        ASSERT_NE(field, nullptr) << screen.field.arg(key).toStdString();
        showTabOf(field);
        field->setFocus();
        field->selectAll();
        if (*c.before) {
            testsupport::typeKeys(field, c.before, clock_);
            testsupport::typeKey(field, Qt::Key_Return, clock_);
        }
        viewkit::SnackBarHost::of(s)->clear();
        field->selectAll();  // the cashier types over the count
        if (c.how == Case::scanned) {
            field->deselect();  // a scanner types where the caret is: after the count
            testsupport::scanKeys(field, c.keys, clock_);
        } else if (c.how == Case::typed) {
            testsupport::typeKeys(field, c.keys, clock_);
        } else {
            s->findChild<QPushButton*>(screen.plus.arg(key))->click();
        }
        EXPECT_EQ(field->text(), c.fieldAfter);
        EXPECT_EQ(countOf(screen.counted(s), c.row), c.countAfter);
        EXPECT_EQ(testsupport::currentNotice(s), c.notice);
        if (c.how == Case::scanned && std::string(c.row) == "dollar") {
            testsupport::spinFor(60ms);
            testsupport::saveScreen(s->window(), QString(screen.grabName) + "_scan_refused_1280x720");
        }
        // The cashier's Enter takes the count the field shows.
        testsupport::typeKey(field, Qt::Key_Return, clock_);
        EXPECT_EQ(countOf(screen.counted(s), c.row), c.countAfter);
        if (auto* d = qobject_cast<QDialog*>(s))
            d->reject();
        else
            delete s;
        testsupport::spinFor(20ms);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryCountScreen, CountKeys, ::testing::Range<std::size_t>(0, screens().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(screens()[info.param].grabName);
                         });

}  // namespace
