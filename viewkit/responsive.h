#pragma once
// Small layout helpers for pages that change shape with the width they are given.
//
//   auto* frame = new viewkit::MaxWidthBox(content, 430);              // centred, at most 430 wide
//   auto* sw = new viewkit::WidthSwitch(600, [=](bool wide) { ... re-arrange ... });  // at >= 600: wide

#include <QHBoxLayout>
#include <QResizeEvent>
#include <QWidget>

#include <functional>
#include <utility>

namespace viewkit {

// Shows `content` horizontally centred and no wider than maxWidth; it takes the whole width below that.
class MaxWidthBox : public QWidget {
public:
    MaxWidthBox(QWidget* content, int maxWidth, QWidget* parent = nullptr) : QWidget(parent), content_(content) {
        auto* l = new QHBoxLayout(this);
        l->setContentsMargins(0, 0, 0, 0);
        l->addStretch(1);
        content->setMaximumWidth(maxWidth);
        l->addWidget(content, 100);
        l->addStretch(1);
    }
    QWidget* content() const { return content_; }

private:
    QWidget* content_;
};

// Calls onChange(wide) with wide = width >= breakpoint: once when first laid out, then whenever the
// width crosses the breakpoint. Put the page's content inside it (it is a plain container).
class WidthSwitch : public QWidget {
public:
    WidthSwitch(int breakpoint, std::function<void(bool wide)> onChange, QWidget* parent = nullptr)
        : QWidget(parent), breakpoint_(breakpoint), onChange_(std::move(onChange)) {}
    bool isWide() const { return wide_ == 1; }
    int breakpoint() const { return breakpoint_; }

protected:
    void resizeEvent(QResizeEvent* e) override {
        QWidget::resizeEvent(e);
        const int wide = e->size().width() >= breakpoint_ ? 1 : 0;
        if (wide != wide_) {
            wide_ = wide;
            if (onChange_) onChange_(wide == 1);
        }
    }

private:
    int breakpoint_;
    std::function<void(bool)> onChange_;
    int wide_ = -1;
};

}  // namespace viewkit
