#pragma once
// A circular progress indicator that turns while it is shown.

#include <QColor>
#include <QTimer>
#include <QWidget>

class ProgressSpinner : public QWidget {
public:
    ProgressSpinner(int size, QColor colour, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    QColor colour_;
    QTimer timer_;
    int angle_ = 0;
};
