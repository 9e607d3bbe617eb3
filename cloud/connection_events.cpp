/*
 * Announces a restored connection through one shared object, queuing the signal so that listeners
 * run later from the event loop.
 */
#include "cloud/connection_events.h"

#include <QMetaObject>

namespace cloud {

ConnectionEvents& ConnectionEvents::instance() {
    static ConnectionEvents events;
    return events;
}

void ConnectionEvents::announceRestored() {
    ConnectionEvents* events = &instance();
    QMetaObject::invokeMethod(
        events, [events] { emit events->restored(); }, Qt::QueuedConnection);
}

}  // namespace cloud
