// The numeric pads of the opening cash, the transfer to a hub and the light payment, typed at with a
// cashier's keyboard and a barcode scanner: digits, "." and Backspace reach the pad's entry; Enter presses
// no pad key; a scanned code is not typed (the entry as it was, and a notice).
#include "components/key_burst.h"
#include "features/cajas/presentation/dialogs/transfer_dialog.h"
#include "features/cajas/presentation/widgets/register_closed_view.h"
#include "features/pos/presentation/payment/light_payment_modal.h"
#include "keyed_window.h"
#include "support/app_style.h"
#include "support/dialogs.h"
#include "support/notices.h"
#include "support/screens.h"
#include "viewkit/snack_bar.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace std::chrono_literals;

namespace {

// How a screen with a pad ended (a submitted amount, a confirmed payment), if it did.
struct Ending {
    int submitted = 0;
    bool closed = false;
};

// One pad, opened over a window.
struct PadScreen {
    const char* name;
    const char* grabName;
    // Opens the screen; answers the widget whose window takes the keys.
    std::function<QWidget*(QWidget* window, std::shared_ptr<Ending> end)> open;
    QString display;       // the label that shows the entry
    QString shown;         // how it shows the entry: "%1" for its text
    QString empty;         // what it shows for an empty entry
    bool decimals = true;  // whether its pad types "."
    QString toldIn;        // the label that tells a refused scan; none: a notice over the window
};

template <typename T>
void track(QCoro::Task<std::optional<T>> task, std::shared_ptr<Ending> end) {
    [](QCoro::Task<std::optional<T>> t, std::shared_ptr<Ending> e) -> QCoro::Task<void> {
        co_await std::move(t);
        e->closed = true;
    }(std::move(task), std::move(end));
}

const std::vector<PadScreen>& screens() {
    static const std::vector<PadScreen> all = {
        {"opening cash", "register_closed_view",
         [](QWidget* w, std::shared_ptr<Ending> end) -> QWidget* {
             auto* view = new RegisterClosedView([end] { ++end->submitted; }, [] {}, w);
             w->layout()->addWidget(view);
             view->show();
             return view;
         },
         "RegisterOpeningDisplay", "$ %1", "$ 0.00"},
        {"transfer to a hub", "transfer_dialog",
         [](QWidget* w, std::shared_ptr<Ending> end) {
             TransferDialog::HubLoader hubs = []() -> QCoro::Task<std::vector<HubRegister>> {
                 co_return std::vector<HubRegister>{{.id = "hub-1", .description = "Matriz", .branchId = "suc-1"}};
             };
             track(viewkit::showDialog<TransferRequest>(new TransferDialog(50000, hubs, w)), end);
             QWidget* d = testsupport::waitForDialog<QDialog>();
             testsupport::spinUntil([d] { return d && d->findChild<QLabel*>("TransferAmountDisplay"); });
             return d;
         },
         "TransferAmountDisplay", "$ %1", "$ 0.00", true, "TransferError"},
        {"light payment, cash", "light_payment_modal_cash",
         [](QWidget* w, std::shared_ptr<Ending> end) {
             track(showLightPaymentModal(w, 17.5, 149.99), end);
             return testsupport::waitForDialog<QDialog>();
         },
         "ReceivedDisplay", "%1", "0"},
        {"light payment, transfer reference", "light_payment_modal_transfer",
         [](QWidget* w, std::shared_ptr<Ending> end) {
             track(showLightPaymentModal(w, 17.5, 149.99), end);
             QWidget* d = testsupport::waitForDialog<QDialog>();
             if (d) d->findChild<QPushButton*>("MethodChip_transfer")->click();
             return d;
         },
         "TransferReferenceDisplay", "%1", "—", false},
    };
    return all;
}

struct Case {
    const char* what;
    const char* before;  // typed by hand first
    const char* keys;    // by hand: '<' Backspace, '\n' Enter; scanned: a code
    bool scanned;
    const char* after;           // the entry
    const char* afterNoDecimal;  // the entry of a pad without "."
};

const std::vector<Case>& cases() {
    static const std::vector<Case> all = {
        {"an amount typed", "", "150.5", false, "150.5", "1505"},
        {"Backspace", "150.5", "<<", false, "150", "15"},
        {"Enter presses no pad key", "150", "\n", false, "150", "150"},
        {"a code scanned over an amount", "20", "7501000000011", true, "20", "20"},
        {"a code scanned into the empty entry", "", "7501000000028", true, "", ""},
    };
    return all;
}

class PadKeys : public KeyedWindow {
protected:
    void type(QWidget* s, const char* keys) {
        for (const char* k = keys; *k; ++k) {
            QWidget* target = testsupport::keyTarget(s);
            if (*k == '<')
                testsupport::typeKey(target, Qt::Key_Backspace, clock_);
            else if (*k == '\n')
                testsupport::typeKey(target, Qt::Key_Return, clock_);
            else
                testsupport::typeKeys(target, QString(QChar::fromLatin1(*k)), clock_);
        }
    }
};

TEST_P(PadKeys, TheKeyboardTypesIntoThePadAndAScanDoesNot) {
    const PadScreen& screen = screens()[GetParam()];
    SCOPED_TRACE(screen.name);
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.what);
        auto end = std::make_shared<Ending>();
        QWidget* s = screen.open(&window_, end);
        ASSERT_NE(s, nullptr);
        testsupport::spinFor(30ms);
        auto* display = s->findChild<QLabel*>(screen.display);
        ASSERT_NE(display, nullptr);
        type(s, c.before);
        viewkit::SnackBarHost::of(s)->clear();
        if (c.scanned)
            testsupport::scanKeys(testsupport::keyTarget(s), c.keys, clock_);
        else
            type(s, c.keys);
        testsupport::spinFor(20ms);
        const QString after = QString::fromLatin1(screen.decimals ? c.after : c.afterNoDecimal);
        EXPECT_EQ(display->text(), after.isEmpty() ? screen.empty : screen.shown.arg(after));
        const QString refused = c.scanned ? QString::fromUtf8(kScannedCodeRefused) : QString();
        if (screen.toldIn.isEmpty()) {
            EXPECT_EQ(testsupport::currentNotice(s), refused);
        } else {
            // A small dialog says it in its own line, not under a notice over its buttons.
            auto* line = s->findChild<QLabel*>(screen.toldIn);
            ASSERT_NE(line, nullptr);
            EXPECT_EQ(line->isVisible() ? line->text() : QString(), refused);
            EXPECT_EQ(testsupport::currentNotice(s), "");
        }
        EXPECT_EQ(end->submitted, 0);  // neither "Aceptar" nor "Abrir Caja"
        EXPECT_FALSE(end->closed);     // nor "Realizar Transferencia" or "Confirmar pago"
        if (c.scanned && *c.before) {
            testsupport::spinFor(60ms);
            testsupport::saveScreen(s->window(), QString(screen.grabName) + "_scan_refused_1280x720");
        }
        if (auto* d = qobject_cast<QDialog*>(s))
            d->reject();
        else
            delete s;
        testsupport::spinFor(20ms);
    }
}

INSTANTIATE_TEST_SUITE_P(EveryPad, PadKeys, ::testing::Range<std::size_t>(0, screens().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             return std::string(screens()[info.param].grabName);
                         });

}  // namespace
