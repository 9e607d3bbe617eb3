#pragma once
// "🖨️ Configuración de Impresoras": the printer chosen for sales tickets (with the refresh of the detection,
// or its indicator while it runs) and, once the stored choices are applied, the drop-downs of the detected
// printers for sales tickets and kitchen orders with a test page for each. A chosen printer that is not the
// stored one (a fresh install, a choice not saved yet) is marked as not saved: the tickets follow it only
// once 💾 stores it. The card shows what the page holds (setChoice) and hands the cashier's taps to the
// page's actions.

#include "features/settings/presentation/widgets/settings_rows.h"

#include <QStringList>

#include <functional>

struct PrinterChoice {
    QStringList entries;  // the drop-downs' entries
    QString sales, kitchen;
    bool detecting = false;
    bool loaded = false;                                // the stored choices are applied
    bool salesUnsaved = false, kitchenUnsaved = false;  // the chosen printer is not the stored one
};

class PrinterCard : public settingsview::SectionCard {
public:
    struct Actions {
        std::function<void()> refresh;
        std::function<void(bool sales, const QString& printer)> choose;
        std::function<void(bool sales)> test;
    };
    explicit PrinterCard(Actions actions, QWidget* parent = nullptr);
    void setChoice(const PrinterChoice& choice);

private:
    Actions actions_;
    QVBoxLayout* body_;
};
