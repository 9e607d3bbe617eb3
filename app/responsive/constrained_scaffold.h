#pragma once
// A page whose body is centred and at most 430 px wide, with an optional top bar across the whole width.

#include <QWidget>

class ConstrainedScaffold : public QWidget {
    Q_OBJECT
public:
    static constexpr int kMaxBodyWidth = 430;

    explicit ConstrainedScaffold(QWidget* body, QWidget* topBar = nullptr, QWidget* parent = nullptr);
    QWidget* body() const { return body_; }
    QWidget* topBar() const { return topBar_; }

private:
    QWidget* body_;
    QWidget* topBar_;
};
