#pragma once
// The sign-up page: given names, last names, e-mail, password and its confirmation, the gold
// "Registrarse" button and the link back to the sign-in page.

#include "responsive/breakpoints.h"

#include <QWidget>

#include <functional>

class AuthFrame;
class MyButton;
class MyTextField;
class QPushButton;

class RegisterPage : public QWidget {
    Q_OBJECT
public:
    explicit RegisterPage(std::function<void()> togglePages, QWidget* parent = nullptr);

    // Checks the five fields, then AuthCubit::registerUser with the four values exactly as typed.
    void registerUser();

    WidthLayout currentLayout() const;

private:
    QWidget* buildCard();

    std::function<void()> togglePages_;
    MyTextField* name_ = nullptr;
    MyTextField* lastName_ = nullptr;
    MyTextField* email_ = nullptr;
    MyTextField* password_ = nullptr;
    MyTextField* confirm_ = nullptr;
    AuthFrame* frame_ = nullptr;
};
