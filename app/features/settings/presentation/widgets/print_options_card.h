#pragma once
// "📄 Configuración de Impresión": the switches "Impresión Automática", "Ticket de Cliente" and "Ticket de
// Cocina". Each moves only its own flag, which nothing else reads and nothing stores; every opening shows
// all three on.

#include "features/settings/presentation/widgets/settings_rows.h"

#include <array>

class PrintOptionsCard : public settingsview::SectionCard {
public:
    explicit PrintOptionsCard(QWidget* parent = nullptr);
    // All three on, as the stored choices are applied.
    void setAllOn();

private:
    std::array<QCheckBox*, 3> switches_{};
};
