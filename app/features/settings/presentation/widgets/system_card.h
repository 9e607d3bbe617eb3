#pragma once
// "ℹ️ Información del Sistema": read-only rows: the program's version, the platform, USB printing, and the
// printers chosen for sales tickets and kitchen orders (saved or not).

#include "features/settings/presentation/widgets/settings_rows.h"

class SystemCard : public settingsview::SectionCard {
public:
    explicit SystemCard(QWidget* parent = nullptr);
    void setValues(const QString& version, const QString& salesPrinter, const QString& kitchenPrinter);

private:
    QVBoxLayout* body_;
};
