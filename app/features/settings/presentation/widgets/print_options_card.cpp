/*
 * Makes a switch row for each entry of a small table and keeps the switches in table order, so
 * that setAllOn can turn them back on; a new switch already starts on.
 */
#include "features/settings/presentation/widgets/print_options_card.h"

#include <QCheckBox>
#include <QVBoxLayout>

PrintOptionsCard::PrintOptionsCard(QWidget* parent)
    : SectionCard(QStringLiteral("📄 Configuración de Impresión"), QStringLiteral("printOptionsCard"), parent) {
    struct Option {
        QString title, subtitle, name;
    };
    const Option options[] = {
        {"Impresión Automática", "Imprimir automáticamente al completar venta", "autoPrintSwitch"},
        {"Ticket de Cliente", "Imprimir ticket de venta para el cliente", "customerTicketSwitch"},
        {"Ticket de Cocina", "Imprimir ticket de cocina para preparación", "kitchenTicketSwitch"},
    };
    // switches_ has room for exactly three, so the table and that array must grow together: a
    // fourth option would write past its end.
    for (std::size_t i = 0; i < std::size(options); ++i) {
        if (i) rows()->addWidget(settingsview::divider());
        switches_[i] = settingsview::switchControl(options[i].name, true);
        rows()->addWidget(settingsview::settingItem(options[i].title, options[i].subtitle, switches_[i]));
    }
}

void PrintOptionsCard::setAllOn() {
    for (QCheckBox* s : switches_) s->setChecked(true);
}
