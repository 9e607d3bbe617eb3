#pragma once
// Whether a register has an open session, kept live: some "register-sessions" document of the register
// whose "status", lower-cased, is "open" or "opened". Unknown until the first answer. Ends with the object.

#include "cloud/firestore.h"
#include "features/cajas/domain/repos/cajas_repo.h"

#include <QObject>

#include <optional>
#include <string>

class RegisterOpenWatch : public QObject {
    Q_OBJECT
public:
    RegisterOpenWatch(std::string registerId, CajasRepo& registers, QObject* parent = nullptr);

    const std::string& registerId() const { return registerId_; }
    std::optional<bool> isOpen() const { return open_; }
    static bool anyOpen(const cloud::QuerySnapshot& sessions);

signals:
    void changed(bool open);

private:
    std::string registerId_;
    std::optional<bool> open_;
    cloud::ListenerRegistration registration_;
};
