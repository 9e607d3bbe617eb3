/*
 * Builds a page's top bar as a frame holding a back button and a title, with names, looks and
 * sizes taken from TitleBarParts. makeBack() creates the button, the constructor wires its click
 * to the callback, and the layout installed last leaves row() open for controls appended after the
 * title.
 */
#include "components/title_bar.h"

#include "components/label.h"
#include "components/painted_icon.h"
#include "themes/app_style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace components {
namespace {

QAbstractButton* makeBack(const TitleBarParts& parts, QWidget* bar) {
    QAbstractButton* back = nullptr;
    if (parts.control == BackControl::PushArrow) {
        auto* b = new QPushButton(QStringLiteral("←"), bar);
        if (parts.backKind) b->setProperty("kind", parts.backKind);
        back = b;
    } else {
        auto* b = new QToolButton(bar);
        if (parts.control == BackControl::Icon) {
            b->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Back, 24, Qt::white)));
            b->setIconSize(QSize(24, 24));
        } else {
            b->setText(QStringLiteral("←"));
        }
        // backSize applies to the tool buttons only; a push arrow takes its size from the layout
        // and style.
        b->setFixedSize(parts.backSize, parts.backSize);
        b->setAutoRaise(true);
        back = b;
    }
    if (!parts.back.isEmpty()) back->setObjectName(parts.back);
    if (!parts.backTip.isEmpty()) back->setToolTip(parts.backTip);
    if (parts.backLook) setLook(back, parts.backLook);
    if (parts.control != BackControl::Arrow) back->setCursor(Qt::PointingHandCursor);
    return back;
}

}  // namespace

TitleBar::TitleBar(const QString& title, std::function<void()> onBack, TitleBarParts parts, QWidget* parent)
    : QFrame(parent) {
    if (!parts.bar.isEmpty()) setObjectName(parts.bar);
    if (parts.barLook) setLook(this, parts.barLook);
    if (parts.height > 0) setFixedHeight(parts.height);
    back_ = makeBack(parts, this);
    connect(back_, &QAbstractButton::clicked, this, [onBack = std::move(onBack)] {
        if (onBack) onBack();
    });
    title_ = label(title, parts.titleLook, this, parts.title);
    // The bar can have only one layout installed: the column when there is a widget below,
    // otherwise the row itself. Adding the widget to the column also makes it a child of the bar.
    if (parts.below) {
        auto* col = new QVBoxLayout(this);
        col->setContentsMargins(parts.margins);
        if (parts.spacing >= 0) col->setSpacing(parts.spacing);
        row_ = new QHBoxLayout;
        col->addLayout(row_);
        col->addWidget(parts.below);
    } else {
        row_ = new QHBoxLayout(this);
        row_->setContentsMargins(parts.margins);
        if (parts.spacing >= 0) row_->setSpacing(parts.spacing);
    }
    row_->addWidget(back_);
    // The stretch of 1 gives the title the spare width, which pushes controls added later to the
    // far end.
    row_->addWidget(title_, 1);
}

}  // namespace components
