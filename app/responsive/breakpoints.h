#pragma once
// The three width layouts of the sign-in and sign-up pages, picked by the width a page is given.

#include <QResizeEvent>
#include <QWidget>

#include <functional>
#include <utility>

enum class WidthLayout {
    Narrow,  // below 600: the card alone, centred and scrollable
    Medium,  // 600 up to 1000: one centred row, art on the left half, card on the right half
    Wide,    // 1000 and more: two panes, two fifths and three fifths
};

inline constexpr int kMediumBreakpoint = 600;
inline constexpr int kWideBreakpoint = 1000;

inline WidthLayout widthLayoutFor(int width) {
    if (width >= kWideBreakpoint) return WidthLayout::Wide;
    if (width >= kMediumBreakpoint) return WidthLayout::Medium;
    return WidthLayout::Narrow;
}

inline const char* widthLayoutName(WidthLayout l) {
    switch (l) {
        case WidthLayout::Narrow: return "narrow";
        case WidthLayout::Medium: return "medium";
        case WidthLayout::Wide: return "wide";
    }
    return "";
}

// A plain container that calls onChange(layout) when first sized and whenever its width crosses a
// breakpoint.
class WidthLayoutSwitch : public QWidget {
public:
    explicit WidthLayoutSwitch(std::function<void(WidthLayout)> onChange, QWidget* parent = nullptr)
        : QWidget(parent), onChange_(std::move(onChange)) {}
    bool hasLayout() const { return known_; }
    WidthLayout current() const { return current_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        const WidthLayout next = widthLayoutFor(e->size().width());
        if (known_ && next == current_) return;
        known_ = true;
        current_ = next;
        if (onChange_) onChange_(next);
    }

private:
    std::function<void(WidthLayout)> onChange_;
    WidthLayout current_ = WidthLayout::Narrow;
    bool known_ = false;
};
