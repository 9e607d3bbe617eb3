// Enter and Escape in every dialog and modal of the terminal, as one table. A cashier's keyboard and the
// barcode scanner (a code, then Enter) meet these dialogs all day: Enter must never press a button (a pad
// key, a "−", a close, a cancel), it only does what the focused input does with it; Escape does what a tap
// outside does.
//
// Each row opens the real dialog through its real opener where the terminal has one; the messages (cash-limit
// alert, count confirmation, sale error) open the kit's message dialog as their pages fill it, and the
// printer forms are the printer page's form dialog filled as the page fills it. Every dialog goes through
// viewkit::showDialog and the rule lives there.

#include "components/confirm_dialog.h"
#include "components/key_burst.h"
#include "components/message_dialog.h"
#include "features/cajas/presentation/dialogs/transfer_dialog.h"
#include "features/contacts/presentation/pages/invoice_options_dialog.h"
#include "features/orders/presentation/pages/invoice_info_dialog.h"
#include "features/pos/presentation/checkout/order_details_dialog.h"
#include "features/pos/presentation/dialogs/cancel_order_dialog.h"
#include "features/pos/presentation/payment/cash_count_dialogs.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "features/settings/presentation/dialogs/raw_profile_dialog.h"
#include "features/settings/presentation/pages/printer_form_dialog.h"
#include "features/updates/presentation/dialogs/windows_update_dialog.h"
#include "services/windows_update_service.h"
#include "support/app_style.h"
#include "support/event_loop.h"
#include "support/keys.h"
#include "support/taps.h"
#include "viewkit/dialog.h"
#include "viewkit/snack_bar.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

using namespace std::chrono_literals;

// How an opened dialog ended.
struct Ending {
    bool done = false;
    bool withValue = false;  // confirmed with a result
};
using Opener = std::function<void(QWidget* window, std::shared_ptr<Ending> end)>;

template <typename T>
void track(QCoro::Task<std::optional<T>> task, std::shared_ptr<Ending> end) {
    [](QCoro::Task<std::optional<T>> t, std::shared_ptr<Ending> e) -> QCoro::Task<void> {
        const std::optional<T> r = co_await std::move(t);
        e->withValue = r.has_value();
        e->done = true;
    }(std::move(task), std::move(end));
}

void trackCode(QCoro::Task<int> task, std::shared_ptr<Ending> end) {
    [](QCoro::Task<int> t, std::shared_ptr<Ending> e) -> QCoro::Task<void> {
        e->withValue = (co_await std::move(t)) == QDialog::Accepted;
        e->done = true;
    }(std::move(task), std::move(end));
}

void trackVoid(QCoro::Task<void> task, std::shared_ptr<Ending> end) {
    [](QCoro::Task<void> t, std::shared_ptr<Ending> e) -> QCoro::Task<void> {
        co_await std::move(t);
        e->done = true;
    }(std::move(task), std::move(end));
}

void trackBool(QCoro::Task<bool> task, std::shared_ptr<Ending> end) {
    [](QCoro::Task<bool> t, std::shared_ptr<Ending> e) -> QCoro::Task<void> {
        e->withValue = co_await std::move(t);
        e->done = true;
    }(std::move(task), std::move(end));
}

// Everything a cashier can see change in a dialog: texts, entries, enabled and checked states (a notice
// shown over it is not the dialog's).
QStringList snapshot(QDialog* d) {
    QStringList out;
    QFrame* notice = viewkit::SnackBarHost::of(d)->current();
    for (auto* w : d->findChildren<QWidget*>()) {
        if (notice && (w == notice || notice->isAncestorOf(w))) continue;
        const QString name = w->objectName();
        if (auto* l = qobject_cast<QLabel*>(w))
            out << name + "=" + l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            out << name + "=" + e->text();
        else if (auto* p = qobject_cast<QPlainTextEdit*>(w))
            out << name + "=" + p->toPlainText();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << name + "=" + b->text() + (b->isEnabled() ? "+" : "-") + (b->isChecked() ? "x" : "o");
    }
    return out;
}

QDialog* openDialog() {
    QDialog* d = nullptr;
    testsupport::spinUntil([&] {
        const auto open = viewkit::openDialogs();
        d = open.isEmpty() ? nullptr : open.back();
        return d != nullptr;
    });
    testsupport::spinFor(30ms);  // focus set after the first frame, where a dialog does so
    return d;
}

// Where a key goes: the focused widget of the dialog, else the dialog.
QWidget* keyTarget(QDialog* d) {
    QWidget* f = d->focusWidget();
    return f && f->isVisible() ? f : d;
}

void press(QDialog* d, int key) {
    QTest::keyClick(keyTarget(d), static_cast<Qt::Key>(key));
    testsupport::spinFor(20ms);
}

// A typed input of a row: keys typed into one field, then Enter, and what must hold afterwards.
struct Input {
    QString field;
    QString typed;
    std::function<void(QDialog*)> check;
};

enum class Escape { dismisses, staysOpen };

struct Row {
    const char* name;
    Opener open;
    std::vector<Input> inputs;
    Escape escape;
};

// The printer page's add form, filled as the page fills it.
QDialog* printerForm(QWidget* parent) {
    auto* d = new PrinterFormDialog(parent, "addPrinterDialog", "Agregar Impresora");
    auto* name = new QLineEdit;
    name->setObjectName("NameField");
    d->column()->addWidget(name);
    auto* kind = new QComboBox;
    kind->addItems({"Red", "USB"});
    d->column()->addWidget(kind);
    auto* cancel = new QPushButton("Cancelar");
    QObject::connect(cancel, &QPushButton::clicked, d, &QDialog::reject);
    auto* save = new QPushButton("Guardar");
    QObject::connect(save, &QPushButton::clicked, d, [d] { viewkit::closeDialog(d, true); });
    d->column()->addWidget(cancel);
    d->column()->addWidget(save);
    return d;
}

SaleOrder invoicedOrder() {
    SaleOrder o;
    o.id = "o1";
    o.orderNumber = 12;
    o.total = 150;
    o.invoiceId = "inv-1";
    o.invoiceUuid = "UUID-1";
    o.invoiceStatus = "valid";
    return o;
}

Contact invoiceCustomer() {
    Contact c;
    c.id = "c1";
    c.name = "Ana";
    c.taxId = "XAXX010101000";
    return c;
}

std::vector<HubRegister> oneHub() { return {HubRegister{"hub-1", "Matriz", "—"}}; }

const std::vector<Row>& rows() {
    static const std::vector<Row> table = {
        {"Pago en Efectivo",
         [](QWidget* w, auto end) { track(showCashBreakdownDialog(w, 149.0), end); },
         {{"CountField_1000", "2",
           [](QDialog* d) {
               // The count takes the typed number; "−" beside it was not pressed.
               EXPECT_EQ(d->findChild<QLineEdit*>("CountField_1000")->text(), "2");
               EXPECT_TRUE(d->findChild<QPushButton*>("ConfirmButton")->isEnabled());
           }},
          {"CountField_50", "07",
           [](QDialog* d) { EXPECT_EQ(d->findChild<QLineEdit*>("CountField_50")->text(), "7"); }}},
         Escape::dismisses},
        {"Devolver Cambio",
         [](QWidget* w, auto end) { track(showChangeBreakdownDialog(w, 51.0), end); },
         {{"CountField_50", "1",
           [](QDialog* d) { EXPECT_EQ(d->findChild<QLineEdit*>("CountField_50")->text(), "1"); }}},
         Escape::staysOpen},
        {"light payment modal",
         [](QWidget* w, auto end) { track(showLightPaymentModal(w, 17.5, 200.0), end); },
         // Typed at the keyboard, the amount goes to the pad; its Enter confirms nothing.
         {{"", "250",
           [](QDialog* d) {
               EXPECT_EQ(d->findChild<QLabel*>("ReceivedDisplay")->text(), "250");
               EXPECT_TRUE(d->findChild<QPushButton*>("ConfirmButton")->isEnabled());
           }}},
         Escape::staysOpen},
        {"Enviar orden a cocina",
         [](QWidget* w, auto end) { track(askOrderDetails(w), end); },
         {{"ReferenceField", "12",
           [](QDialog* d) {
               EXPECT_EQ(d->findChild<QLineEdit*>("ReferenceField")->text(), "12");
               EXPECT_EQ(d->focusWidget(), d->findChild<QWidget*>("NotesField"));
           }},
          {"NotesField", "sin cebolla",
           [](QDialog* d) { EXPECT_EQ(d->findChild<QPlainTextEdit*>("NotesField")->toPlainText(), "sin cebolla\n"); }}},
         Escape::dismisses},
        {"Cancelar orden",
         [](QWidget* w, auto end) {
             track(viewkit::showDialog<SaleCancellationRequest>(
                       new CancelOrderDialog("o1", "pending", 100, "caja-1", "e1", "Ana", w)),
                   end);
         },
         {},
         Escape::staysOpen},
        {"Transferir fondos",
         [](QWidget* w, auto end) {
             TransferDialog::HubLoader hubs = []() -> QCoro::Task<std::vector<HubRegister>> { co_return oneHub(); };
             track(viewkit::showDialog<TransferRequest>(new TransferDialog(50000, hubs, w)), end);
         },
         {{"", "150", [](QDialog* d) { EXPECT_EQ(d->findChild<QLabel*>("TransferAmountDisplay")->text(), "$ 150"); }}},
         Escape::dismisses},
        {"confirmation (branch close, sign-out, branch switch)",
         [](QWidget* w, auto end) {
             trackBool(askConfirmation(w, "Cerrar sucursal", "¿Seguro?", "Cancelar", "Cerrar Sucursal", Qt::red), end);
         },
         {},
         Escape::dismisses},
        {"update available",
         [](QWidget* w, auto end) {
             WindowsRelease r;
             r.version = "9.9.9";
             r.downloadUrl = QUrl("https://releases.example.invalid/pos.exe");
             trackVoid(showWindowsUpdateDialog(w, r), end);
         },
         {},
         Escape::dismisses},
        {"update required",
         [](QWidget* w, auto end) {
             WindowsRelease r;
             r.version = "9.9.9";
             r.mandatory = true;
             r.downloadUrl = QUrl("https://releases.example.invalid/pos.exe");
             trackVoid(showWindowsUpdateDialog(w, r), end);
         },
         {},
         Escape::staysOpen},
        {"sale error",
         [](QWidget* w, auto end) {
             track(components::showMessage(w, {.name = "SaleErrorDialog",
                                               .title = "Error",
                                               .text = "No se pudo crear la venta",
                                               .buttons = {{.text = "OK", .name = "SaleErrorOk"}},
                                               .wrap = true}),
                   end);
         },
         {},
         Escape::dismisses},
        {"cash-limit alert",
         [](QWidget* w, auto end) {
             track(components::showMessage(
                       w, {.name = "CashLimitAlert",
                           .title = "¡Atención!",
                           .text = "Sonrie, llama a tu supervisor",
                           .buttons = {{.text = "OK", .name = "CashLimitAlertOk", .minimum = {100, 44}}},
                           .titleLook = "posAlertTitle",
                           .textLook = "posAlertText"}),
                   end);
         },
         {},
         Escape::dismisses},
        {"count confirmation",
         [](QWidget* w, auto end) {
             track(components::showMessage(
                       w, {.name = "CashCloseConfirm",
                           .title = "Confirmar arqueo",
                           .text = "Confirmas 1,000.00 MXN y 0.00 USD antes de cerrar.",
                           .buttons = {{.text = "Revisar", .tone = components::Tone::Grey, .outlined = true},
                                       {.text = "Arqueo y cerrar", .tone = components::Tone::Green}},
                           .wrap = true}),
                   end);
         },
         {},
         Escape::dismisses},
        {"invoice data",
         [](QWidget* w, auto end) {
             trackCode(viewkit::showDialog(new InvoiceInfoDialog(invoicedOrder(), w, {})), end);
         },
         {},
         Escape::dismisses},
        {"invoice options",
         [](QWidget* w, auto end) {
             trackCode(viewkit::showDialog(new InvoiceOptionsDialog(invoiceCustomer(), w, {})), end);
         },
         {},
         Escape::dismisses},
        {"form (printer)",
         [](QWidget* w, auto end) { track(viewkit::showDialog<bool>(printerForm(w)), end); },
         {{"NameField", "Cocina",
           [](QDialog* d) { EXPECT_EQ(d->findChild<QLineEdit*>("NameField")->text(), "Cocina"); }}},
         Escape::dismisses},
        {"read-only text (raw profile)",
         [](QWidget* w, auto end) {
             trackCode(viewkit::showDialog(new RawProfileDialog(cloud::Map{{"uid", "u1"}}, w)), end);
         },
         {},
         Escape::dismisses},
    };
    return table;
}

// After Escape or a tap outside: a dismissible dialog ended without an answer, any other is still open.
void expectEnding(const Row& row, const Ending& end, const QPointer<QDialog>& dialog) {
    if (row.escape == Escape::dismisses) {
        ASSERT_TRUE(testsupport::spinUntil([&] { return end.done; }, 2s));
        EXPECT_FALSE(end.withValue);
    } else {
        testsupport::spinFor(50ms);
        EXPECT_FALSE(end.done);
        EXPECT_TRUE(dialog && dialog->isVisible());
    }
}

class DialogKeys : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        setUrlOpenerForTesting([](const QUrl&) { return true; });  // no browser, whatever gets pressed
        window_.resize(1280, 720);
        window_.show();
        window_.activateWindow();
    }
    void TearDown() override {
        for (QDialog* d : viewkit::openDialogs()) d->done(QDialog::Rejected);
        testsupport::spinFor(20ms);
    }
    // The row's dialog, opened over the window; `end` records how it ends.
    QDialog* open(const Row& row, std::shared_ptr<Ending>& end) {
        end = std::make_shared<Ending>();
        row.open(&window_, end);
        return openDialog();
    }
    testsupport::KeyClock clock_;
    QWidget window_;
};

TEST_P(DialogKeys, EnterNeverPressesAButtonAndEscapeIsTheDialogsOwn) {
    const Row& row = rows()[GetParam()];
    SCOPED_TRACE(row.name);
    std::shared_ptr<Ending> end;
    QDialog* d = open(row, end);
    ASSERT_NE(d, nullptr);

    // Enter on open (where the dialog put the focus, as a scanner's Enter would arrive): nothing changes.
    const QStringList before = snapshot(d);
    QWidget* focused = keyTarget(d);
    if (!qobject_cast<QLineEdit*>(focused) && !qobject_cast<QPlainTextEdit*>(focused)) {
        press(d, Qt::Key_Return);
        press(d, Qt::Key_Enter);
        ASSERT_FALSE(end->done);
        EXPECT_EQ(snapshot(d), before);
    }
    // Enter with the focus on each button in turn (a pad key, a "−", a close, a cancel): nothing changes.
    for (auto* b : d->findChildren<QPushButton*>()) {
        EXPECT_FALSE(b->isDefault()) << b->objectName().toStdString();
        EXPECT_FALSE(b->autoDefault()) << b->objectName().toStdString();
        if (!b->isVisible() || b->focusPolicy() == Qt::NoFocus || !b->isEnabled()) continue;
        b->setFocus();
        const QStringList now = snapshot(d);
        press(d, Qt::Key_Return);
        ASSERT_FALSE(end->done) << b->objectName().toStdString();
        EXPECT_EQ(snapshot(d), now) << b->objectName().toStdString();
    }
    // A scanned code (its Enter too) at the dialog while no input has the focus changes nothing either.
    d->setFocus();
    const QStringList beforeScan = snapshot(d);
    testsupport::scanKeys(d, "7501000000011", clock_);
    testsupport::spinFor(20ms);
    ASSERT_FALSE(end->done);
    QStringList afterScan = snapshot(d);
    for (QString& e : afterScan)  // a dialog may say, in a line of its own, that it refused the code
        if (e.endsWith("=" + QString::fromUtf8(kScannedCodeRefused)))
            e.chop(QString::fromUtf8(kScannedCodeRefused).size());
    EXPECT_EQ(afterScan, beforeScan);

    // Enter in each input does the input's own thing, and the dialog stays open. An input without a name is
    // the dialog's numeric pad, which takes what the keyboard types at the dialog.
    for (const Input& in : row.inputs) {
        SCOPED_TRACE(in.field.toStdString());
        QWidget* field = in.field.isEmpty() ? keyTarget(d) : d->findChild<QWidget*>(in.field);
        ASSERT_NE(field, nullptr);
        field->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(field)) e->selectAll();
        testsupport::typeKeys(field, in.typed, clock_);
        testsupport::typeKey(field, Qt::Key_Return, clock_);
        testsupport::spinFor(20ms);
        ASSERT_FALSE(end->done);
        in.check(d);
    }

    // Escape: what a tap outside does.
    QPointer<QDialog> guard(d);
    press(d, Qt::Key_Escape);
    expectEnding(row, *end, guard);
}

// A tap outside does what Escape does, sent as the window system sends it (to the window under the finger):
// a dismissible dialog closes without an answer, any other stays. Where the dialog covers the whole window
// (a card over its barrier), the tap lands on the barrier.
TEST_P(DialogKeys, ATapOutsideDoesWhatEscapeDoes) {
    const Row& row = rows()[GetParam()];
    SCOPED_TRACE(row.name);
    std::shared_ptr<Ending> end;
    QDialog* d = open(row, end);
    ASSERT_NE(d, nullptr);
    QPointer<QDialog> guard(d);
    const QPoint outside = window_.mapToGlobal(QPoint(5, 5));
    QWidget* under = d->frameGeometry().contains(outside) ? static_cast<QWidget*>(d) : &window_;
    testsupport::tapAt(under, outside, testsupport::nextTapTime());
    expectEnding(row, *end, guard);
}

INSTANTIATE_TEST_SUITE_P(EveryDialog, DialogKeys, ::testing::Range<std::size_t>(0, rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             QString n = QString::fromUtf8(rows()[info.param].name);
                             n.replace(QRegularExpression("[^A-Za-z0-9]+"), "_");
                             return QString("%1_%2").arg(info.param).arg(n).toStdString();
                         });

}  // namespace
