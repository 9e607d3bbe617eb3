#pragma once
// A large touch button (an icon glyph and a label, filled or outlined in its tone's colour) whose glyph
// gives way to a turning indicator while its operation is under way; disabled meanwhile.
//
//   auto* go = new components::BusyButton("✓", "Abrir caja", components::Tone::Green);
//   go->setBusy(true);  ...  go->setBusy(false);

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QString>

namespace viewkit {
class CircularProgressIndicator;
}

namespace components {

// The colours a busy button comes in; the style sheet has a look for each.
enum class Tone { Green, Red, Blue, Grey, Ink };
const QColor& toneColour(Tone tone);
const char* toneName(Tone tone);

class BusyButton : public QPushButton {
public:
    BusyButton(const QString& glyph, const QString& label, Tone tone, bool outlined = false, QWidget* parent = nullptr);
    // Busy: disabled, with a turning indicator in place of the glyph.
    void setBusy(bool busy);
    // An icon in place of the glyph (hidden while busy, like the glyph).
    void setGlyphIcon(const QIcon& icon);
    bool isBusy() const { return busy_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void relabel();
    void placeSpinner();
    QString glyph_, label_;
    QIcon icon_;
    bool busy_ = false;
    viewkit::CircularProgressIndicator* spinner_;
};

}  // namespace components
