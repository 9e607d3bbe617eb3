/*
 * Plays a cashier at the terminal: it builds the app against the given auth and store, then signs
 * in, opens the terminal, fills the cart and completes sales through clicks and key presses on the
 * real widgets. An action looks its widgets up by object name, acts on them and spins the event
 * loop until the app's state shows the result or the timeout passes. Failures travel as false or
 * nullopt, with the reason left in error_. Sign-in comes first, then openTerminal, since the sales
 * actions look for the sales screen. Payments and kitchen orders compare the order list before and
 * after to find the id they created.
 */
#include "app/shift/shift_driver.h"

#include "app/my_app.h"
#include "cloud/firestore.h"
#include "components/key_burst.h"
#include "components/my_text_field.h"
#include "components/pos_numpad_widget.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/cajas/presentation/pages/cash_close_widget.h"
#include "features/cajas/presentation/pages/register_details_widget.h"
#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/orders/presentation/pages/order_card.h"
#include "features/orders/presentation/pages/orders_pos_page.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/organization/presentation/pages/dashboard_page.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/checkout/sales_checkout.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/grid/category_bar.h"
#include "features/pos/presentation/grid/product_grid.h"
#include "features/pos/presentation/grid/sales_catalog_panel.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/pages/pos_menu_page.h"
#include "features/pos/presentation/pages/pos_page.h"
#include "features/pos/presentation/scanner/barcode_scanner_widget.h"
#include "features/pos/presentation/widgets/action_button.h"
#include "features/pos/presentation/widgets/menu_product_tile.h"
#include "support/event_loop.h"
#include "support/notices.h"
#include "support/screens.h"
#include "support/terminal_app.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QScrollArea>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>

namespace shift {

using namespace std::chrono_literals;

ShiftDriver::ShiftDriver(cloud::Auth& auth, cloud::Firestore& db) : ShiftDriver(auth, db, Options{}) {}

// The clock is settled before any key can be typed, because the typing helpers take it by
// reference. A clock passed in the options is used without being owned, so it must outlive the
// driver; otherwise a running one is created and kept in ownClock_.
ShiftDriver::ShiftDriver(cloud::Auth& auth, cloud::Firestore& db, Options options)
    : options_(std::move(options)), db_(&db) {
    if (!options_.clock) ownClock_ = std::make_unique<testsupport::KeyClock>(testsupport::KeyClock::Mode::running);
    clock_ = options_.clock ? options_.clock : ownClock_.get();
    app_ = testsupport::makeTerminalApp(auth, db, options_.size);
    auto* host = viewkit::SnackBarHost::of(app_.get());
    // Copies the text of a notice into notices_ as it appears, so that it can still be checked
    // once the bar is gone. The host is the connection's context object, so the connection ends
    // when the host is destroyed with the app.
    QObject::connect(host, &viewkit::SnackBarHost::shown, host, [this](QFrame* bar) {
        if (auto* label = bar->findChild<QLabel*>("SnackBarMessage")) notices_ << label->text();
    });
}

// Order matters here: open dialogs are rejected first, and the short spin lets whatever follows
// their closing run while the app's widgets still exist. Only then is the app destroyed.
ShiftDriver::~ShiftDriver() {
    for (QDialog* d : viewkit::openDialogs()) d->reject();
    testsupport::spinFor(20ms);
    app_.reset();
}

MyApp& ShiftDriver::app() { return *app_; }

// Returns false so that a bool method can end with "return fail(...)" or "condition || fail(...)".
// Methods that return an optional use the comma form, "fail(...), std::nullopt". A later failure
// replaces an earlier text.
bool ShiftDriver::fail(const QString& why) {
    error_ = why;
    if (!notices_.isEmpty()) error_ += " (last notice: \"" + notices_.back() + "\")";
    return false;
}

// Keeps the event loop turning while it polls, so done is called many times and must tolerate
// that. A timeout gives false without touching error_; the caller has to add the reason.
bool ShiftDriver::wait(const std::function<bool()>& done) { return testsupport::spinUntil(done, options_.timeout); }

// Searches the whole history for an exact text, so a notice shown before this call also satisfies
// it.
bool ShiftDriver::waitNotice(const QString& text) {
    if (wait([&] { return notices_.contains(text); })) return true;
    return fail("no notice \"" + text + "\"; shown: " + notices_.join(" | "));
}

// The counter is shared with grabDialog and padded to two digits, so file names sort in the order
// of the shots: with the prefix "shift", a first grab of "sign_in" is named "shift_01_sign_in".
QString ShiftDriver::grab(const QString& what) {
    const QString name = QStringLiteral("%1_%2_%3").arg(options_.grabPrefix).arg(++grabs_, 2, 10, QChar('0')).arg(what);
    testsupport::spinFor(60ms);  // pending layouts and entrance animations first
    testsupport::saveScreen(app_.get(), name);
    return name;
}

// Skips dialogs that are open but not visible, and gives null when none matches. It does not set
// error_, which lets waitDialog poll it.
QDialog* ShiftDriver::dialog(const QString& objectName) const {
    for (QDialog* d : viewkit::openDialogs())
        if (d->objectName() == objectName && d->isVisible()) return d;
    return nullptr;
}

// Returns an empty name, without using up a number, when the dialog is not open. No error is
// recorded, so a missing picture does not fail the step that asked for it.
QString ShiftDriver::grabDialog(const QString& objectName, const QString& what) {
    QDialog* d = dialog(objectName);
    if (!d) return {};
    const QString name = QStringLiteral("%1_%2_%3").arg(options_.grabPrefix).arg(++grabs_, 2, 10, QChar('0')).arg(what);
    testsupport::spinFor(60ms);
    // The dialog over the screen it was opened from, as the cashier sees it.
    QPixmap shot = app_->grab();
    const QPixmap card = d->grab();
    QPainter p(&shot);
    // Equal sizes mean that the dialog covers the whole window and brings its own shade. A smaller
    // card gets a black layer of alpha 0x8A, about 54 percent, and is centred: a card 400 wide on
    // a shot 1000 wide starts at x = 300.
    if (card.size() == shot.size()) {
        p.drawPixmap(0, 0, card);  // a modal card draws its own shade over the whole window
    } else {
        p.fillRect(shot.rect(), QColor(0, 0, 0, 0x8A));
        p.drawPixmap((shot.width() - card.width()) / 2, (shot.height() - card.height()) / 2, card);
    }
    // The painter has to let go of the pixmap before it is saved.
    p.end();
    shot.save(testsupport::screensDir() + "/" + name + ".png");
    return name;
}

// Accepts null, so the result of a lookup can be passed straight in and a missing widget becomes a
// readable failure. The checks run before the click, which means a control the cashier could not
// use is reported instead of being clicked anyway.
bool ShiftDriver::tap(QWidget* w, const QString& what) {
    if (!w) return fail(what + ": not on the screen");
    if (!w->isVisible()) return fail(what + ": hidden");
    if (!w->isEnabled()) return fail(what + ": disabled");
    // Where a finger lands: the middle of the control, in sight (a control scrolled out of view is scrolled
    // in first, as a finger would), and not under another control.
    const QPoint centre = w->rect().center();
    // visibleRegion is in the widget's own coordinates, as centre is. It leaves out what the
    // parents clip, so a button below the fold of a scroll area fails this test although
    // isVisible() is true.
    if (!w->visibleRegion().contains(centre)) {
        for (QWidget* p = w->parentWidget(); p; p = p->parentWidget())
            if (auto* scroll = qobject_cast<QScrollArea*>(p)) {
                // The vertical margin of a third of the viewport brings the control well inside
                // the edge where the scroll range allows it: 200 pixels for a viewport 600 high.
                // Only the nearest enclosing scroll area is moved.
                scroll->ensureWidgetVisible(w, 0, scroll->viewport()->height() / 3);
                break;
            }
        QCoreApplication::processEvents();
    }
    if (!w->visibleRegion().contains(centre)) return fail(what + ": out of sight, cannot be reached");
    QWidget* top = w->window();
    // childAt returns the deepest child at that point, so a label inside the button is a valid
    // hit, hence the isAncestorOf test. A null hit means that no child lies there. Dialogs are
    // exempt from this check.
    QWidget* hit = top->childAt(w->mapTo(top, centre));
    if (hit && hit != w && !w->isAncestorOf(hit) && !qobject_cast<QDialog*>(top))
        return fail(what + ": covered by " + hit->metaObject()->className() + " " + hit->objectName());
    // The click may close or rebuild the part of the screen that holds w, so w is not used after
    // this.
    QTest::mouseClick(w, Qt::LeftButton, {}, centre);
    QCoreApplication::processEvents();
    return true;
}

bool ShiftDriver::tapIn(QWidget* in, const QString& name) { return tap(visible<QWidget>(in, name), name); }

// Clicks the tab itself instead of setting the index, then confirms the switch. An index out of
// range has an empty rectangle and ends in the failure below.
bool ShiftDriver::tapTab(QWidget* tabs, int index) {
    auto* t = qobject_cast<QTabWidget*>(tabs);
    if (!t) return fail("no tabs");
    QTabBar* bar = t->tabBar();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(index).center());
    QCoreApplication::processEvents();
    return t->currentIndex() == index || fail("the tab " + QString::number(index) + " did not open");
}

// fieldName and plusName are patterns in which %1 stands for the row's key: "CountField_%1" with
// the key "500" gives "CountField_500". Taps add to what the row already holds, unlike typeCounts,
// which replaces it. A count of 0 makes no taps and just checks that the value stayed the same.
bool ShiftDriver::tapCounts(QWidget* in, const Counts& counts, const QString& fieldName, const QString& plusName) {
    // On a touch screen the cashier counts with the "+" of each row: as many taps as bills or coins.
    for (const auto& [key, count] : counts) {
        const QString name = key;
        auto* field = in->findChild<QLineEdit*>(fieldName.arg(key));
        auto* plus = in->findChild<QAbstractButton*>(plusName.arg(key));
        if (!field || !plus) return fail("no count row " + name);
        // A count on another tab: open that tab first.
        if (!plus->isVisible()) {
            // Climbs to the nearest tab widget and opens the page that contains the button. If
            // there is none, the tap below reports the button as hidden.
            for (QWidget* p = plus->parentWidget(); p; p = p->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->widget(i)->isAncestorOf(plus) && !tapTab(tabs, i)) return false;
                    break;
                }
        }
        // An empty field reads as 0, since toInt gives 0 for text that is not a number.
        const int before = field->text().toInt();
        for (int i = 0; i < count; ++i) {
            // A row may be rebuilt by the tap before it: take the button shown now.
            plus = in->findChild<QAbstractButton*>(plusName.arg(key));
            if (!tap(plus, name + " +")) return false;
        }
        // The field is looked up again for the same reason as the button: the taps may have
        // replaced it. A row that showed 2 and got 3 taps must now read 5.
        field = in->findChild<QLineEdit*>(fieldName.arg(key));
        if (!field || field->text().toInt() != before + count)
            return fail(name + ": " + QString::number(count) + " taps on + counted " +
                        (field ? field->text() : "nothing"));
    }
    return true;
}

// "12.5" becomes taps on NumpadKey_1, NumpadKey_2, NumpadKey_Dot and NumpadKey_5. It stops at the
// first key that cannot be tapped, leaving the earlier ones entered.
bool ShiftDriver::tapKeys(QWidget* pad, const QString& keys) {
    for (const QChar c : keys) {
        const QString name = c == '.' ? QStringLiteral("NumpadKey_Dot") : QStringLiteral("NumpadKey_") + c;
        if (!tapIn(pad, name)) return false;
    }
    return true;
}

QDialog* ShiftDriver::waitDialog(const QString& objectName) {
    QDialog* found = nullptr;
    // The result of wait is not needed, because found stays null exactly when the wait timed out.
    wait([&] { return (found = dialog(objectName)) != nullptr; });
    if (!found) fail("the dialog " + objectName + " did not open");
    return found;
}

// ---- sign-in, dashboard, terminal shell ------------------------------------------------------------------

bool ShiftDriver::signIn(const QString& email, const QString& password) {
    // The app may still be starting, so the e-mail field is polled for. The password field belongs
    // to the same page and is then expected at once, without a wait.
    MyTextField* emailField = nullptr;
    if (!wait([&] { return (emailField = visible<MyTextField>(app_.get(), "LoginEmailField")) != nullptr; }))
        return fail("the sign-in page did not show");
    auto* passwordField = visible<MyTextField>(app_.get(), "LoginPasswordField");
    if (!passwordField) return fail("no password field");
    QTest::mouseClick(emailField->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(emailField->lineEdit(), email);
    QTest::mouseClick(passwordField->lineEdit(), Qt::LeftButton);
    QTest::keyClicks(passwordField->lineEdit(), password);
    grab("sign_in");
    if (!tapIn(app_.get(), "LoginButton")) return false;
    DashboardPage* dashboard = nullptr;
    if (!wait([&] {
            dashboard = app_->findChild<DashboardPage*>("DashboardPage");
            // Finding the dashboard is not enough: it must be mounted and be the sole page on the
            // navigator, so that later taps do not meet a page change still under way.
            return dashboard && dashboard->isMounted() && app_->navigator()->depth() == 1;
        }))
        return fail("the dashboard did not show after signing in");
    // The greeting and the branch arrive with the organisation.
    auto& org = app_->scope().get<OrganizationCubit>();
    if (!wait([&] { return org.is<OrganizationLoaded>(); })) return fail("the organisation did not load");
    return true;
}

// The object name decides the cast, so "PosPage" must remain the name of PosPage objects alone.
// Gives null when another page is on top.
PosPage* ShiftDriver::terminal() const {
    QWidget* top = app_->navigator()->top();
    return top && top->objectName() == "PosPage" ? static_cast<PosPage*>(top) : nullptr;
}

// Same cast by name, one level further in: null unless the terminal is on top and its current page
// is the sales screen. Callers fetch it anew for each action, since changing the entry can change
// the page.
HomePosPage* ShiftDriver::salesScreen() const {
    PosPage* pos = terminal();
    return pos && pos->currentPage() && pos->currentPage()->objectName() == "HomePosPage"
               ? static_cast<HomePosPage*>(pos->currentPage())
               : nullptr;
}

bool ShiftDriver::openTerminal() {
    auto* dashboard = app_->findChild<DashboardPage*>("DashboardPage");
    if (!dashboard) return fail("no dashboard");
    if (!tapIn(dashboard, "DashboardCardPos")) return false;
    if (!wait([&] { return salesScreen() != nullptr; })) return fail("the terminal did not open");
    // The page appears before its data, so a second wait covers the pay button, the register, the
    // grid and a chosen category. The screen is looked up again on each poll in case it is
    // replaced while loading.
    return wait([&] {
               HomePosPage* home = salesScreen();
               return home && home->actionButton("Pagar") && app_->scope().get<CajaCubit>().is<CajaLoaded>() &&
                      home->findChild<ProductGrid*>() && home->findChild<CategoryBar*>() &&
                      !home->findChild<SalesCatalogPanel*>()->selectedCategory().empty();
           }) ||
           fail("the sales screen did not load its register and catalogue");
}

bool ShiftDriver::selectEntry(const QString& entry) {
    PosPage* pos = terminal();
    if (!pos) return fail("the terminal is not shown");
    if (!tapIn(pos, "PosMenuEntry_" + entry)) return false;
    if (!wait([&] { return pos->selectedEntry() == entry; })) return fail("the entry " + entry + " was not selected");
    testsupport::spinFor(350ms);  // the highlight slides to the entry
    return true;
}

bool ShiftDriver::refreshData() {
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown");
    auto& cajas = app_->scope().get<CajaCubit>();
    if (!tapIn(home, "HomePosRefresh")) return false;
    // Right after the tap the cubit can still hold the CajaLoaded of the previous load, which
    // would end the wait below at once. This pause gives the reload time to leave that state.
    testsupport::spinFor(50ms);
    return wait([&] { return cajas.is<CajaLoaded>(); }) || fail("the register did not load again");
}

// ---- sales screen ----------------------------------------------------------------------------------------

bool ShiftDriver::chooseCategory(const std::string& categoryId) {
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown");
    if (!tapIn(home, "CategoryChip_" + QString::fromStdString(categoryId))) return false;
    auto* panel = home->findChild<SalesCatalogPanel*>();
    return wait([&] { return panel->selectedCategory() == categoryId; }) || fail("the category was not chosen");
}

// Answers for this moment without waiting and without setting error_, so it also suits checks that
// a product is absent. An invalid rectangle means that the grid has no tile for the product.
bool ShiftDriver::gridOffers(const std::string& productId) const {
    HomePosPage* home = salesScreen();
    auto* grid = home ? home->findChild<ProductGrid*>() : nullptr;
    return grid && grid->tileRect(productId).isValid();
}

bool ShiftDriver::tapProduct(const std::string& productId) {
    HomePosPage* home = salesScreen();
    auto* grid = home ? home->findChild<ProductGrid*>() : nullptr;
    if (!grid) return fail("no product grid");
    if (!wait([&] { return grid->tileRect(productId).isValid(); }))
        return fail("the grid does not show " + QString::fromStdString(productId));
    // A tile is addressed by its rectangle and not as a widget of its own, so the click goes to
    // the grid's viewport at the tile's centre, bypassing the checks in tap.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->tileRect(productId).center());
    const OptionEditor& editor = home->editor();
    // Selecting a product can start loading topping recipes. Waiting until that set is empty keeps
    // the next chip or add-to-cart step from acting on half-loaded options.
    return wait([&] { return editor.selectedProduct() && editor.loadingToppingRecipes().empty(); }) ||
           fail("the product's options did not load");
}

bool ShiftDriver::tapChip(const QString& chipObjectName) {
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown");
    QWidget* chip = nullptr;
    // Chips may appear some time after the product was tapped, so the lookup is repeated until one
    // is visible or the time runs out.
    if (!wait([&] { return (chip = visible<QWidget>(home, chipObjectName)) != nullptr; }))
        return fail("no chip " + chipObjectName);
    // The chip's label side selects; its end side holds the quantity buttons.
    QTest::mouseClick(chip, Qt::LeftButton, {}, QPoint(20, chip->height() / 2));
    const OptionEditor& editor = home->editor();
    return wait([&] { return editor.loadingToppingRecipes().empty(); }) || fail("the option's recipe did not load");
}

bool ShiftDriver::addToCart() {
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown");
    // Success is judged by a rise in the unit count taken here, not by the number of cart lines,
    // so adding more of something already in the cart is noticed too.
    const std::int64_t before = salesrules::unitCount(app_->scope().get<CartCubit>().state().items);
    ActionButton* add = home->actionButton("Agregar al carrito");
    // The lock is tested separately because tap looks at isEnabled() and knows nothing of
    // isLocked().
    if (!add || add->isLocked()) return fail("\"Agregar al carrito\" is locked");
    if (!tap(add, "Agregar al carrito")) return false;
    return wait([&] { return salesrules::unitCount(app_->scope().get<CartCubit>().state().items) > before; }) ||
           fail("nothing came into the cart");
}

// Also empty while the order list is not loaded. A snapshot taken then makes older orders look new
// to newOrder, so the list should be loaded before a sale starts.
std::set<std::string> ShiftDriver::knownOrderIds() const {
    std::set<std::string> ids;
    if (const auto* loaded = app_->scope().get<OrderCubit>().as<OrdersLoaded>())
        for (const SaleOrder& o : loaded->orders) ids.insert(o.id);
    return ids;
}

// The caller takes the snapshot before starting the sale; one taken afterwards could already
// contain the order and the wait would run out.
std::optional<std::string> ShiftDriver::newOrder(const std::set<std::string>& before) {
    // Another terminal of the branch may create orders meanwhile: only one this cashier created counts.
    const auto& user = app_->scope().get<AuthCubit>().currentUser();
    if (!user) return fail("nobody is signed in"), std::nullopt;
    std::set<std::string> seen = before;
    std::optional<std::string> found;
    wait([&] {
        for (const std::string& id : knownOrderIds()) {
            // Remembering every id met, including those of other cashiers, means that each order's
            // document is fetched once and not on every poll.
            if (!seen.insert(id).second) continue;
            const cloud::DocumentSnapshot doc = testsupport::await(db_->collection("orders").doc(id).get());
            // The creator is read from the stored document. If one pass finds several orders of
            // this cashier, the last in id order is returned.
            if (doc.get("createdBy.uid") == cloud::Value(user->uid)) found = id;
        }
        return found.has_value();
    });
    if (!found) fail("no new order of this cashier reached the order list");
    return found;
}

// Both conditions are needed: a checkout that was given up is no longer busy but leaves its items
// in the cart, and that must not pass for a finished sale.
bool ShiftDriver::checkoutIdle() {
    return wait([&] { return !SalesCheckout::isBusy() && app_->scope().get<CartCubit>().state().items.empty(); }) ||
           fail("the sale did not finish (the cart is not empty)");
}

bool ShiftDriver::typeCounts(QWidget* in, const Counts& counts, const QString& fieldName) {
    // At the counter with a keyboard: the cashier taps the row's field, types the count over what it
    // holds and presses Enter.
    for (const auto& [key, count] : counts) {
        auto* field = in->findChild<QLineEdit*>(fieldName.arg(key));
        if (!field) return fail("no count field " + key);
        if (!field->isVisible()) {
            for (QWidget* p = field->parentWidget(); p; p = p->parentWidget())
                if (auto* tabs = qobject_cast<QTabWidget*>(p)) {
                    for (int i = 0; i < tabs->count(); ++i)
                        if (tabs->widget(i)->isAncestorOf(field) && !tapTab(tabs, i)) return false;
                    break;
                }
        }
        if (!tap(field, key + " field")) return false;
        field->setFocus();
        // Select-all makes the digits replace the old value: with 12 in the field, typing 5 must
        // give 5 and not 125.
        testsupport::typeKey(field, Qt::Key_A, *clock_, Qt::ControlModifier);
        testsupport::typeKeys(field, QString::number(count), *clock_);
        testsupport::typeKey(field, Qt::Key_Return, *clock_);
        QCoreApplication::processEvents();
        // Enter must commit the count without accepting the dialog, or the remaining rows could
        // not be filled in.
        if (!in->isVisible()) return fail(key + ": Enter in the count closed " + in->objectName());
        field = in->findChild<QLineEdit*>(fieldName.arg(key));
        // Compared as text, so the field has to show the plain number: a count of 0 must read "0",
        // and an empty field fails.
        if (!field || field->text() != QString::number(count))
            return fail(key + ": typed " + QString::number(count) + ", the field shows " +
                        (field ? field->text() : "nothing"));
    }
    return true;
}

namespace {
// What a cashier sees change in a dialog: its texts and entries, and which buttons are enabled (a notice
// shown over it is not the dialog's).
QStringList looksOf(QWidget* d) {
    // The list follows the order of findChildren, so comparing two of them catches changed texts
    // as well as added or removed widgets. Buttons carry their state as a suffix: "OK+" when
    // enabled and "OK-" when disabled, which makes a mere change of state visible.
    QStringList out;
    QFrame* notice = viewkit::SnackBarHost::of(d)->current();
    for (auto* w : d->findChildren<QWidget*>()) {
        if (notice && (w == notice || notice->isAncestorOf(w))) continue;
        if (auto* l = qobject_cast<QLabel*>(w))
            out << l->text();
        else if (auto* e = qobject_cast<QLineEdit*>(w))
            out << e->text();
        else if (auto* b = qobject_cast<QAbstractButton*>(w))
            out << b->text() + (b->isEnabled() ? "+" : "-");
    }
    return out;
}
}  // namespace

bool ShiftDriver::scanWhileOpen(QDialog* dialog, const QString& code) {
    // The scanner types into whatever has the focus, then presses Enter.
    QWidget* target = dialog->focusWidget() ? dialog->focusWidget() : dialog;
    const QStringList before = looksOf(dialog);
    const std::size_t lines = app_->scope().get<CartCubit>().state().items.size();
    testsupport::scanKeys(target, code, *clock_);
    QCoreApplication::processEvents();
    // Visibility is checked before the looks, so that a dialog closed by the scan's Enter is
    // reported as closed and not as changed.
    if (!dialog->isVisible()) return fail("a scanned code closed " + dialog->objectName());
    if (looksOf(dialog) != before) return fail("a scanned code changed " + dialog->objectName());
    // A dialog with a numeric pad tells that the code was not typed into it.
    auto told = [&] { return testsupport::currentNotice(dialog) == QString::fromUtf8(kScannedCodeRefused); };
    if (dialog->findChild<PosNumpadWidget*>() && !wait(told))
        return fail("no notice of the refused code in " + dialog->objectName());
    return app_->scope().get<CartCubit>().state().items.size() == lines || fail("a scanned code reached the cart");
}

// Counts are per bill or coin, keyed as in the rows of the dialogs. An empty change means that no
// change dialog is expected; if one opens all the same, the sale does not finish and checkoutIdle
// fails.
std::optional<std::string> ShiftDriver::payCounted(const Counts& received, const Counts& change) {
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown"), std::nullopt;
    // Taken before "Pagar" is tapped, so that the order of this sale cannot be in it.
    const auto before = knownOrderIds();
    if (!tap(home->actionButton("Pagar"), "Pagar")) return std::nullopt;
    QDialog* cash = waitDialog("CashBreakdownDialog");
    if (!cash || !typeCounts(cash, received, "CountField_%1")) return std::nullopt;
    grabDialog("CashBreakdownDialog", "cash_received");
    if (!tapIn(cash, "ConfirmButton")) return std::nullopt;
    if (!change.empty()) {
        QDialog* back = waitDialog("ChangeBreakdownDialog");
        if (!back || !typeCounts(back, change, "CountField_%1")) return std::nullopt;
        grabDialog("ChangeBreakdownDialog", "change_counted");
        if (!tapIn(back, "ConfirmButton")) return std::nullopt;
    }
    // Waiting for the sale to end first keeps its failures apart: an unfinished checkout is
    // reported here, an order missing from the list by newOrder.
    if (!checkoutIdle()) return std::nullopt;
    return newOrder(before);
}

// Follows the same path as payCounted, with one modal in place of the counting dialogs. cardType
// completes an object name, so it must match the end of a "CardType_" button.
std::optional<std::string> ShiftDriver::payByCard(const QString& cardType) {
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown"), std::nullopt;
    const auto before = knownOrderIds();
    if (!tap(home->actionButton("Pagar"), "Pagar")) return std::nullopt;
    QDialog* modal = waitDialog("LightPaymentModal");
    // A customer's item scanned while the modal is open (its Enter included) changes nothing there.
    if (!modal || !scanWhileOpen(modal, "7501000000011")) return std::nullopt;
    // The method is tapped before the card type, and || stops at the first tap that fails.
    if (!tapIn(modal, "MethodChip_card") || !tapIn(modal, "CardType_" + cardType)) return std::nullopt;
    grabDialog("LightPaymentModal", "card_payment");
    if (!tapIn(modal, "ConfirmButton") || !checkoutIdle()) return std::nullopt;
    return newOrder(before);
}

// gap is the time between two scans on the driver's clock, which is moved forward instead of
// waiting. It is not applied before the first code.
bool ShiftDriver::scanCodes(const QStringList& codes, std::chrono::milliseconds gap) {
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown");
    auto* panel = visible<BarcodeScannerWidget>(home, "BarcodeScannerWidget");
    if (!panel) return fail("the scanner panel is not shown");
    // The cashier taps the field when something else took the focus; the scanner types where it is.
    if (home->window()->focusWidget() != panel->field() && !tap(panel->field(), "the scanner field")) return false;
    CartCubit& cart = app_->scope().get<CartCubit>();
    // Sums quantities because scanning the same code twice may raise one line to 2 instead of
    // adding a second line.
    auto units = [&] {
        std::int64_t n = 0;
        for (const auto& line : cart.state().items) n += line->quantity;
        return n;
    };
    const std::int64_t before = units();
    for (int i = 0; i < codes.size(); ++i) {
        if (i > 0) clock_->advance(gap);
        testsupport::scanKeys(panel->field(), codes[i], *clock_);
        // A code left in the field would run together with the next one, so this is checked after
        // each scan, before the cart is looked at.
        if (!panel->field()->text().isEmpty()) return fail("the scanned code stayed in the field");
    }
    // The total must match exactly: from 2 units, 3 codes have to give 5. A code counted twice
    // fails just as a lost one does, once the wait times out.
    if (!wait([&] { return !panel->isProcessing() && units() == before + codes.size(); }))
        return fail(
            QStringLiteral("%1 codes scanned, %2 units reached the cart").arg(codes.size()).arg(units() - before));
    return true;
}

// The reference is entered as prefix, hyphen and digits, so "A" and "12" are typed as "A-12".
std::optional<std::string> ShiftDriver::sendToKitchen(const QString& prefix, const QString& digits) {
    HomePosPage* home = salesScreen();
    if (!home) return fail("the sales screen is not shown"), std::nullopt;
    const auto before = knownOrderIds();
    if (!tap(home->actionButton("Enviar Orden"), "Enviar Orden")) return std::nullopt;
    QDialog* details = waitDialog("OrderDetailsDialog");
    if (!details) return std::nullopt;
    // Typed at the keyboard into the field that has the focus, then Enter: on to the notes.
    auto* reference = details->findChild<QLineEdit*>("ReferenceField");
    // The field is not tapped: the dialog has to give it the focus by itself, so that the cashier
    // can start typing at once.
    if (!wait([&] { return details->focusWidget() == reference; }))
        return fail("the reference field has no focus"), std::nullopt;
    testsupport::typeKeys(reference, prefix + "-" + digits, *clock_);
    testsupport::typeKey(reference, Qt::Key_Return, *clock_);
    QCoreApplication::processEvents();
    if (!details->isVisible()) return fail("Enter in the reference closed the dialog"), std::nullopt;
    // Enter has to move the focus and nothing more; sending is left to the button below.
    if (details->focusWidget() != details->findChild<QWidget*>("NotesField"))
        return fail("Enter in the reference did not move on to the notes"), std::nullopt;
    grabDialog("OrderDetailsDialog", "kitchen_reference");
    if (!tapIn(details, "SendButton") || !checkoutIdle()) return std::nullopt;
    return newOrder(before);
}

}  // namespace shift
