#pragma once
// One button of the sales screen's action bar: an icon over a short label on a coloured ground.
// Active: green ground (activeColor), white content; inactive: gold ground, black content. A locked button
// ignores presses, keeps its ground, shows a small lock beside its icon and is drawn at half opacity. A busy
// button (its work is running) ignores presses and shows a turning ring in place of its icon.
//
//   auto* b = new ActionButton({.icon = IconKind::Delivery, .label = "Para Llevar", .onPressed = toggle});
//   b->setActive(takeaway);

#include "components/painted_icon.h"

#include <QAbstractButton>
#include <QColor>
#include <QStringList>

class QFontMetrics;

#include <functional>
#include <optional>

struct ActionButtonOptions {
    IconKind icon = IconKind::Add;
    QString label;
    std::function<void()> onPressed;  // none: disabled, drawn normally
    bool isActive = false;
    bool isLocked = false;
    std::optional<QColor> inactiveColor;      // gold
    std::optional<QColor> activeColor;        // green
    std::optional<QColor> inactiveTextColor;  // black
    std::optional<QColor> activeTextColor;    // white
    bool expand = true;                       // an equal share of the bar's width
};

class ActionButton : public QAbstractButton {
public:
    explicit ActionButton(ActionButtonOptions options, QWidget* parent = nullptr);

    void setActive(bool on);
    void setLocked(bool on);
    void setBusy(bool on);
    bool isBusy() const { return busy_ != nullptr; }
    void setIcon(IconKind icon);
    void setAction(std::function<void()> onPressed);
    bool isActive() const { return o_.isActive; }
    bool isLocked() const { return o_.isLocked; }
    IconKind iconKind() const { return o_.icon; }
    QColor background() const;
    QColor foreground() const;

    QSize sizeHint() const override { return {96, 64}; }

    // The label as drawn within `width`: one line, or up to three broken between words when one is too narrow.
    static QStringList labelLines(const QFontMetrics& metrics, const QString& label, int width);
    // The lines this button draws now.
    QStringList shownLines() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void refresh();
    QFont labelFont() const;
    ActionButtonOptions o_;
    QWidget* busy_ = nullptr;  // the ring, while busy
};
