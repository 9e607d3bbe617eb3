#pragma once
// Small pieces shared by the register pages, on the kit's: the page's title bar with its back control, their
// labels, and the busy buttons.

#include "common/form_palette.h"
#include "components/busy_button.h"
#include "components/label.h"

#include <QColor>
#include <QString>

#include <functional>

namespace registers {

inline const QColor& kGreen = formpalette::kGreen800;
inline const QColor& kRed = formpalette::kRed800;
inline const QColor& kBlue = formpalette::kBlue800;
inline const QColor& kAmber = formpalette::kAmber600;
inline const QColor& kGrey = formpalette::kGrey700;
inline const QColor& kInk = formpalette::kTextDark;
inline const QColor& kMuted = formpalette::kMutedDark;

// The register pages' buttons are the kit's busy buttons.
using components::BusyButton;
using components::Tone;
using components::toneColour;
using components::toneName;

// A label with the style sheet's look `look` (none: its rules go by `name`).
using components::label;

// A bar across the page: a back arrow (object name "<name>Back") and the title.
QWidget* makeTitleBar(const QString& title, const QString& name, std::function<void()> onBack,
                      QWidget* parent = nullptr);

}  // namespace registers
