/*
 * Builds the terminal's settings screen as one scrolling column of cards, then starts version
 * lookup, printer detection and the loading of stored choices. The printer list, the two chosen
 * names and the two stored names live here; the cards report clicks through callbacks and are
 * handed the new state by refreshPrinterCard and refreshSystemCard. A choice stays in memory until
 * saveSettings writes it, and the difference between chosen and stored names drives the unsaved
 * marks. Detection has to run before loading, which matches saved names against the detected list.
 * Coroutines hold a QPointer to the screen and test it after waiting.
 */
#include "features/settings/presentation/pages/settings_pos.h"

#include "common/app_scope.h"
#include "components/confirm_dialog.h"
#include "components/title_bar.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/sign_out.h"
#include "features/pos/services/ticket_printing.h"
#include "features/settings/domain/test_tickets.h"
#include "features/settings/presentation/dialogs/raw_profile_dialog.h"
#include "features/settings/presentation/pages/printer_category_config_page.h"
#include "features/settings/presentation/widgets/card_payments_card.h"
#include "features/settings/presentation/widgets/operational_parameters_card.h"
#include "features/settings/presentation/widgets/print_options_card.h"
#include "features/settings/presentation/widgets/printer_card.h"
#include "features/settings/presentation/widgets/register_card.h"
#include "features/settings/presentation/widgets/settings_tile.h"
#include "features/settings/presentation/widgets/system_card.h"
#include "platform/app_version.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "themes/app_style_sheet.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QBoxLayout>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

namespace {

// Stands in sales_ and kitchen_ when the list is empty. saveSettings and unsaved compare against
// this exact text to tell it from a printer.
constexpr const char* kNoPrinters = "No se encontraron impresoras";
// Matched as a prefix in unsaved, so the entry is recognised whatever error text follows.
constexpr const char* kDetectionFailed = "Error detecting printers: ";
constexpr int kSideBySide = 900;  // width from which the first two cards stand side by side

// The printer name a preference holds, "" when none (or when it cannot be read).
QString storedPrinter(const QString& key) {
    // A missing key and a failed read both give "", which makes a chosen printer count as unsaved.
    try {
        return corvane::Preferences::getString(key).value_or(QString());
    } catch (const corvane::PreferencesError&) {
        return {};
    }
}

}  // namespace

SettingsPos::SettingsPos(std::function<void()> onReturnToHome, QWidget* parent)
    : QWidget(parent), onReturnToHome_(std::move(onReturnToHome)) {
    setObjectName(QStringLiteral("SettingsPos"));
    setAttribute(Qt::WA_StyledBackground, true);
    auto& scope = AppScope::of(this);
    auto& auth = scope.get<AuthCubit>();
    auto& registers = scope.get<CajaCubit>();

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The way back to the dashboard: closes the page that holds the screen (the terminal's shell, or the
    // settings page opened from the side menu); shown only where there is such a page (see showEvent).
    auto* bar = new components::TitleBar(QStringLiteral("Configuración del POS"),
                                         [this] {
                                             // Looked up on each click, not kept from
                                             // construction, because the screen can be placed in a
                                             // page after it is built.
                                             if (auto* nav = holdingNavigator()) nav->pop();
                                         },
                                         {.bar = QStringLiteral("settingsTitleBar"),
                                          .back = QStringLiteral("SettingsPosBackButton"),
                                          .title = QStringLiteral("settingsTitle"),
                                          .backKind = "tool",
                                          .control = components::BackControl::PushArrow,
                                          .backTip = QStringLiteral("Atrás"),
                                          .margins = {12, 0, 12, 0}});
    back_ = bar->back();
    // Hidden until showEvent, since during construction the screen may not yet sit in the page
    // that would be closed.
    back_->hide();
    auto* save = settingsview::button(QStringLiteral("💾"), "tool", QStringLiteral("saveSettingsButton"));
    save->setToolTip(QStringLiteral("Guardar"));
    saveButton_ = save;
    connect(save, &QPushButton::clicked, this, [this] { (void)saveSettings(); });
    bar->row()->addWidget(save);
    outer->addWidget(bar);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("settingsContent"));
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(24, 20, 24, 24);
    col->setSpacing(16);

    // The callbacks below capture this guarded pointer, which turns null when the screen is
    // destroyed, so a late call does nothing.
    QPointer<SettingsPos> self(this);
    auto* top = new QWidget;
    topRow_ = new QBoxLayout(QBoxLayout::TopToBottom, top);
    topRow_->setContentsMargins(0, 0, 0, 0);
    topRow_->setSpacing(16);
    // Equal stretch gives both cards the same share of the width when side by side; the top
    // alignment keeps a shorter card from being pulled to the height of the taller one.
    topRow_->addWidget(new OperationalParametersCard(auth), 1, Qt::AlignTop);
    topRow_->addWidget(new CardPaymentsCard, 1, Qt::AlignTop);
    col->addWidget(top);
    // A flip of the scanner switch is stored at once, through the same saveSettings that writes
    // the two printer choices.
    registerCard_ = new RegisterCard(registers, auth, scanner_, [self](bool on) {
        if (!self) return;
        self->scanner_ = on;
        (void)self->saveSettings();
    });
    col->addWidget(registerCard_);
    auto* advanced = new SettingsTile(QStringLiteral("Configuración Avanzada"),
                                      QStringLiteral("Asignar impresoras por categoría de productos"),
                                      QStringLiteral("advancedTile"), QStringLiteral("›"));
    connect(advanced, &QPushButton::clicked, this, [self] {
        if (auto* nav = self ? viewkit::Navigator::of(self) : nullptr) nav->push(new PrinterCategoryConfigPage);
    });
    col->addWidget(advanced);
    // The test callback passes the name now chosen on screen, so a printer can be tried before it
    // is saved.
    printerCard_ =
        new PrinterCard({.refresh =
                             [self] {
                                 if (self) self->detectPrinters();
                             },
                         .choose =
                             [self](bool sales, const QString& printer) {
                                 if (self) self->choosePrinter(sales, printer);
                             },
                         .test =
                             [self](bool sales) {
                                 if (!self) return;
                                 if (sales)
                                     (void)self->testPrinter(self->sales_, QStringLiteral("tickets de venta"));
                                 else
                                     (void)self->testPrinter(self->kitchen_, QStringLiteral("órdenes de cocina"));
                             }});
    refreshPrinterCard();
    col->addWidget(printerCard_);
    printOptions_ = new PrintOptionsCard;
    col->addWidget(printOptions_);
    systemCard_ = new SystemCard;
    refreshSystemCard();
    col->addWidget(systemCard_);
    auto* debug =
        settingsview::button(QStringLiteral("Debug: getUserProfile"), "link", QStringLiteral("debugProfileButton"));
    connect(debug, &QPushButton::clicked, this, [this] { (void)showRawProfile(); });
    col->addWidget(debug, 0, Qt::AlignRight);
    auto* home =
        new SettingsTile(QStringLiteral("Volver al Inicio"), QStringLiteral("Regresar a la pantalla principal del POS"),
                         QStringLiteral("SettingsPosReturnButton"), QStringLiteral("⌂"));
    // The callback may be empty, and calling an empty std::function throws, hence the second test.
    connect(home, &QPushButton::clicked, this, [self] {
        if (self && self->onReturnToHome_) self->onReturnToHome_();
    });
    col->addWidget(home);
    auto* signOut =
        new SettingsTile(QStringLiteral("Cerrar Sesión"), QStringLiteral("Salir de tu cuenta y volver al inicio"),
                         QStringLiteral("logoutTile"), QStringLiteral("⎋"));
    connect(signOut, &QPushButton::clicked, this, [self] {
        if (self) (void)self->confirmLogout();
    });
    col->addWidget(signOut);
    col->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Start, without waiting on any step.
    loadAppVersion();
    (void)initializeSettings();
    // The registers are fetched only when a cash is active, because the id comes from
    // dereferencing that optional.
    if (auth.activeCash()) (void)registers.fetchCajasByCajaId(*auth.activeCash());
}

// Gives the navigator only if it really contains this screen and has a page to close, otherwise
// null. The back button's visibility and its click both rely on this one answer, so a visible
// button has something to pop.
viewkit::Navigator* SettingsPos::holdingNavigator() const {
    auto* nav = viewkit::Navigator::of(this);
    return nav && nav->isAncestorOf(this) && nav->canPop() ? nav : nullptr;
}

// Checked again on every show, as the answer depends on where the screen is placed at that moment.
void SettingsPos::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    back_->setVisible(holdingNavigator() != nullptr);
}

void SettingsPos::resizeEvent(QResizeEvent* e) {
    // The 48 is the content's left and right margin, 24 each. A width of 948 leaves 900 and puts
    // the cards side by side; 947 leaves 899 and stacks them.
    QWidget::resizeEvent(e);
    // The column's width, without the page's side margins.
    const int available = e->size().width() - 48;
    topRow_->setDirection(available >= kSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

// A version "2.1" with build "7" reads "2.1 (build 7)"; with an empty build it reads just "2.1".
// The card was already drawn by the constructor, so it is refreshed at the end.
void SettingsPos::loadAppVersion() {
    try {
        const corvane::AppVersion v = corvane::appVersion();
        version_ = QString::fromStdString(v.build.empty() ? v.version : v.version + " (build " + v.build + ")");
    } catch (const std::exception&) {
        version_ = QStringLiteral("Desconocida");
    }
    refreshSystemCard();
}

QCoro::Task<void> SettingsPos::initializeSettings() {
    // Must finish before loadSettings: against an empty list each saved printer would be reported
    // as unavailable and replaced by the placeholder.
    detectPrinters();
    co_await loadSettings();
}

// Replaces the list and leaves sales_ and kitchen_ alone, even when a chosen printer is no longer
// in it; only loadSettings matches the choices to the list.
void SettingsPos::detectPrinters() {
    detecting_ = true;
    refreshPrinterCard();
    // The same enumeration as every printer choice: the names go to PrinterConfigService too.
    entries_.clear();
    // The leading :: picks the free function; without it the name would mean this method.
    for (const std::string& e : ::detectPrinters().entries) entries_ << QString::fromStdString(e);
    detecting_ = false;
    refreshPrinterCard();
}

QCoro::Task<void> SettingsPos::loadSettings() {
    QPointer<SettingsPos> self(this);
    co_await PrinterConfigService::loadConfigurations();
    // The screen may have been destroyed during the wait, so no member is touched before this
    // test.
    if (!self) co_return;
    const QString savedSales = QString::fromStdString(PrinterConfigService::selectedSalesPrinter());
    const QString savedKitchen = QString::fromStdString(PrinterConfigService::selectedKitchenPrinter());
    bool scanner = false;
    try {
        scanner = corvane::Preferences::getBool(QStringLiteral("enableBarcodeScanner")).value_or(false);
    } catch (const corvane::PreferencesError& e) {
        // The stored choices cannot be read: they are not applied.
        corvane::log::console(std::string("⚠️ No se pudieron leer las preferencias: ") + e.what());
        // Leaving here also skips setting loaded_, so this run does not turn on the unsaved marks.
        co_return;
    }
    const QString first = entries_.isEmpty() ? QString::fromLatin1(kNoPrinters) : entries_.front();
    // The stored names are kept as read, even if the printer is absent. With "A" saved and only
    // "B" detected, sales_ becomes "B" while storedSales_ stays "A", so the card marks the choice
    // as unsaved.
    storedSales_ = savedSales;
    storedKitchen_ = savedKitchen;
    sales_ = !savedSales.isEmpty() && entries_.contains(savedSales) ? savedSales : first;
    kitchen_ = !savedKitchen.isEmpty() && entries_.contains(savedKitchen) ? savedKitchen : first;
    printOptions_->setAllOn();
    scanner_ = scanner;
    registerCard_->setScanner(scanner);
    // Set before the refresh, because unsaved answers false until then.
    loaded_ = true;
    refreshPrinterCard();
    refreshSystemCard();
    // An empty saved name means nothing was chosen yet and brings no warning; only a name missing
    // from the list does.
    if (!savedSales.isEmpty() && !entries_.contains(savedSales))
        viewkit::showSnackBar(this, {.message = "⚠️ Impresora de ventas \"" + savedSales + "\" no disponible",
                                     .kind = viewkit::Notice::Warning});
    if (!savedKitchen.isEmpty() && !entries_.contains(savedKitchen))
        viewkit::showSnackBar(this, {.message = "⚠️ Impresora de cocina \"" + savedKitchen + "\" no disponible",
                                     .kind = viewkit::Notice::Warning});
}

void SettingsPos::choosePrinter(bool sales, const QString& printer) {
    (sales ? sales_ : kitchen_) = printer;
    // The card is drawn anew, drop-down included: not inside the drop-down's own signal.
    QPointer<SettingsPos> self(this);
    // The choice is already set, so a save or test started before the redraw uses the new name.
    // With the screen as context object, Qt drops the queued call if the screen is destroyed
    // first.
    QMetaObject::invokeMethod(
        this,
        [self] {
            if (!self) return;
            self->refreshPrinterCard();
            self->refreshSystemCard();
        },
        Qt::QueuedConnection);
}

// Before loading, the stored names are not known and any choice would look different, hence the
// loaded_ test. With "A" stored, choosing "B" gives true and going back to "A" gives false.
bool SettingsPos::unsaved(const QString& chosen, const QString& stored) const {
    // Only a printer is marked: the placeholder of a computer without printers (never saved) and the entry of
    // a failed detection stand for no printer at all.
    return loaded_ && chosen != stored && chosen != QLatin1String(kNoPrinters) &&
           !chosen.startsWith(QLatin1String(kDetectionFailed));
}

void SettingsPos::refreshPrinterCard() {
    const bool salesUnsaved = unsaved(sales_, storedSales_), kitchenUnsaved = unsaved(kitchen_, storedKitchen_);
    // Hands over the whole state each time, so the card needs no knowledge of what changed.
    if (printerCard_)
        printerCard_->setChoice({.entries = entries_,
                                 .sales = sales_,
                                 .kitchen = kitchen_,
                                 .detecting = detecting_,
                                 .loaded = loaded_,
                                 .salesUnsaved = salesUnsaved,
                                 .kitchenUnsaved = kitchenUnsaved});
    // A property never set reads as false, so the button is left alone until the first unsaved
    // choice. The comparison avoids restyling on refreshes that change nothing.
    if (saveButton_ && saveButton_->property("unsaved").toBool() != (salesUnsaved || kitchenUnsaved)) {
        saveButton_->setProperty("unsaved", salesUnsaved || kitchenUnsaved);
        // Qt does not reapply style sheet rules when a dynamic property changes, so the button has
        // to be restyled after the property is set.
        restyle(saveButton_);
    }
}

void SettingsPos::refreshSystemCard() {
    if (systemCard_) systemCard_->setValues(version_, sales_, kitchen_);
}

QCoro::Task<void> SettingsPos::saveSettings() {
    QPointer<SettingsPos> self(this);
    // Returns before the service is touched, so the placeholder text is not stored as a printer
    // name. One placeholder is enough to stop the save.
    if (sales_ == QLatin1String(kNoPrinters) || kitchen_ == QLatin1String(kNoPrinters)) {
        viewkit::showSnackBar(this, {.message = QStringLiteral("⚠️ No hay impresoras disponibles para guardar"),
                                     .kind = viewkit::Notice::Warning});
        co_return;
    }
    // Both names go to the service first, since saveConfigurations takes no arguments and writes
    // what the service holds.
    PrinterConfigService::setSalesPrinter(sales_.toStdString());
    PrinterConfigService::setKitchenPrinter(kitchen_.toStdString());
    co_await PrinterConfigService::saveConfigurations();
    if (!self) co_return;
    // What the store now holds (a failed write leaves the previous names there, still marked).
    storedSales_ = storedPrinter(QStringLiteral("selectedSalesPrinter"));
    storedKitchen_ = storedPrinter(QStringLiteral("selectedKitchenPrinter"));
    // Compares the choices with the names just read back, which clears the marks of those that
    // match.
    refreshPrinterCard();
    try {
        corvane::Preferences::setBool(QStringLiteral("enableBarcodeScanner"), scanner_);
    } catch (const corvane::PreferencesError& e) {
        corvane::log::console(std::string("❌ Error guardando el escáner: ") + e.what());
        co_return;
    }
    viewkit::showSnackBar(this,
                          {.message = QStringLiteral("✅ Configuración guardada"), .kind = viewkit::Notice::Success});
}

// The texts are taken by value: the coroutine keeps its own copies across the waits, so a new
// choice made meanwhile does not change the printer or the notices.
QCoro::Task<void> SettingsPos::testPrinter(QString printerName, QString label) {
    QPointer<SettingsPos> self(this);
    viewkit::showSnackBar(this, {.message = "🖨️ Enviando página de prueba de " + label + " a: " + printerName,
                                 .kind = viewkit::Notice::Info});
    // Kept outside the try so that a single test of self, after the wait, covers both outcomes.
    std::string failure;
    // The same claim-free raw path as the manual prints.
    try {
        // The label also selects the ticket: exactly "tickets de venta" gives the sale ticket and
        // any other text the kitchen one, so the wording in the constructor's test callback must
        // stay the same as here.
        const TestTicket which = label == QLatin1String("tickets de venta") ? TestTicket::Sale : TestTicket::Kitchen;
        const QByteArray bytes = co_await testTicketBytes(which);
        const std::string target = printerName.toStdString();
        co_await printUsbTicketWindows(bytes, target);
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (!self) co_return;
    if (!failure.empty()) {
        viewkit::showSnackBar(
            this, {.message = "❌ Error al enviar página de prueba de " + label + ": " + QString::fromStdString(failure),
                   .kind = viewkit::Notice::Error});
        co_return;
    }
    viewkit::showSnackBar(this, {.message = "✅ Página de prueba de " + label + " enviada correctamente",
                                 .kind = viewkit::Notice::Success});
}

QCoro::Task<void> SettingsPos::showRawProfile() {
    QPointer<SettingsPos> self(this);
    const std::optional<cloud::Map> reply = co_await AppScope::of(this).get<AuthCubit>().fetchRawProfile();
    // Tested before the dialog is built, because the dialog takes this screen as its parent.
    if (!self) co_return;
    co_await viewkit::showDialog(new RawProfileDialog(reply, this));
}

QCoro::Task<void> SettingsPos::confirmLogout() {
    QPointer<SettingsPos> self(this);
    const QString question =
        QStringLiteral("¿Estás seguro de que deseas cerrar sesión?\n\nSerás redirigido a la pantalla de inicio.");
    const bool yes =
        co_await askConfirmation(this, QStringLiteral("Cerrar Sesión"), question, QStringLiteral("Cancelar"),
                                 QStringLiteral("Sí, cerrar sesión"), viewkit::kRed);
    // The screen can go away while the question is open, so a yes alone is not enough to go on.
    if (!yes || !self) co_return;
    co_await logout();
}

QCoro::Task<void> SettingsPos::logout() {
    QPointer<SettingsPos> self(this);
    // Looked up while the screen is still in place: closing the pages below may take the screen
    // with them, and the logout call still needs the scope.
    auto& scope = AppScope::of(this);
    // The carts are emptied and the pages closed before the session ends, so neither step depends
    // on the logout succeeding.
    emptyCartsForSignOut(scope);
    if (auto* nav = viewkit::Navigator::of(this)) nav->popUntilFirst();
    std::string failure;
    try {
        co_await scope.get<AuthCubit>().logout();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    // The notice needs a living screen to appear on, so a failure is shown only if the screen
    // outlasted the wait.
    if (self && !failure.empty())
        viewkit::showSnackBar(this, {.message = "No se pudo cerrar la sesión: " + QString::fromStdString(failure),
                                     .kind = viewkit::Notice::Error});
}
