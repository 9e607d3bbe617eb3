#pragma once
// A wide tile of the settings page: a title over a line of explanation, and a symbol at its end
// ("Configuración Avanzada", "Volver al Inicio", "Cerrar Sesión"); a tap is its clicked().

#include <QPushButton>

class SettingsTile : public QPushButton {
public:
    SettingsTile(const QString& title, const QString& line, const QString& objectName, const QString& symbol,
                 QWidget* parent = nullptr);
};
