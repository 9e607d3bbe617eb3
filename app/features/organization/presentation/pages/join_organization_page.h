#pragma once
// Joining an existing organisation by its id. The id is not looked up: it becomes the user's
// organisation id, and the profile rules decide what follows. "Cancelar" signs the user out.

#include "features/auth/domain/entities/app_user.h"

#include <QWidget>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class QLineEdit;
class QPushButton;
class QLabel;
class QWidget;

class JoinOrganizationPage : public QWidget {
public:
    explicit JoinOrganizationPage(AppUser user, QWidget* parent = nullptr);

    QCoro::Task<void> joinOrganization();
    void logout();
    bool isJoining() const { return joining_; }
    QLineEdit* orgIdField() const { return orgId_; }

    // An id the cloud accepts as one path segment: 1 to 128 of [A-Za-z0-9_.-], not "." or "..".
    static bool isValidOrganizationId(const QString& id);

private:
    void setJoining(bool joining);

    AppUser user_;
    QLineEdit* orgId_ = nullptr;
    QPushButton* cancel_ = nullptr;
    QPushButton* join_ = nullptr;
    QWidget* joinSpinner_ = nullptr;
    bool joining_ = false;
};
