#pragma once
// A selectable chip for option groups, options and nested options: selected, it takes the accent colour
// with a check mark; with an add action it also shows "x" and the quantity (above 1) and a "+" button.
//
//   auto* chip = new SupplySelectCard({.label = "Queso ($10.00)", .isSelected = true, .onTap = ..., .color = green,
//                                      .quantity = 2, .onAdd = ..., .addTooltip = "Agregar Queso"});

#include "common/form_palette.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QToolButton;

class SupplySelectCard : public QWidget {
public:
    struct Options {
        QString label;
        bool isSelected = false;
        std::function<void()> onTap;
        QColor color = formpalette::kGreen600;
        std::optional<long long> quantity;
        std::function<void()> onAdd;
        std::optional<QString> addTooltip;
    };
    explicit SupplySelectCard(Options options, QWidget* parent = nullptr);

    const Options& options() const { return o_; }
    QToolButton* addButton() const { return add_; }
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    Options o_;
    QToolButton* add_ = nullptr;
    QString shownText() const;
};
