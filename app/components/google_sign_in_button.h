#pragma once
// A thin divider line, then a raised button with the Google logo and "Sign In with Google". A click, a
// tap, or Space/Enter while it has focus runs the action.

#include <QPushButton>
#include <QWidget>

#include <functional>

class GoogleSignInButton : public QWidget {
    Q_OBJECT
public:
    explicit GoogleSignInButton(std::function<void()> onPressed, QWidget* parent = nullptr);
    QPushButton* button() const { return button_; }

private:
    QPushButton* button_;
};
