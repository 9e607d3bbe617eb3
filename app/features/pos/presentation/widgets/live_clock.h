#pragma once
// "Hora actual: HH:MM:SS", ticking once a second only while shown. Only this label repaints on a tick.

#include <QDateTime>
#include <QLabel>
#include <QTimer>

class LiveClock : public QLabel {
public:
    explicit LiveClock(QWidget* parent = nullptr);

    static QString textFor(const QDateTime& t);
    bool ticking() const { return timer_.isActive(); }
    int ticks() const { return ticks_; }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    void tick();
    QDateTime now_;
    QTimer timer_;
    int ticks_ = 0;
};
