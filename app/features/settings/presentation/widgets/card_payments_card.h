#pragma once
// "Pagos Con Tarjeta": card payment controls that change nothing: a switch that stays off, the bank and
// the terminal drop-downs that keep their first entry, and "Guardar".

#include "features/settings/presentation/widgets/settings_rows.h"

class CardPaymentsCard : public settingsview::SectionCard {
public:
    explicit CardPaymentsCard(QWidget* parent = nullptr);
};
