#pragma once
// What every sign-out does before the session ends: the sale cart and the kiosk cart are emptied.

class QObject;
namespace viewkit {
class Scope;
}

// Empties the sale cart and the kiosk cart (making the kiosk cart first when nothing has used it yet, so
// that each sign-out publishes a fresh empty one).
void emptyCartsForSignOut(viewkit::Scope& scope);
