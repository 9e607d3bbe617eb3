/*
 * Produces the style rules for the sign-in and sign-up forms, the shared text field and the light
 * onboarding pages as one text. Colours come from formpalette and are put in with QString::arg,
 * through hex() for solid and argb() for translucent ones. forms() appends its blocks in sequence,
 * and where two matching rules weigh the same the later one wins, so moving a block can change a
 * look. Selectors match object names or properties such as "look" and "tone", which the widgets
 * must carry in exactly this spelling.
 */
#include "common/form_palette.h"
#include "themes/style_sheet_rules.h"

namespace stylesheet {

namespace {

// Gives "#rrggbb" and drops any alpha; translucent colours need argb().
QString hex(const QColor& c) { return c.name(); }
// The colour is taken by value, so setting its alpha leaves the palette constant alone. Alpha runs
// from 0 to 255 and comes first in the text: white with 18 gives "#12ffffff".
QString argb(QColor c, int alpha) {
    c.setAlpha(alpha);
    return c.name(QColor::HexArgb);
}

// A white page with a faint tint of the accent at the top.
QString lightPage(const char* look, const QColor& tint) {
    // The gradient runs from top to bottom in fractions of the widget's height. An alpha of 28 is
    // about 11 % opaque, fading to plain white at 35 % of the height.
    return QString(
               "QWidget[look=\"%1\"] { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 %2,"
               " stop:0.35 #FFFFFF, stop:1 #FFFFFF); }\n")
        .arg(look, argb(tint, 28));
}

// A clickable card tinted with the accent.
QString optionCard(const char* look, const QColor& accent) {
    // The same accent serves twice: about 9 % opaque for the fill (22 of 255) and 47 % for the
    // border (120 of 255).
    return QString("QWidget[look=\"%1\"] { background: %2; border: 1.5px solid %3; border-radius: 16px; }\n")
        .arg(look, argb(accent, 22), argb(accent, 120));
}

}  // namespace

QString forms() {
    using namespace formpalette;
    QString s;
    // Scroll areas that let the page's ground show through.
    s += "QScrollArea[look=\"clear\"] { background: transparent; }\n"
         "QScrollArea[look=\"clear\"] > QWidget > QWidget { background: transparent; }\n";

    // Dark forms: sign-in and sign-up.
    s += QString("QWidget[look=\"darkPage\"] { background: %1; }\n").arg(hex(kBackground));
    // White at alpha 18 is about 7 % opaque, just enough to set the card's edge off from the dark
    // ground.
    s += QString("QWidget[look=\"darkCard\"] { background: %1; border-radius: 22px; border: 1px solid %2; }\n")
             .arg(hex(kSurface), argb(Qt::white, 18));
    s += QString("QWidget[look=\"darkSidePane\"] { background: %1; }\n").arg(hex(kSurface));
    s += QString(
             "QPushButton[look=\"goldLink\"] { color: %1; background: transparent; border: none; font-size: 14px;"
             " font-weight: 700; padding: 0; }\n"
             "QPushButton[look=\"goldLink\"]:hover { text-decoration: underline; }\n")
             .arg(hex(kGold));
    s += QString("QFrame#GoogleDivider { background: %1; }\n").arg(argb(Qt::white, 40));
    // The base rule removes the border, so the focus rule draws its own to keep keyboard focus
    // visible. Hover and pressed change only the background and can show together with it.
    s += QString(
             "QPushButton#GoogleSignInButtonButton { background: #FFFFFF; color: %1; border: none;"
             " border-radius: 10px; font-size: 15px; font-weight: 600; padding: 0 18px; }\n"
             "QPushButton#GoogleSignInButtonButton:hover { background: #F1F3F4; }\n"
             "QPushButton#GoogleSignInButtonButton:pressed { background: #E2E5E8; }\n"
             "QPushButton#GoogleSignInButtonButton:focus { border: 2px solid %2; }\n")
             .arg(hex(kTextDark), hex(kGold));

    // The filled text field: the input and its floating label, on dark or light pages. The password
    // character is set here: the platform style picks its own otherwise.
    for (const bool light : {false, true}) {
        const char* tone = light ? "light" : "dark";
        const QColor text = light ? kTextDark : kText;
        const QColor muted = light ? kMutedDark : kMuted;
        const QColor focus = light ? kGoldDeep : kGold;
        // The password character is given to the style sheet as a character code: U+2022, the
        // bullet, is 8226. The first arg call fills %1 to %3, and the second the remaining %4.
        s += QString(
                 "QLineEdit[look=\"fieldInput\"][tone=\"%1\"] { background: transparent; border: none; color: %2;"
                 " selection-background-color: %3; font-size: 15px; lineedit-password-character: %4; }\n")
                 .arg(tone, hex(text), hex(kGoldDeep))
                 .arg(QChar(0x2022).unicode());
        // The focused rule has one attribute more than the plain one and outweighs it wherever it
        // stands. It changes only the colour, so the size still comes from the other rules.
        s += QString(
                 "QLabel[look=\"fieldLabel\"][tone=\"%1\"] { color: %2; font-size: 15px; background: transparent; }\n"
                 "QLabel[look=\"fieldLabel\"][tone=\"%1\"][focused=\"true\"] { color: %3; }\n")
                 .arg(tone, hex(muted), hex(focus));
    }
    // Has to stay after the loop. This selector and the plain label rule both have two attributes
    // and weigh the same, so the later one decides: placed earlier, its 11px would lose to 15px.
    // It names no tone and so serves both.
    s += "QLabel[look=\"fieldLabel\"][floating=\"true\"] { font-size: 11px; }\n";

    // Light onboarding pages.
    s += lightPage("lightPageAmber", kAmber);
    s += lightPage("lightPageBlue", kBlue);
    s += optionCard("optionCardAmber", kAmber);
    s += optionCard("optionCardBlue", kBlue);
    // The hover ground is translucent black, so it darkens whatever page tint lies beneath it.
    s += QString(
             "QPushButton#UserTypeLogoutButton { color: %1; background: transparent; border: none;"
             " font-size: 15px; font-weight: 600; padding: 8px 16px; }\n"
             "QPushButton#UserTypeLogoutButton:hover { background: rgba(0,0,0,0.05); border-radius: 8px; }\n")
             .arg(hex(kMutedDark));
    s += "#CreateOrganizationTopBar { background: transparent; border-bottom: 1px solid rgba(0,0,0,0.06); }\n";
    // In Qt the margin lies inside the widget's own rectangle, so the painted button is 25px
    // narrower on each side than the widget. darker(110) divides the colour's brightness by 1.1,
    // about 9 % darker on hover.
    s += QString(
             "QPushButton#CreateOrganizationButton { background: %1; color: white; border: none;"
             " border-radius: 12px; font-size: 16px; font-weight: 700; margin: 0 25px; }\n"
             "QPushButton#CreateOrganizationButton:hover { background: %2; }\n"
             "QPushButton#CreateOrganizationButton:focus { border: 2px solid %3; }\n")
             .arg(hex(kAmber), hex(kAmber.darker(110)), hex(kTextDark));
    s += "#JoinCard { background: #FFFFFF; border-radius: 16px; border: 1px solid rgba(0,0,0,0.06); }\n";
    // The focus rule widens the border from 1px to 2px. The disabled rule leaves the border alone
    // and greys only the text and ground.
    s += QString(
             "QLineEdit#JoinOrganizationIdField { background: %1; border: 1px solid #D5DAE0; border-radius: 10px;"
             " color: %2; font-size: 17px; padding: 0 10px; }\n"
             "QLineEdit#JoinOrganizationIdField:focus { border: 2px solid %3; }\n"
             "QLineEdit#JoinOrganizationIdField:disabled { color: %4; background: #ECEFF2; }\n")
             .arg(hex(kFieldLight), hex(kTextDark), hex(kBlue), hex(kMutedDark));
    // One argument fills both places marked %1, so text and border share the blue. The disabled
    // rule sets only the border's colour, which keeps its width and line style from the base rule.
    s += QString(
             "QPushButton#JoinCancelButton { background: transparent; color: %1; border: 1.5px solid %1;"
             " border-radius: 12px; font-size: 15px; font-weight: 600; padding: 0 14px; }\n"
             "QPushButton#JoinCancelButton:disabled { color: #9AA5B1; border-color: #C9D0D8; }\n")
             .arg(hex(kBlue));
    // Disabled stands after hover because the two selectors weigh the same; if both match, the
    // later, paler ground is the one shown.
    s += QString(
             "QPushButton#JoinOrganizationButton { background: %1; color: white; border: none; border-radius: 12px;"
             " font-size: 15px; font-weight: 700; padding: 0 14px; }\n"
             "QPushButton#JoinOrganizationButton:hover { background: %2; }\n"
             "QPushButton#JoinOrganizationButton:disabled { background: #90C2F0; color: white; }\n")
             .arg(hex(kBlue), hex(kBlue.darker(110)));
    return s;
}

}  // namespace stylesheet
