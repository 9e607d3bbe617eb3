#pragma once
// An indeterminate circular waiting indicator (a turning arc), animated only while visible.

#include <QTimer>
#include <QWidget>

namespace viewkit {

class CircularProgressIndicator : public QWidget {
public:
    explicit CircularProgressIndicator(QWidget* parent = nullptr);
    QSize sizeHint() const override { return {40, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }

private:
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace viewkit
