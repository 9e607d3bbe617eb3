#include "features/settings/presentation/pages/settings_pos.h"

#include "common/app_scope.h"
#include "components/choice_combo_box.h"
#include "components/confirm_dialog.h"
#include "components/label.h"
#include "components/title_bar.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/pos/services/printer_config_service.h"
#include "features/pos/services/sign_out.h"
#include "features/pos/services/ticket_printing.h"
#include "features/settings/domain/test_tickets.h"
#include "features/settings/presentation/dialogs/raw_profile_dialog.h"
#include "features/settings/presentation/pages/printer_category_config_page.h"
#include "platform/app_version.h"
#include "platform/log.h"
#include "platform/preferences.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>

using components::wrappedLabel;

namespace {

constexpr const char* kNoPrinters = "No se encontraron impresoras";
constexpr int kSideBySide = 900;  // width from which the first two cards stand side by side

}  // namespace

SettingsPos::SettingsPos(std::function<void()> onReturnToHome, QWidget* parent)
    : QWidget(parent), onReturnToHome_(std::move(onReturnToHome)) {
    setObjectName(QStringLiteral("SettingsPos"));
    setAttribute(Qt::WA_StyledBackground, true);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    // The way back to the dashboard: closes the page that holds the screen (the terminal's shell, or the
    // settings page opened from the side menu); shown only where there is such a page (see showEvent).
    auto* bar = new components::TitleBar(QStringLiteral("Configuración del POS"),
                                         [this] {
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
    back_->hide();
    auto* save = makeButton(QStringLiteral("💾"), "tool", QStringLiteral("saveSettingsButton"));
    save->setToolTip(QStringLiteral("Guardar"));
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

    auto* top = new QWidget;
    topRow_ = new QBoxLayout(QBoxLayout::TopToBottom, top);
    topRow_->setContentsMargins(0, 0, 0, 0);
    topRow_->setSpacing(16);
    topRow_->addWidget(buildOperationalParametersCard(), 1, Qt::AlignTop);
    topRow_->addWidget(buildCardPaymentsCard(), 1, Qt::AlignTop);
    col->addWidget(top);
    col->addWidget(buildRegisterCard());
    auto* advanced = buildTile(QStringLiteral("Configuración Avanzada"),
                               QStringLiteral("Asignar impresoras por categoría de productos"),
                               QStringLiteral("advancedTile"), QStringLiteral("›"));
    col->addWidget(advanced);
    col->addWidget(buildPrinterCard());
    col->addWidget(buildPrintOptionsCard());
    col->addWidget(buildSystemCard());
    auto* debug = makeButton(QStringLiteral("Debug: getUserProfile"), "link", QStringLiteral("debugProfileButton"));
    connect(debug, &QPushButton::clicked, this, [this] { (void)showRawProfile(); });
    col->addWidget(debug, 0, Qt::AlignRight);
    col->addWidget(buildTile(QStringLiteral("Volver al Inicio"),
                             QStringLiteral("Regresar a la pantalla principal del POS"),
                             QStringLiteral("SettingsPosReturnButton"), QStringLiteral("⌂")));
    col->addWidget(buildTile(QStringLiteral("Cerrar Sesión"), QStringLiteral("Salir de tu cuenta y volver al inicio"),
                             QStringLiteral("logoutTile"), QStringLiteral("⎋")));
    col->addStretch(1);
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    // Start, without waiting on any step.
    loadAppVersion();
    (void)initializeSettings();
    auto& auth = AppScope::of(this).get<AuthCubit>();
    if (auth.activeCash()) (void)AppScope::of(this).get<CajaCubit>().fetchCajasByCajaId(*auth.activeCash());
}

viewkit::Navigator* SettingsPos::holdingNavigator() const {
    auto* nav = viewkit::Navigator::of(this);
    return nav && nav->isAncestorOf(this) && nav->canPop() ? nav : nullptr;
}

void SettingsPos::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    back_->setVisible(holdingNavigator() != nullptr);
}

void SettingsPos::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The column's width, without the page's side margins.
    const int available = e->size().width() - 48;
    topRow_->setDirection(available >= kSideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}
QCoro::Task<void> SettingsPos::initializeSettings() {
    QPointer<SettingsPos> self(this);
    detectPrinters();
    co_await loadSettings();
    (void)self;
}

void SettingsPos::detectPrinters() {
    detecting_ = true;
    refreshPrinterCard();
    // The same enumeration as every printer choice: the names go to PrinterConfigService too.
    entries_.clear();
    for (const std::string& e : ::detectPrinters().entries) entries_ << QString::fromStdString(e);
    detecting_ = false;
    refreshPrinterCard();
}

QCoro::Task<void> SettingsPos::loadSettings() {
    QPointer<SettingsPos> self(this);
    co_await PrinterConfigService::loadConfigurations();
    if (!self) co_return;
    const QString savedSales = QString::fromStdString(PrinterConfigService::selectedSalesPrinter());
    const QString savedKitchen = QString::fromStdString(PrinterConfigService::selectedKitchenPrinter());
    bool scanner = false;
    try {
        scanner = corvane::Preferences::getBool(QStringLiteral("enableBarcodeScanner")).value_or(false);
    } catch (const corvane::PreferencesError& e) {
        // The stored choices cannot be read: they are not applied.
        corvane::log::console(std::string("⚠️ No se pudieron leer las preferencias: ") + e.what());
        co_return;
    }
    const QString first = entries_.isEmpty() ? QString::fromLatin1(kNoPrinters) : entries_.front();
    sales_ = !savedSales.isEmpty() && entries_.contains(savedSales) ? savedSales : first;
    kitchen_ = !savedKitchen.isEmpty() && entries_.contains(savedKitchen) ? savedKitchen : first;
    autoPrint_ = kitchenTicket_ = customerTicket_ = true;
    scanner_ = scanner;
    {
        QSignalBlocker block(scannerSwitch_);
        scannerSwitch_->setChecked(scanner);
    }
    loaded_ = true;
    refreshPrinterCard();
    refreshSystemCard();
    if (!savedSales.isEmpty() && !entries_.contains(savedSales))
        viewkit::showSnackBar(this, {.message = "⚠️ Impresora de ventas \"" + savedSales + "\" no disponible",
                                     .kind = viewkit::Notice::Warning});
    if (!savedKitchen.isEmpty() && !entries_.contains(savedKitchen))
        viewkit::showSnackBar(this, {.message = "⚠️ Impresora de cocina \"" + savedKitchen + "\" no disponible",
                                     .kind = viewkit::Notice::Warning});
}

QCoro::Task<void> SettingsPos::saveSettings() {
    QPointer<SettingsPos> self(this);
    if (sales_ == QLatin1String(kNoPrinters) || kitchen_ == QLatin1String(kNoPrinters)) {
        viewkit::showSnackBar(this, {.message = QStringLiteral("⚠️ No hay impresoras disponibles para guardar"),
                                     .kind = viewkit::Notice::Warning});
        co_return;
    }
    PrinterConfigService::setSalesPrinter(sales_.toStdString());
    PrinterConfigService::setKitchenPrinter(kitchen_.toStdString());
    co_await PrinterConfigService::saveConfigurations();
    if (!self) co_return;
    try {
        corvane::Preferences::setBool(QStringLiteral("enableBarcodeScanner"), scanner_);
    } catch (const corvane::PreferencesError& e) {
        corvane::log::console(std::string("❌ Error guardando el escáner: ") + e.what());
        co_return;
    }
    viewkit::showSnackBar(this,
                          {.message = QStringLiteral("✅ Configuración guardada"), .kind = viewkit::Notice::Success});
}

QCoro::Task<void> SettingsPos::testPrinter(QString printerName, QString label) {
    QPointer<SettingsPos> self(this);
    viewkit::showSnackBar(this, {.message = "🖨️ Enviando página de prueba de " + label + " a: " + printerName,
                                 .kind = viewkit::Notice::Info});
    std::string failure;
    // The same claim-free raw path as the manual prints.
    try {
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
    if (!yes || !self) co_return;
    co_await logout();
}

QCoro::Task<void> SettingsPos::logout() {
    QPointer<SettingsPos> self(this);
    auto& scope = AppScope::of(this);
    emptyCartsForSignOut(scope);
    if (auto* nav = viewkit::Navigator::of(this)) nav->popUntilFirst();
    std::string failure;
    try {
        co_await scope.get<AuthCubit>().logout();
    } catch (const std::exception& e) {
        failure = e.what();
    }
    if (self && !failure.empty())
        viewkit::showSnackBar(this, {.message = "No se pudo cerrar la sesión: " + QString::fromStdString(failure),
                                     .kind = viewkit::Notice::Error});
}
