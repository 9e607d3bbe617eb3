#pragma once
// The sign-in page: e-mail and password, the gold "Iniciar Sesión" button, the link to the sign-up page
// and the Google button. It hands its requests to AuthCubit and never navigates by itself.

#include "responsive/breakpoints.h"

#include <QWidget>

#include <functional>

class AuthFrame;
class GoogleSignInButton;
class MyButton;
class MyTextField;
class QPushButton;

class LoginPage : public QWidget {
    Q_OBJECT
public:
    explicit LoginPage(std::function<void()> togglePages, QWidget* parent = nullptr);

    // Checks the two fields, then AuthCubit::login with both values exactly as typed.
    void login();
    void googleLogin();

    WidthLayout currentLayout() const;
    MyTextField* emailField() const { return email_; }
    MyTextField* passwordField() const { return password_; }

private:
    QWidget* buildCard();

    std::function<void()> togglePages_;
    MyTextField* email_ = nullptr;
    MyTextField* password_ = nullptr;
    MyButton* loginButton_ = nullptr;
    QPushButton* registerLink_ = nullptr;
    GoogleSignInButton* google_ = nullptr;
    AuthFrame* frame_ = nullptr;
};
