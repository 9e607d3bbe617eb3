#pragma once
// Small pieces shared by the register pages: the page's title bar with its back control, and a button
// whose icon gives way to a turning indicator while its operation is under way.

#include "common/form_palette.h"

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QString>

#include <functional>

class QLabel;

namespace viewkit {
class CircularProgressIndicator;
}

namespace registers {

inline const QColor& kGreen = formpalette::kGreen800;
inline const QColor& kRed = formpalette::kRed800;
inline const QColor& kBlue = formpalette::kBlue800;
inline const QColor& kAmber = formpalette::kAmber600;
inline const QColor& kGrey = formpalette::kGrey700;
inline const QColor& kInk = formpalette::kTextDark;
inline const QColor& kMuted = formpalette::kMutedDark;

// The colours a register button comes in; the style sheet has a look for each.
enum class Tone { Green, Red, Blue, Grey, Ink };
const QColor& toneColour(Tone tone);
const char* toneName(Tone tone);

// A label with the style sheet's look `look` (none: its rules go by `name`).
QLabel* label(const QString& text, const char* look, QWidget* parent, const char* name = nullptr);

// A bar across the page: a back arrow (object name "<name>Back") and the title.
QWidget* makeTitleBar(const QString& title, const QString& name, std::function<void()> onBack, QWidget* parent = nullptr);

// A large touch button: an icon glyph and a label, filled (or outlined) in the tone's colour.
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

}  // namespace registers
