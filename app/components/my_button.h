#pragma once
// A full-width button (25 px margin on each side) with its label centred in bold on a gold gradient.
// A click runs the action; it has no disabled state and does not react to keys (it does take focus).

#include <QAbstractButton>

#include <functional>

class MyButton : public QAbstractButton {
    Q_OBJECT
public:
    MyButton(std::function<void()> onTap, const QString& label, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    bool hitButton(const QPoint& pos) const override;
    void keyPressEvent(QKeyEvent* e) override;
    void keyReleaseEvent(QKeyEvent* e) override;
    void enterEvent(QEnterEvent* e) override;
    void leaveEvent(QEvent* e) override;

private:
    QRect buttonRect() const;
    std::function<void()> onTap_;
    bool hovered_ = false;
};
