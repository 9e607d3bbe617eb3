#pragma once
// "Parametros de Operacion": the warehouse and the cash, card and transfer registers the signed-in cashier
// works with, each chosen from its list by name (in memory until sign-out); an empty list is locked and
// said so, and without a warehouse or any register the card says that work is restricted. Drawn anew on
// every state of the session.

#include "features/settings/presentation/widgets/settings_rows.h"

class AuthCubit;

class OperationalParametersCard : public settingsview::SectionCard {
public:
    explicit OperationalParametersCard(AuthCubit& auth, QWidget* parent = nullptr);

private:
    void rebuild();

    AuthCubit& auth_;
    QVBoxLayout* body_;
};
