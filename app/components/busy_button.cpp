/*
 * A push button that swaps its glyph or icon for a turning indicator while work is running.
 * Changes of state or icon go through relabel, which rebuilds icon and text from the stored fields
 * and then has placeSpinner line the indicator up with the new text. Tone and outline are exposed
 * as properties, while the indicator takes its colour directly.
 */
#include "components/busy_button.h"

#include "common/form_palette.h"
#include "themes/app_style_sheet.h"
#include "viewkit/progress.h"

#include <QResizeEvent>

#include <algorithm>

namespace components {

const QColor& toneColour(Tone tone) {
    switch (tone) {
        case Tone::Green: return formpalette::kGreen800;
        case Tone::Red: return formpalette::kRed800;
        case Tone::Blue: return formpalette::kBlue800;
        case Tone::Grey: return formpalette::kGrey700;
        case Tone::Ink: return formpalette::kTextDark;
    }
    return formpalette::kTextDark;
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

BusyButton::BusyButton(const QString& glyph, const QString& label, Tone tone, bool outlined, QWidget* parent)
    : QPushButton(parent),
      glyph_(glyph),
      label_(label),
      spinner_(new viewkit::CircularProgressIndicator(20, outlined ? toneColour(tone) : Qt::white, this)) {
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    setLook(this, "busyButton");
    setProperty("tone", toneName(tone));
    setProperty("outlined", outlined);
    spinner_->hide();
    relabel();
}

// The enabled state follows busy alone: setBusy(false) enables the button even if a caller had
// disabled it. The flag must be set before relabel, which reads it.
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

// The text is measured in this font, not the button's own, so the label must be drawn at the same
// size and weight for the indicator to meet its start. A 120 px text in a 200 px button puts it at
// x = 40; 6 is the least.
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

}  // namespace components
