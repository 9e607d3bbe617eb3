// The settings page's tiles and cards: operational parameters, card payments, the register, printers,
// print options and the system; each card reads and writes the page's settings.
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
#include "features/settings/presentation/pages/settings_pos.h"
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

// The line takes its look from the style sheet through the role property and has no parent until a
// layout adopts it.
QFrame* divider() {
    auto* d = new QFrame;
    d->setProperty("role", "divider");
    return d;
}

// A card with a header (symbol and title) above its rows; the rows go into the returned layout.
QFrame* sectionCard(const QString& title, const QString& objectName, QVBoxLayout** rows) {
    // The title is already the first item of the layout handed back through rows, so whatever a
    // caller adds lands below it. The card has no parent yet; the caller has to place it in a
    // layout.
    auto* card = new QFrame;
    card->setObjectName(objectName);
    card->setProperty("card", "section");
    auto* col = new QVBoxLayout(card);
    col->setContentsMargins(20, 16, 20, 18);
    col->setSpacing(12);
    col->addWidget(wrappedLabel(title, "cardTitle"));
    *rows = col;
    return card;
}

// One row: title, a smaller grey subtitle, and an optional control at its end.
QWidget* settingItem(const QString& title, const QString& subtitle, QWidget* trailing = nullptr) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(12);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(wrappedLabel(title, "title"));
    // Every row gives its subtitle the same object name, so a lookup has to start from the row
    // itself, for example from salesPrinterRow, and not from the page.
    auto* sub = wrappedLabel(subtitle, "sub");
    sub->setObjectName(QStringLiteral("subtitle"));
    texts->addWidget(sub);
    // The texts take all the spare width (stretch 1), which pushes the trailing control to the far
    // end at its own size.
    h->addLayout(texts, 1);
    if (trailing) h->addWidget(trailing, 0, Qt::AlignVCenter);
    return row;
}

// The state is set before any caller connects to toggled, so the starting value never counts as a
// tap.
QCheckBox* switchControl(const QString& name, bool on) {
    auto* s = new QCheckBox;
    s->setObjectName(name);
    s->setChecked(on);
    s->setCursor(Qt::PointingHandCursor);
    return s;
}

}  // namespace

// The kind is a dynamic property for the style sheet to select on. It is set before the button is
// first shown, because a later change would need the style to be applied again.
QPushButton* SettingsPos::makeButton(const QString& t, const char* kind, const QString& name) {
    auto* b = new QPushButton(t);
    b->setProperty("kind", kind);
    b->setObjectName(name);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// Builds a large button out of labels and picks its action by object name: advancedTile opens the
// category printer page, SettingsPosReturnButton runs the home callback, and any other name asks
// to sign out. A tile with a new action therefore needs its own branch ahead of the last else.
QWidget* SettingsPos::buildTile(const QString& title, const QString& line, const QString& objectName,
                                const QString& symbol) {
    auto* tile = new QPushButton;
    tile->setObjectName(objectName);
    tile->setCursor(Qt::PointingHandCursor);
    // A push button measures its own text and icon, and this one has neither, so the minimum
    // height keeps room for the labels laid out inside it.
    tile->setMinimumHeight(72);
    setLook(tile, "settingsTile");
    auto* h = new QHBoxLayout(tile);
    h->setContentsMargins(20, 10, 20, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* t = wrappedLabel(title, "tileTitle");
    // Mouse events pass through the labels to the button, so the whole tile reacts as one, text
    // and arrow included.
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* l = wrappedLabel(line, "sub");
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    texts->addWidget(l);
    h->addLayout(texts, 1);
    auto* arrow = wrappedLabel(symbol, "tileTitle");
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(arrow);
    QPointer<SettingsPos> self(this);
    connect(tile, &QPushButton::clicked, this, [self, objectName] {
        if (!self) return;
        // The name is captured by value, since the handler runs long after this method has
        // returned.
        if (objectName == QLatin1String("advancedTile")) {
            // The navigator is looked up at the tap, when the page is in place; if there is none,
            // the tap does nothing.
            if (auto* nav = viewkit::Navigator::of(self)) nav->push(new PrinterCategoryConfigPage);
        } else if (objectName == QLatin1String("SettingsPosReturnButton")) {
            if (self->onReturnToHome_) self->onReturnToHome_();
        } else {
            (void)self->confirmLogout();
        }
    });
    return tile;
}

// Shows one drop-down each for the warehouse and the cash, card and transfer registers. The rows
// are built from the auth cubit's current values and built again on every auth state, so a
// drop-down never has to be updated in place.
QWidget* SettingsPos::buildOperationalParametersCard() {
    QVBoxLayout* rows = nullptr;
    QFrame* card = sectionCard(QStringLiteral("Parametros de Operacion"), QStringLiteral("operationalCard"), &rows);
    // The rows live in a body of their own, so that a rebuild can empty it without touching the
    // card's title.
    auto* body = new QWidget;
    auto* bodyLayout = new QVBoxLayout(body);
    bodyLayout->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(body);
    auto& auth = AppScope::of(this).get<AuthCubit>();
    AuthCubit* a = &auth;
    // The pointers are captured by value because the listener keeps a copy of this lambda after
    // the method returns.
    auto build = [body, bodyLayout, a] {
        // takeAt gives up ownership of the layout item, so the item is deleted here and its widget
        // discarded separately. A selection that emits an auth state brings us here while the
        // tapped drop-down is still delivering its signal, so its widget must not be deleted on
        // the spot.
        while (QLayoutItem* item = bodyLayout->takeAt(0)) {
            viewkit::discardWidget(item->widget());
            delete item;
        }
        // Describes one drop-down, so that a single loop serves all four. ids points at the
        // cubit's own list and is good only during this build; select is the cubit method that
        // receives the chosen id.
        struct Row {
            QString label, help, name;
            const std::vector<std::string>* ids;
            std::optional<std::string> active;
            bool warehouse;
            void (AuthCubit::*select)(const std::optional<std::string>&);
        };
        const Row rows[] = {
            {"Almacén Activo", "Define el almacén del que se descontará el inventario de cada venta.", "warehouseCombo",
             &a->availableWarehouses(), a->activeWarehouse(), true, &AuthCubit::selectWarehouse},
            {"Caja de Efectivo", "Se utiliza exclusivamente para cobros y movimientos en efectivo.", "cashCombo",
             &a->cashRegisters(), a->activeCash(), false, &AuthCubit::selectCashRegister},
            {"Caja de Tarjeta", "Se utiliza exclusivamente para ventas cobradas con tarjeta.", "debitCombo",
             &a->debitRegisters(), a->activeDebit(), false, &AuthCubit::selectDebitRegister},
            {"Caja de Transferencia", "Se utiliza exclusivamente para pagos mediante transferencia.", "transferCombo",
             &a->transferRegisters(), a->activeTransfer(), false, &AuthCubit::selectTransferRegister},
        };
        for (const Row& r : rows) {
            auto* box = new QWidget;
            auto* v = new QVBoxLayout(box);
            v->setContentsMargins(0, 0, 0, 6);
            v->setSpacing(4);
            v->addWidget(wrappedLabel(r.label, "title"));
            auto* combo = new components::ChoiceComboBox;
            combo->setObjectName(r.name);
            const std::vector<std::string> ids = *r.ids;
            // The name is what the cashier sees and the id travels as item data, so two entries
            // with the same name still select different ids.
            for (const std::string& id : ids)
                combo->addItem(QString::fromStdString(r.warehouse ? a->warehouseName(id) : a->registerName(id)),
                               QString::fromStdString(id));
            // With ids "a" and "b" and "b" active, this ends at 1. Without an active id, or with
            // one that is not in the list, it stays at -1 and the drop-down shows no choice.
            int selected = -1;
            for (std::size_t i = 0; i < ids.size(); ++i)
                if (r.active && ids[i] == *r.active) selected = static_cast<int>(i);
            combo->setCurrentIndex(selected);
            // An empty list leaves nothing to pick: the drop-down is disabled, its placeholder
            // says so, and the help text below switches to the blocked wording.
            if (ids.empty()) {
                combo->setEnabled(false);
                combo->setPlaceholderText(QStringLiteral("Sin asignación"));
            }
            // Copied out of the row because the rows array is gone by the time the user picks an
            // entry.
            auto select = r.select;
            // activated fires for a user's choice and not for setCurrentIndex, so restoring the
            // active entry above does not write it back to the cubit.
            QObject::connect(combo, qOverload<int>(&QComboBox::activated), combo,
                             [a, combo, select](int i) { (a->*select)(combo->itemData(i).toString().toStdString()); });
            v->addWidget(combo);
            QLabel* help =
                ids.empty()
                    ? wrappedLabel("🔒 " + r.help + " Sin asignación: esta operación estará bloqueada.", "blocked")
                    : wrappedLabel("ℹ️ " + r.help, "help");
            v->addWidget(help);
            bodyLayout->addWidget(box);
        }
        // The notice needs no warehouse at all, or all three register lists empty. With one
        // warehouse and only a cash register it stays away, though the card and transfer rows each
        // show their own blocked text.
        if (a->availableWarehouses().empty() ||
            (a->cashRegisters().empty() && a->debitRegisters().empty() && a->transferRegisters().empty())) {
            auto* notice =
                wrappedLabel(QStringLiteral("Sin almacén/caja asignada. Operación restringida."), "restricted");
            notice->setObjectName(QStringLiteral("restrictedNotice"));
            bodyLayout->addWidget(notice);
        }
        (void)body;
    };
    // The first fill happens here, so the card has its rows before any auth state arrives.
    build();
    viewkit::listen(body, auth, [build](const AuthState&) { build(); });
    return card;
}

QWidget* SettingsPos::buildCardPaymentsCard() {
    QVBoxLayout* rows = nullptr;
    QFrame* card = sectionCard(QStringLiteral("Pagos Con Tarjeta"), QStringLiteral("cardPaymentsCard"), &rows);
    auto* enable = switchControl(QStringLiteral("cardPaymentsSwitch"), false);
    // A tap turns the switch on and this handler turns it straight off again. The blocker keeps
    // that reset from emitting toggled a second time and re-entering the handler.
    connect(enable, &QCheckBox::toggled, enable, [enable](bool) {
        QSignalBlocker block(enable);
        enable->setChecked(false);  // changes nothing
    });
    rows->addWidget(settingItem(QStringLiteral("Habilitar Pago Con Tarjetas"),
                                QStringLiteral("Permitir pagos con tarjeta de crédito/débito"), enable));
    // Picking the second entry jumps back to the first. setCurrentIndex does not emit activated,
    // so the handler cannot trigger itself.
    auto fixedCombo = [](const QStringList& items) {
        auto* c = new components::ChoiceComboBox;
        c->addItems(items);
        c->setMinimumWidth(180);
        QObject::connect(c, qOverload<int>(&QComboBox::activated), c, [c](int) { c->setCurrentIndex(0); });
        return c;
    };
    rows->addWidget(settingItem(QStringLiteral("Banco"), QStringLiteral("Seleccionar banco"),
                                fixedCombo({QStringLiteral("Mercado Libre"), QStringLiteral("Otro Banco")})));
    rows->addWidget(settingItem(QStringLiteral("Terminal"), QStringLiteral("Seleccionar terminal"),
                                fixedCombo({QStringLiteral("Modelo Serial"), QStringLiteral("Otro Modelo")})));
    rows->addWidget(makeButton(QStringLiteral("Guardar"), "primary", QStringLiteral("cardPaymentsSave")));
    return card;
}

// Combines two kinds of setting: the three sale flags, rebuilt from the register state whenever it
// changes, and the scanner switch, which sits outside the builder and so survives those rebuilds.
QWidget* SettingsPos::buildRegisterCard() {
    QVBoxLayout* rows = nullptr;
    QFrame* card = sectionCard(QStringLiteral("Configuracion Del POS"), QStringLiteral("registerCard"), &rows);
    auto& scope = AppScope::of(this);
    CajaCubit* cajas = &scope.get<CajaCubit>();
    AuthCubit* auth = &scope.get<AuthCubit>();
    QPointer<SettingsPos> self(this);
    auto* flags = new viewkit::BlocBuilder<CajaState>(*cajas, [cajas, auth](const CajaState& s, QWidget*) -> QWidget* {
        // The id of the register that a tap writes to: the first loaded register or, while none is
        // loaded or the list is empty, the one named by the signed-in user. If neither gives an
        // id, taps change nothing.
        std::optional<std::string> target;
        // These starting values match the fallbacks used below for a missing field. A register
        // that holds only showOutOfStock = false shows true, false and false, in the order of the
        // rows.
        bool llevar = true, outOfStock = true, driveThru = false;
        const auto* loaded = std::get_if<CajaLoaded>(&s);
        if (loaded && !loaded->cajas.empty()) {
            const Caja& c = loaded->cajas.front();
            target = c.id;
            llevar = c.llevarPorDefault.value_or(true);
            outOfStock = c.showOutOfStock.value_or(true);
            driveThru = c.isDriveThru.value_or(false);
        } else if (const auto& user = auth->currentUser()) {
            target = user->cajaId;
        }
        auto* box = new QWidget;
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 0, 0, 0);
        v->setSpacing(10);
        struct Flag {
            const char* key;
            QString title, subtitle;
            bool value;
        };
        // The key is both the document field and the start of the switch's object name:
        // isDriveThru gives isDriveThruSwitch. Renaming one changes the other.
        const Flag items[] = {
            {"llevarPorDefault", "Llevar por Default", "Las ventas serán para llevar por defecto", llevar},
            {"showOutOfStock", "Mostrar Productos Sin Stock", "Mostrar productos agotados en el catálogo del POS",
             outOfStock},
            {"isDriveThru", "Es DriveThru", "Seleccionar si la caja es de ventanilla", driveThru},
        };
        bool first = true;
        for (const Flag& f : items) {
            if (!first) v->addWidget(divider());
            first = false;
            auto* sw = switchControl(QString::fromLatin1(f.key) + "Switch", f.value);
            // Key and value are copied for the handler, as the items array ends with this build.
            const std::string key = f.key;
            const bool shown = f.value;
            QObject::connect(sw, &QCheckBox::toggled, sw, [sw, cajas, target, key, shown](bool on) {
                // The switch follows the register document, not the tap: it moves when the reloaded register
                // arrives.
                {
                    // Putting the switch back would emit toggled again and write the old value
                    // over the new one, so its signals are blocked for this step.
                    QSignalBlocker block(sw);
                    sw->setChecked(shown);
                }
                if (!target || target->empty()) return;
                // The map carries just the tapped flag with the value the user asked for, not the
                // value the switch has been put back to.
                cloud::Map data;
                data.set(key, on);
                (void)cajas->updateCaja(*target, data);
            });
            v->addWidget(settingItem(f.title, f.subtitle, sw));
        }
        return box;
    });
    rows->addWidget(flags);
    rows->addWidget(divider());
    // The state is set before the connection below. Setting it from code later, with signals on,
    // would count as a tap and start a save.
    scannerSwitch_ = switchControl(QStringLiteral("scannerSwitch"), scanner_);
    // The new value is stored first because saveSettings takes no arguments and works from the
    // page's fields. The returned task is dropped on purpose: a QCoro task starts at once and runs
    // on without being awaited.
    connect(scannerSwitch_, &QCheckBox::toggled, this, [self](bool on) {
        if (!self) return;
        self->scanner_ = on;
        (void)self->saveSettings();
    });
    rows->addWidget(settingItem(QStringLiteral("Escáner de Códigos de Barras"),
                                QStringLiteral("Activar escáner para buscar productos por código"), scannerSwitch_));
    return card;
}

QWidget* SettingsPos::buildPrinterCard() {
    QVBoxLayout* rows = nullptr;
    QFrame* card =
        sectionCard(QStringLiteral("🖨️ Configuración de Impresoras"), QStringLiteral("printerCard"), &rows);
    // The body and its layout have to exist before refreshPrinterCard, which empties and refills
    // them.
    printerBody_ = new QWidget;
    new QVBoxLayout(printerBody_);
    printerBody_->layout()->setContentsMargins(0, 0, 0, 0);
    rows->addWidget(printerBody_);
    refreshPrinterCard();
    return card;
}

// Rebuilds the card from detecting_, loaded_, entries_, sales_ and kitchen_, so it has to be
// called after any of them changes. During detection or before loading it shows the sales row
// alone; otherwise both printers get a drop-down and a test button.
void SettingsPos::refreshPrinterCard() {
    // The rows come and go on a shown page: they take their looks before the layout measures them.
    struct PolishRows {
        // The work sits in a destructor so that it runs on every way out, the early return
        // included, once all rows are in place.
        QWidget* body;
        ~PolishRows() {
            for (QWidget* w : body->findChildren<QWidget*>()) w->ensurePolished();
        }
    } polish{printerBody_};
    auto* layout = static_cast<QVBoxLayout*>(printerBody_->layout());
    // The spacing added between the two printers is an item without a widget, so widget() is null
    // for it here.
    while (QLayoutItem* item = layout->takeAt(0)) {
        viewkit::discardWidget(item->widget());
        delete item;
    }
    QPointer<SettingsPos> self(this);
    QWidget* trailing = nullptr;
    // While detection runs, an indicator takes the place of the refresh button, so a second run
    // cannot be started from this card.
    if (detecting_) {
        trailing = wrappedLabel(QStringLiteral("…"), "title");
        trailing->setObjectName(QStringLiteral("detectingIndicator"));
    } else {
        auto* refresh = makeButton(QStringLiteral("⟳"), "tool", QStringLiteral("refreshPrintersButton"));
        connect(refresh, &QPushButton::clicked, this, [self] {
            if (self) self->detectPrinters();
        });
        trailing = refresh;
    }
    auto* salesRow = settingItem(QStringLiteral("Impresora para Tickets de Venta"), sales_, trailing);
    salesRow->setObjectName(QStringLiteral("salesPrinterRow"));
    layout->addWidget(salesRow);
    // Until the stored choices are loaded and the printer list is complete there is nothing sound
    // to choose from or to test.
    if (!loaded_ || detecting_) return;

    auto combo = [this, self](const QString& name, const QString& chosen, bool sales) {
        auto* c = new components::ChoiceComboBox;
        c->setObjectName(name);
        c->addItems(entries_);
        // A chosen printer missing from the entries gives index -1: the drop-down stays empty
        // while the row above it still shows the name.
        c->setCurrentIndex(static_cast<int>(entries_.indexOf(chosen)));
        connect(c, qOverload<int>(&QComboBox::activated), this, [self, c, sales](int i) {
            if (!self) return;
            (sales ? self->sales_ : self->kitchen_) = c->itemText(i);
            // The refresh discards the very drop-down whose signal is being handled, so it is
            // queued and runs once control is back in the event loop. The choice itself is already
            // stored by then.
            QMetaObject::invokeMethod(
                self,
                [self] {
                    if (!self) return;
                    self->refreshPrinterCard();
                    // The system card repeats both printer names, so it has to follow each choice.
                    self->refreshSystemCard();
                },
                Qt::QueuedConnection);
        });
        return c;
    };
    layout->addWidget(combo(QStringLiteral("salesPrinterCombo"), sales_, true));
    auto* testSales = makeButton(QStringLiteral("Probar Tickets de Venta"), "", QStringLiteral("testSalesButton"));
    // The printer is read at the tap, so the test goes to the current choice, saved or not.
    connect(testSales, &QPushButton::clicked, this, [self] {
        if (self) (void)self->testPrinter(self->sales_, QStringLiteral("tickets de venta"));
    });
    layout->addWidget(testSales);
    layout->addSpacing(8);
    auto* kitchenRow = settingItem(QStringLiteral("Impresora para Órdenes de Cocina"), kitchen_);
    kitchenRow->setObjectName(QStringLiteral("kitchenPrinterRow"));
    layout->addWidget(kitchenRow);
    layout->addWidget(combo(QStringLiteral("kitchenPrinterCombo"), kitchen_, false));
    auto* testKitchen = makeButton(QStringLiteral("Probar Órdenes de Cocina"), "", QStringLiteral("testKitchenButton"));
    connect(testKitchen, &QPushButton::clicked, this, [self] {
        if (self) (void)self->testPrinter(self->kitchen_, QStringLiteral("órdenes de cocina"));
    });
    layout->addWidget(testKitchen);
}

// Each switch is tied to a bool of the page through a pointer. A toggle changes that field in
// memory and starts no save.
QWidget* SettingsPos::buildPrintOptionsCard() {
    QVBoxLayout* rows = nullptr;
    QFrame* card =
        sectionCard(QStringLiteral("📄 Configuración de Impresión"), QStringLiteral("printOptionsCard"), &rows);
    struct Option {
        QString title, subtitle, name;
        bool* flag;
    };
    const Option options[] = {
        {"Impresión Automática", "Imprimir automáticamente al completar venta", "autoPrintSwitch", &autoPrint_},
        {"Ticket de Cliente", "Imprimir ticket de venta para el cliente", "customerTicketSwitch", &customerTicket_},
        {"Ticket de Cocina", "Imprimir ticket de cocina para preparación", "kitchenTicketSwitch", &kitchenTicket_},
    };
    bool first = true;
    for (const Option& o : options) {
        if (!first) rows->addWidget(divider());
        first = false;
        auto* sw = switchControl(o.name, *o.flag);
        // The pointer is copied because the options array ends with this method, while the field
        // it points to lives as long as the page, which is also the connection's context.
        bool* flag = o.flag;
        connect(sw, &QCheckBox::toggled, this, [flag](bool on) { *flag = on; });
        rows->addWidget(settingItem(o.title, o.subtitle, sw));
    }
    return card;
}

QWidget* SettingsPos::buildSystemCard() {
    QVBoxLayout* rows = nullptr;
    QFrame* card = sectionCard(QStringLiteral("ℹ️ Información del Sistema"), QStringLiteral("systemCard"), &rows);
    // As with the printer card, the body and its layout come before the first refresh.
    systemBody_ = new QWidget;
    new QVBoxLayout(systemBody_);
    systemBody_->layout()->setContentsMargins(0, 0, 0, 0);
    systemBody_->layout()->setSpacing(10);
    rows->addWidget(systemBody_);
    refreshSystemCard();
    return card;
}

// Rebuilds the rows from version_, sales_ and kitchen_, so a change to one of them shows only
// after another call.
void SettingsPos::refreshSystemCard() {
    auto* layout = static_cast<QVBoxLayout*>(systemBody_->layout());
    while (QLayoutItem* item = layout->takeAt(0)) {
        viewkit::discardWidget(item->widget());
        delete item;
    }
    const std::pair<QString, QString> items[] = {
        {QStringLiteral("Versión de la Aplicación"), version_},
        {QStringLiteral("Plataforma"), QStringLiteral("Windows")},
        {QStringLiteral("Impresión USB"), QStringLiteral("Soportada")},
        {QStringLiteral("Impresora de Ventas"), sales_},
        {QStringLiteral("Impresora de Cocina"), kitchen_},
    };
    // Matched to the items by index: entry 3 names the sales printer's row salesInfoRow. A new row
    // needs an entry at the same place in both arrays, or the loop reads past the end of the
    // names.
    const char* names[] = {"versionRow", "platformRow", "usbRow", "salesInfoRow", "kitchenInfoRow"};
    for (std::size_t i = 0; i < std::size(items); ++i) {
        // The divider goes before each row but the first, so five rows get four dividers.
        if (i) layout->addWidget(divider());
        auto* row = settingItem(items[i].first, items[i].second);
        row->setObjectName(QString::fromLatin1(names[i]));
        layout->addWidget(row);
    }
}

// Sets only the text; the system card shows it at its next refresh. Version 2.1.0 with build 45
// reads "2.1.0 (build 45)", and an empty build leaves "2.1.0".
void SettingsPos::loadAppVersion() {
    try {
        const corvane::AppVersion v = corvane::appVersion();
        version_ = QString::fromStdString(v.build.empty() ? v.version : v.version + " (build " + v.build + ")");
    } catch (const std::exception&) {
        // A failed lookup is shown as unknown and does not keep the page from opening.
        version_ = QStringLiteral("Desconocida");
    }
}
