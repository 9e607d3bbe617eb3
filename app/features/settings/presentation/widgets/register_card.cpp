/*
 * Shows three flags of one register and writes a toggled flag back through CajaCubit, with a
 * scanner switch below them that only calls the page's callback. The flag rows are built by
 * registerFlags from a CajaState, and each switch remembers the register and the value it was
 * built with. A tap therefore changes the document first, and the look changes when a later state
 * builds new rows.
 */
#include "features/settings/presentation/widgets/register_card.h"

#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "viewkit/bindings.h"

#include <QCheckBox>
#include <QVBoxLayout>

using settingsview::divider;
using settingsview::settingItem;
using settingsview::switchControl;

namespace {

// The three flags of the register the card writes to, as shown now.
QWidget* registerFlags(CajaCubit* cajas, AuthCubit* auth, const CajaState& s) {
    std::optional<std::string> target;
    bool llevar = true, outOfStock = true, driveThru = false;
    const auto* loaded = std::get_if<CajaLoaded>(&s);
    // The first loaded register gives both the target and the values, with a default for each flag
    // it lacks. With no register loaded, or an empty list, the defaults (on, on, off) are shown
    // and writes go to the signed-in user's cajaId; with no user either, there is no target.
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
        const std::string key = f.key;
        const bool shown = f.value;
        // Example: a switch built with shown = true is tapped, so `on` is false; it is put back to
        // true and false is written. A second tap before the rows are rebuilt sends false again,
        // not true.
        QObject::connect(sw, &QCheckBox::toggled, sw, [sw, cajas, target, key, shown](bool on) {
            // The switch follows the register document, not the tap: it moves when the reloaded register
            // arrives.
            {
                // Without the blocker, putting the switch back would fire toggled again and write
                // the old value too.
                QSignalBlocker block(sw);
                sw->setChecked(shown);
            }
            // With no register to write to, the tap ends here, the switch already back in its
            // place.
            if (!target || target->empty()) return;
            cloud::Map data;
            data.set(key, on);
            (void)cajas->updateCaja(*target, data);
        });
        v->addWidget(settingItem(f.title, f.subtitle, sw));
    }
    return box;
}

}  // namespace

RegisterCard::RegisterCard(CajaCubit& registers, AuthCubit& auth, bool scanner, std::function<void(bool)> onScanner,
                           QWidget* parent)
    : SectionCard(QStringLiteral("Configuracion Del POS"), QStringLiteral("registerCard"), parent) {
    // The builder and the switch handlers keep these bare pointers, so both cubits must outlive
    // the card.
    CajaCubit* cajas = &registers;
    AuthCubit* session = &auth;
    rows()->addWidget(new viewkit::BlocBuilder<CajaState>(
        registers,
        [cajas, session](const CajaState& s, QWidget*) -> QWidget* { return registerFlags(cajas, session, s); }));
    rows()->addWidget(divider());
    scanner_ = switchControl(QStringLiteral("scannerSwitch"), scanner);
    connect(scanner_, &QCheckBox::toggled, this, [onScanner = std::move(onScanner)](bool on) {
        if (onScanner) onScanner(on);
    });
    rows()->addWidget(settingItem(QStringLiteral("Escáner de Códigos de Barras"),
                                  QStringLiteral("Activar escáner para buscar productos por código"), scanner_));
}

void RegisterCard::setScanner(bool on) {
    // Blocked signals keep onScanner from being called, so showing a flag does not count as the
    // cashier changing it.
    QSignalBlocker block(scanner_);
    scanner_->setChecked(on);
}
