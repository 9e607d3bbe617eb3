/*
 * Follows a register's sessions and reports through changed() whether one is open, once for each
 * snapshot received, even when the answer is the same.
 */
#include "features/pos/presentation/widgets/register_open_watch.h"

#include "platform/log.h"

#include <QString>
#include <QTimer>

bool RegisterOpenWatch::anyOpen(const cloud::QuerySnapshot& sessions) {
    for (const auto& doc : sessions.docs()) {
        const cloud::Value& status = doc.data().get("status");
        // A status that is not text is skipped; no sessions at all means closed.
        if (!status.isString()) continue;
        const QString s = QString::fromStdString(status.asString()).toLower();
        if (s == "open" || s == "opened") return true;
    }
    return false;
}

RegisterOpenWatch::RegisterOpenWatch(std::string registerId, CajasRepo& registers, QObject* parent)
    : QObject(parent), registerId_(std::move(registerId)) {
    if (registerId_.empty()) {
        // Put off to the event loop so that the creator can connect to changed() first.
        QTimer::singleShot(0, this, [this] {
            open_ = false;
            emit changed(false);
        });
        return;
    }
    registration_ = registers.watchSessions(
        registerId_,
        [this](const cloud::QuerySnapshot& s) {
            open_ = anyOpen(s);
            emit changed(*open_);
        },
        [this](const cloud::Exception& e) {
            // An error is only logged: open_ keeps its last value and nothing is emitted.
            corvane::log::console("No se pudo seguir la sesión de la caja " + registerId_ + ": " + e.what());
        });
}
