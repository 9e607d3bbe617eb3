#pragma once
// Colours of the sign-in, sign-up and onboarding forms: a dark blue-grey ground, slightly lighter cards,
// white and grey texts, and gold as the one accent.

#include <QColor>

namespace formpalette {

inline const QColor kBackground{0x1E, 0x28, 0x33};   // page ground
inline const QColor kSurface{0x27, 0x33, 0x40};      // cards and side panels
inline const QColor kField{0x31, 0x3E, 0x4C};        // filled text fields on dark pages
inline const QColor kFieldLight{0xF1, 0xF3, 0xF6};   // filled text fields on light pages
inline const QColor kText{0xFF, 0xFF, 0xFF};
inline const QColor kMuted{0xA7, 0xB1, 0xBD};
inline const QColor kTextDark{0x1F, 0x29, 0x33};
inline const QColor kMutedDark{0x6B, 0x75, 0x80};
inline const QColor kGold{0xF5, 0xC5, 0x42};         // bright end of the gradient, links, focus
inline const QColor kGoldDeep{0xD9, 0xA2, 0x1B};     // deep end of the gradient
inline const QColor kOnGold{0x1E, 0x28, 0x33};       // label on the gold button
inline const QColor kAmber{0xFF, 0xA0, 0x00};
inline const QColor kBlue{0x1E, 0x88, 0xE5};

// The two accents of the onboarding pages.
enum class Accent { Amber, Blue };
inline QColor accentColour(Accent a) { return a == Accent::Amber ? kAmber : kBlue; }

}  // namespace formpalette
