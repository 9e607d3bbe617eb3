#pragma once
// The application's colours. The sign-in, sign-up and onboarding forms: a dark blue-grey ground, slightly
// lighter cards, white and grey texts, and gold as the one accent. The terminal's screens add the named
// shades below (Material tones on the light screens, cool greys on the dark ones). The style sheet refers
// to every colour here by its name without the k (`@green800`); widgets that paint themselves use the
// constants.

#include <QColor>

namespace formpalette {

inline const QColor kBackground{0x1E, 0x28, 0x33};     // page ground
inline const QColor kSurface{0x27, 0x33, 0x40};        // cards and side panels
inline const QColor kField{0x31, 0x3E, 0x4C};          // filled text fields on dark pages
inline const QColor kFieldLight{0xF1, 0xF3, 0xF6};     // filled text fields on light pages
inline const QColor kFieldLine{0xD5, 0xDA, 0xE0};      // a field's underline on light pages
inline const QColor kFieldLineDark{0x3E, 0x4C, 0x5B};  // and on dark pages
inline const QColor kText{0xFF, 0xFF, 0xFF};
inline const QColor kMuted{0xA7, 0xB1, 0xBD};
inline const QColor kTextDark{0x1F, 0x29, 0x33};
inline const QColor kMutedDark{0x6B, 0x75, 0x80};
inline const QColor kGold{0xF5, 0xC5, 0x42};      // bright end of the gradient, links, focus
inline const QColor kGoldDeep{0xD9, 0xA2, 0x1B};  // deep end of the gradient
inline const QColor kOnGold{0x1E, 0x28, 0x33};    // label on the gold button
inline const QColor kAmber{0xFF, 0xA0, 0x00};
inline const QColor kBlue{0x1E, 0x88, 0xE5};

// The two accents of the onboarding pages.
enum class Accent { Amber, Blue };
inline QColor accentColour(Accent a) { return a == Accent::Amber ? kAmber : kBlue; }

// ---- The terminal's screens ----------------------------------------------------------------------------
inline const QColor kWhite{0xFF, 0xFF, 0xFF};
inline const QColor kBlack{0x00, 0x00, 0x00};

// Dark screens (sales screen, menu page): grounds from deepest to lightest, then cool greys for texts
// and outlines.
inline const QColor kMenuGround{0x15, 0x1C, 0x24};  // the sales screen's side menu
inline const QColor kGroundDeep{0x11, 0x17, 0x1D};
inline const QColor kGroundLow{0x23, 0x2D, 0x38};
inline const QColor kGroundPanel{0x26, 0x31, 0x3D};
inline const QColor kGroundRaised{0x34, 0x41, 0x4F};
inline const QColor kGroundHigh{0x3D, 0x4B, 0x5A};
inline const QColor kGroundHigher{0x4A, 0x58, 0x68};
inline const QColor kGroundTop{0x5A, 0x6B, 0x7D};
inline const QColor kSlate400{0x90, 0x9A, 0xA4};  // muted icons on the sales screen
inline const QColor kSlate500{0x78, 0x86, 0x94};
inline const QColor kSlate600{0x6B, 0x77, 0x85};
inline const QColor kSlate700{0x70, 0x78, 0x82};  // switched-off icons
inline const QColor kDarkGoldenrod{0xB8, 0x86, 0x0B};
inline const QColor kGoldBright{0xFF, 0xD7, 0x00};
inline const QColor kSlate300{0xB0, 0xBA, 0xC4};     // disabled fills
inline const QColor kMutedDim{0x8A, 0x95, 0xA1};     // disabled text on dark grounds
inline const QColor kKeyDisabled{0xC9, 0xCE, 0xD4};  // a pad key that does nothing here
inline const QColor kKeyDisabledText{0x8A, 0x93, 0x9C};
inline const QColor kCoolGrey050{0xF5, 0xF7, 0xFA};
inline const QColor kCoolGrey100{0xE4, 0xE7, 0xEB};
inline const QColor kCoolGrey200{0xCB, 0xD2, 0xD9};
inline const QColor kCoolGrey300{0x9A, 0xA5, 0xB1};
inline const QColor kCoolGrey400{0x7B, 0x87, 0x94};
inline const QColor kCoolGrey500{0x61, 0x6E, 0x7C};
inline const QColor kCoolGrey600{0x52, 0x60, 0x6D};
inline const QColor kCoolGrey700{0x3E, 0x4C, 0x59};

// Light screens: page grounds and hairlines.
inline const QColor kPageLight{0xF4, 0xF6, 0xF8};
inline const QColor kPageLighter{0xF7, 0xF9, 0xFA};
inline const QColor kPaneLight{0xF3, 0xF5, 0xF8};
inline const QColor kHairline{0xDD, 0xE1, 0xE6};
inline const QColor kPageGrey{0xF4, 0xF5, 0xF7};  // settings pages
inline const QColor kPaneWhite{0xFA, 0xFB, 0xFC};
inline const QColor kTileHover{0xF8, 0xFA, 0xFC};
inline const QColor kTilePressed{0xEE, 0xF2, 0xF6};
inline const QColor kBluePressed{0x13, 0x5B, 0xA1};
inline const QColor kBlueTint{0xE8, 0xF0, 0xFB};
inline const QColor kRedTint{0xFD, 0xEC, 0xEA};
inline const QColor kHoverLight{0xF6, 0xF7, 0xF9};
inline const QColor kHoverPale{0xEE, 0xF1, 0xF4};
inline const QColor kAmberPale{0xFF, 0xF4, 0xD6};   // notice ground
inline const QColor kAmberDark{0xB2, 0x6A, 0x00};   // notice icon
inline const QColor kUmber{0x5D, 0x40, 0x00};       // notice text
inline const QColor kBurntAmber{0xB4, 0x53, 0x09};  // warning text on light panes

// Material tones.
inline const QColor kGrey50{0xFA, 0xFA, 0xFA};
inline const QColor kGrey100{0xF5, 0xF5, 0xF5};
inline const QColor kGrey200{0xEE, 0xEE, 0xEE};
inline const QColor kGrey300{0xE0, 0xE0, 0xE0};
inline const QColor kGrey400{0xBD, 0xBD, 0xBD};
inline const QColor kGrey500{0x9E, 0x9E, 0x9E};
inline const QColor kGrey600{0x75, 0x75, 0x75};
inline const QColor kGrey700{0x61, 0x61, 0x61};
inline const QColor kGrey800{0x42, 0x42, 0x42};
inline const QColor kGrey900{0x21, 0x21, 0x21};
inline const QColor kBlueGrey50{0xEC, 0xEF, 0xF1};
inline const QColor kBlueGrey100{0xCF, 0xD8, 0xDC};
inline const QColor kBlueGrey200{0xB0, 0xBE, 0xC5};
inline const QColor kBlueGrey300{0x90, 0xA4, 0xAE};
inline const QColor kBlueGrey400{0x78, 0x90, 0x9C};
inline const QColor kBlueGrey500{0x60, 0x7D, 0x8B};
inline const QColor kBlueGrey600{0x54, 0x6E, 0x7A};
inline const QColor kBlueGrey700{0x45, 0x5A, 0x64};
inline const QColor kBlueGrey800{0x37, 0x47, 0x4F};
inline const QColor kBlueGrey900{0x26, 0x32, 0x38};
inline const QColor kRed50{0xFF, 0xEB, 0xEE};
inline const QColor kRed200{0xEF, 0x9A, 0x9A};
inline const QColor kRed400{0xEF, 0x53, 0x50};
inline const QColor kRed600{0xE5, 0x39, 0x35};
inline const QColor kRed700{0xD3, 0x2F, 0x2F};
inline const QColor kRed800{0xC6, 0x28, 0x28};
inline const QColor kRed900{0xB7, 0x1C, 0x1C};
inline const QColor kGreen50{0xE8, 0xF5, 0xE9};
inline const QColor kGreen100{0xC8, 0xE6, 0xC9};
inline const QColor kGreen200{0xA5, 0xD6, 0xA7};
inline const QColor kGreen300{0x81, 0xC7, 0x84};
inline const QColor kGreen400{0x66, 0xBB, 0x6A};
inline const QColor kGreen600{0x43, 0xA0, 0x47};
inline const QColor kGreen700{0x38, 0x8E, 0x3C};
inline const QColor kGreen800{0x2E, 0x7D, 0x32};
inline const QColor kGreen900{0x1B, 0x5E, 0x20};
inline const QColor kBlue50{0xE3, 0xF2, 0xFD};
inline const QColor kBlue100{0xBB, 0xDE, 0xFB};
inline const QColor kBlue200{0x90, 0xCA, 0xF9};
inline const QColor kBlue400{0x42, 0xA5, 0xF5};
inline const QColor kBlue700{0x19, 0x76, 0xD2};
inline const QColor kBlue800{0x15, 0x65, 0xC0};
inline const QColor kBlue900{0x0D, 0x47, 0xA1};
inline const QColor kAmber50{0xFF, 0xF8, 0xE1};
inline const QColor kAmber100{0xFF, 0xEC, 0xB3};
inline const QColor kAmber200{0xFF, 0xE0, 0x82};
inline const QColor kAmber300{0xFF, 0xD5, 0x4F};
inline const QColor kAmber500{0xFF, 0xC1, 0x07};
inline const QColor kAmber600{0xFF, 0xB3, 0x00};
inline const QColor kAmber800{0xFF, 0x8F, 0x00};
inline const QColor kOchre{0x8D, 0x6E, 0x00};  // text on amber notices
inline const QColor kOrange200{0xFF, 0xCC, 0x80};
inline const QColor kOrange400{0xFF, 0xA7, 0x26};
inline const QColor kOrange500{0xFF, 0x98, 0x00};
inline const QColor kOrange600{0xFB, 0x8C, 0x00};
inline const QColor kOrange700{0xF5, 0x7C, 0x00};
inline const QColor kOrange800{0xEF, 0x6C, 0x00};
inline const QColor kOrange900{0xE6, 0x51, 0x00};
inline const QColor kDeepOrange700{0xE6, 0x4A, 0x19};
inline const QColor kPurple600{0x8E, 0x24, 0xAA};
inline const QColor kPurple800{0x6A, 0x1B, 0x9A};
inline const QColor kBrown700{0x5D, 0x40, 0x37};

}  // namespace formpalette
