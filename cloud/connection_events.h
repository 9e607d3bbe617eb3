#pragma once
// What the application hears of the link to a served cloud: `restored` when the link came back after it
// was lost (a server restarted, the network returned), so that screens load again what they loaded once
// — listeners register again by themselves. Signals arrive on the UI thread. The embedded cloud never
// loses its link and never emits.
//
//   QObject::connect(&cloud::ConnectionEvents::instance(), &cloud::ConnectionEvents::restored, page,
//                    [page] { page->reload(); });

#include <QObject>

namespace cloud {

class ConnectionEvents : public QObject {
    Q_OBJECT
public:
    // Made on first use; use it first on the UI thread (the served cloud's start-up does).
    static ConnectionEvents& instance();
    // Emits `restored` on the instance's thread; callable from any thread.
    static void announceRestored();

signals:
    void restored();
};

}  // namespace cloud
