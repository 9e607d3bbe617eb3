#pragma once
// An indeterminate circular waiting indicator (a turning arc), animated only while visible. The default is
// 40 px in the palette's highlight colour; a page may ask for another size and colour.

#include <QColor>
#include <QTimer>
#include <QWidget>

#include <optional>

namespace viewkit {

class CircularProgressIndicator : public QWidget {
public:
    explicit CircularProgressIndicator(QWidget* parent = nullptr);
    CircularProgressIndicator(int size, QColor colour, QWidget* parent = nullptr);
    QSize sizeHint() const override { return {size_, size_}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void showEvent(QShowEvent*) override { timer_.start(); }
    void hideEvent(QHideEvent*) override { timer_.stop(); }

private:
    int size_ = 40;
    std::optional<QColor> colour_;
    QTimer timer_;
    int angle_ = 0;
};

}  // namespace viewkit
