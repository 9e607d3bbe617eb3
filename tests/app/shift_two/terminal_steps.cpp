/*
 * Maps one line of text to a chain of ShiftDriver calls joined with &&, so the first call that
 * fails ends the chain and the driver's error becomes the answer. The constructor builds the
 * driver over the process's cloud instances, so these have to be installed before a Terminal is
 * made. A known step ends with a grab, whether it worked or not. Once close() has dropped the
 * driver, run() refuses every line.
 */
#include "terminal_steps.h"

#include "app/shift/shift_driver.h"
#include "cloud/auth.h"
#include "cloud/firestore.h"

#include <QStringList>

namespace shiftpeer {

namespace {

// "500:1,100:1,dollar1:2" -> the count of each bill or coin.
shift::Counts parseCounts(const QString& text) {
    // A part without exactly one colon is skipped, and a count that is not a number becomes 0.
    shift::Counts out;
    for (const QString& part : text.split(',', Qt::SkipEmptyParts)) {
        const QStringList kv = part.split(':');
        if (kv.size() == 2) out[kv[0].trimmed()] = kv[1].trimmed().toInt();
    }
    return out;
}

}  // namespace

Terminal::Terminal(QString name, QString email, QString password)
    : name_(std::move(name)), email_(std::move(email)), password_(std::move(password)) {
    shift::ShiftDriver::Options options;
    options.grabPrefix = "shift_two_" + name_;
    // Two terminals and a server share the machine with other builds.
    options.timeout = std::chrono::seconds(60);
    driver_ = std::make_unique<shift::ShiftDriver>(cloud::Auth::instance(), cloud::Firestore::instance(), options);
}

Terminal::~Terminal() = default;

void Terminal::close() { driver_.reset(); }

std::string Terminal::run(std::string line, std::string* result) {
    if (!driver_) return "the root view is closed";
    shift::ShiftDriver& d = *driver_;
    // "close-register 200:1,100:1" gives the step "close-register" and the argument "200:1,100:1";
    // a line without a space is all step, with a null argument.
    const auto space = line.find(' ');
    const std::string step = line.substr(0, space);
    const QString arg = space == std::string::npos ? QString() : QString::fromStdString(line.substr(space + 1));
    // An order step's result is the new order's id.
    auto order = [&](const std::optional<std::string>& id) {
        // A successful order step writes through `result`, so the caller must pass a real string;
        // a failed one leaves it untouched.
        if (id) *result = *id;
        return id.has_value();
    };
    bool ok = false;
    QString what = QString::fromStdString(step);
    if (step == "signin") {
        ok = d.signIn(email_, password_);
        what = "dashboard";
    } else if (step == "terminal") {
        ok = d.openTerminal();
        what = "sales_screen";
    } else if (step == "open-register") {
        ok = d.openRegisterPanel() && d.openRegister(arg);
        // Grabbed while the panel is still open, because leaving it is part of the same step.
        if (ok) d.grab("register_open");
        ok = ok && d.leaveRegisterPanel();
        what = "after_opening";
    } else if (step == "sell-counted") {
        // A burger with its default fries, BBQ sauce on the fries: 89 + 25 + 5.
        ok = d.chooseCategory("cat-hamburguesas") && d.tapProduct("prod-hamburguesa") &&
             d.tapChip("NestedChip_prod-papas_prod-salsa-bbq") && d.addToCart() &&
             order(d.payCounted({{"200", 1}}, {{"50", 1}, {"20", 1}, {"10", 1}, {"1", 1}}));
        what = "cash_sale";
    } else if (step == "sell-card") {
        ok = d.chooseCategory("cat-bebidas") && d.tapProduct("prod-refresco") && d.addToCart() &&
             order(d.payByCard("debit"));
        what = "card_sale";
    } else if (step == "kitchen") {
        ok = d.chooseCategory("cat-bebidas") && d.tapProduct("prod-refresco") && d.addToCart() &&
             order(d.sendToKitchen("M", arg));
        what = "kitchen_order";
    } else if (step == "close-register") {
        ok = d.openRegisterPanel() && d.countAndClose(parseCounts(arg));
        if (ok) d.grab("register_closed");
        ok = ok && d.leaveRegisterPanel();
        what = "after_closing";
    } else if (step == "signout") {
        ok = d.selectEntry("Ajustes") && d.signOut();
        what = "signed_out";
    } else {
        return "unknown step";
    }
    // A failed step is grabbed too, under the name of the screen it was meant to reach.
    d.grab(what);
    return ok ? std::string() : d.error().toStdString();
}

}  // namespace shiftpeer
