#pragma once
// The screen of a cashier who is not signed in: the sign-in page or the sign-up page, switched by
// togglePages. Each switch makes the other page anew, with empty fields.

#include <QPointer>
#include <QWidget>

class AuthPage : public QWidget {
    Q_OBJECT
public:
    explicit AuthPage(QWidget* parent = nullptr);

    void togglePages();
    bool showLoginPage() const { return showLoginPage_; }
    QWidget* currentPage() const { return current_; }

private:
    void build();

    bool showLoginPage_ = true;
    QPointer<QWidget> current_;
};
