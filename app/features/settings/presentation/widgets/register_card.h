#pragma once
// "Configuracion Del POS": the register's three sale flags and the barcode scanner switch. The flags follow
// the register loaded in CajaCubit (its first register; without one, the user's register with the default
// positions): a toggle writes that one flag of the register's document and the switch moves only when the
// reloaded register arrives. The scanner switch hands its new position to the page, which saves it.

#include "features/settings/presentation/widgets/settings_rows.h"

#include <functional>

class AuthCubit;
class CajaCubit;

class RegisterCard : public settingsview::SectionCard {
public:
    RegisterCard(CajaCubit& registers, AuthCubit& auth, bool scanner, std::function<void(bool)> onScanner,
                 QWidget* parent = nullptr);
    // Shows the scanner flag without a save.
    void setScanner(bool on);

private:
    QCheckBox* scanner_;
};
