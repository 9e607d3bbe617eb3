#pragma once
// The profile function's reply as the server gave it, for support: read-only, selectable, closed by
// "Cerrar". Shown with viewkit::showDialog.

#include "cloud/value.h"

#include <QDialog>

#include <optional>

class RawProfileDialog : public QDialog {
public:
    RawProfileDialog(const std::optional<cloud::Map>& reply, QWidget* parent);

    // The reply as shown: JSON indented by two spaces per level, keys in the reply's order; without a reply,
    // "Sin payload disponible".
    static QString text(const std::optional<cloud::Map>& reply);
};
