#include "features/cajas/presentation/widgets/panel_widgets.h"

#include "themes/app_style_sheet.h"
#include "viewkit/progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <QToolButton>

namespace registers {

const QColor& toneColour(Tone tone) {
    switch (tone) {
        case Tone::Green: return kGreen;
        case Tone::Red: return kRed;
        case Tone::Blue: return kBlue;
        case Tone::Grey: return kGrey;
        case Tone::Ink: return kInk;
    }
    return kInk;
}

QLabel* label(const QString& text, const char* look, QWidget* parent, const char* name) {
    auto* l = new QLabel(text, parent);
    if (name) l->setObjectName(name);
    if (look) setLook(l, look);
    return l;
}

const char* toneName(Tone tone) {
    switch (tone) {
        case Tone::Green: return "green";
        case Tone::Red: return "red";
        case Tone::Blue: return "blue";
        case Tone::Grey: return "grey";
        case Tone::Ink: return "ink";
    }
    return "ink";
}

QWidget* makeTitleBar(const QString& title, const QString& name, std::function<void()> onBack, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(name + "Bar");
    bar->setAttribute(Qt::WA_StyledBackground, true);
    setLook(bar, "registerTitleBar");
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    auto* back = new QToolButton(bar);
    back->setObjectName(name + "BackButton");
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Regresar"));
    back->setFixedSize(52, 52);
    back->setAutoRaise(true);
    setLook(back, "registerBack");
    QObject::connect(back, &QToolButton::clicked, bar, [onBack] {
        if (onBack) onBack();
    });
    auto* label = new QLabel(title, bar);
    label->setObjectName(name + "Title");
    setLook(label, "registerPageTitle");
    row->addWidget(back);
    row->addWidget(label, 1);
    return bar;
}

BusyButton::BusyButton(const QString& glyph, const QString& label, Tone tone, bool outlined, QWidget* parent)
    : QPushButton(parent), glyph_(glyph), label_(label),
      spinner_(new viewkit::CircularProgressIndicator(20, outlined ? toneColour(tone) : Qt::white, this)) {
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    setLook(this, "busyButton");
    setProperty("tone", toneName(tone));
    setProperty("outlined", outlined);
    spinner_->hide();
    relabel();
}

void BusyButton::setBusy(bool busy) {
    busy_ = busy;
    setEnabled(!busy);
    spinner_->setVisible(busy);
    relabel();
}

void BusyButton::setGlyphIcon(const QIcon& icon) {
    icon_ = icon;
    setIconSize(QSize(22, 22));
    relabel();
}

void BusyButton::relabel() {
    setIcon(busy_ ? QIcon() : icon_);
    // The indicator takes the glyph's place, so the label does not move.
    setText((busy_ ? QStringLiteral("      ") : glyph_.isEmpty() ? QString() : glyph_ + QStringLiteral("  ")) + label_);
    placeSpinner();
}

void BusyButton::placeSpinner() {
    QFont f = font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    spinner_->move(std::max(6, (width() - textWidth) / 2), (height() - spinner_->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent* e) {
    QPushButton::resizeEvent(e);
    placeSpinner();
}

}  // namespace registers
