#pragma once
// Creating the user's organisation: name, description and a contact e-mail (asked for, never stored).
// The new organisation's id is the current time in milliseconds; the user's organisation id follows.

#include <QPointer>
#include <QWidget>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class MyTextField;
class QStackedLayout;

class CreateOrganizationPage : public QWidget {
public:
    explicit CreateOrganizationPage(QWidget* parent = nullptr);

    QCoro::Task<void> createOrganization();
    bool isCreating() const { return creating_; }

private:
    void setCreating(bool creating);

    MyTextField* name_ = nullptr;
    MyTextField* description_ = nullptr;
    MyTextField* contactEmail_ = nullptr;
    QStackedLayout* stack_ = nullptr;
    bool creating_ = false;
};
