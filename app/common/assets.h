#pragma once
// Files of the application's assets folder ("assets/login_kiosk.json", ...). They travel beside the
// application module in the project folder "data"; the path returned exists, or is empty.

#include <QString>

namespace appassets {

// The absolute path of an asset named relative to the project folder ("assets/google_logo.png").
QString path(const QString& name);

}  // namespace appassets
