#pragma once
// A one-line label that cuts its text with an ellipsis when it does not fit (names, e-mails, chips).
// Its width follows the layout; the whole text stays readable in the tooltip.

#include <QLabel>

class ElidedLabel : public QLabel {
public:
    explicit ElidedLabel(const QString& text = {}, QWidget* parent = nullptr);
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
};
