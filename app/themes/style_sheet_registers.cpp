// The looks of the register panel, the transfer dialog and the cash count.
#include "common/form_palette.h"
#include "themes/style_sheet_rules.h"

namespace stylesheet {

namespace {

// This text is not a valid style sheet until withPalette() has put the colours in: `@white/45` in
// the status chip is a palette colour with alpha 45. Rules pick widgets by object name or by a
// dynamic property such as `look`, so a renamed object or property value silently loses its style.
// Qt does not re-read property selectors when a property changes later, so a widget whose `open`
// or `currency` changes must be polished again. A cash count row is blue by default and turns
// green for `currency="dollar"`, because the extra attribute makes that selector weigh more.
const char* const kRegisterPages = R"(
QWidget[look="registerTitleBar"] { background: #FFFFFF; border-bottom: 1px solid @hairline; }
QToolButton[look="registerBack"] { font-size: 26px; color: @textDark; border-radius: 26px; }
QToolButton[look="registerBack"]:hover { background: @hoverPale; }
QLabel[look="registerPageTitle"] { font-size: 22px; font-weight: 600; color: @textDark; }
QWidget[look="registerCard"] { background: #FFFFFF; border: 1px solid @hairline; border-radius: 14px; }
QWidget[look="registerCardTinted"] { background: @coolGrey050; border: 1px solid @hairline; border-radius: 14px; }
QLabel[look="registerCaption"] { font-size: 15px; color: @coolGrey600; border: none; }
QLabel[look="registerText"] { font-size: 16px; color: @coolGrey600; border: none; }
QLabel[look="registerNote"] { font-size: 14px; color: @coolGrey400; border: none; }
QLabel[look="registerDialogTitle"] { font-size: 20px; font-weight: 700; color: @textDark; }
QLabel[look="registerSectionTitle"] { font-size: 17px; font-weight: 700; color: @textDark; }

/* The register panel. */
#RegisterDetailsWidget, #RegisterClosedBody { background: @paneLight; }
QLabel#RegisterSessionError { font-size: 18px; color: @coolGrey600; }
#RegisterHeader[open="true"] { background: @green800; border-radius: 16px; }
#RegisterHeader[open="false"] { background: @grey700; border-radius: 16px; }
QLabel#RegisterHeaderTitle { font-size: 24px; font-weight: 700; color: white; }
QLabel#RegisterStatusChip { font-size: 14px; font-weight: 600; color: white; background: @white/45; border-radius: 12px;
    padding: 4px 12px; }
QToolButton#RegisterMaskToggle { border-radius: 26px; }
QToolButton#RegisterMaskToggle:hover { background: @white/40; }
QLabel[look="registerHeaderCaption"] { font-size: 15px; color: @white/210; }
QLabel#RegisterCashFigure { font-size: 34px; font-weight: 700; color: white; }
QLabel#RegisterDollarFigure { font-size: 18px; color: @white/220; }
QLabel#RegisterOpenedBy { font-size: 15px; color: white; }
#PendingTransferBanner { background: @amberPale; border: 1px solid @amber600; border-radius: 12px; }
QLabel[look="registerBannerTitle"] { font-size: 16px; font-weight: 700; color: @umber; border: none; }
QLabel#PendingTransferAmount { font-size: 15px; color: @umber; border: none; }
QLabel#RegisterOpeningDisplay { font-size: 36px; font-weight: 700; color: @textDark; border: none; }
QLabel[look="registerClosedTitle"] { font-size: 22px; font-weight: 700; color: @textDark; border: none; }
QLabel#RegisterMovementsError { font-size: 16px; color: @coolGrey600; border: none; }
QLabel[look="registerEmptyIcon"] { font-size: 44px; color: @coolGrey300; border: none; }
QLabel[look="registerEmptyText"] { font-size: 16px; color: @mutedDark; border: none; }
QScrollArea[look="registerMovementList"] { border: none; background: transparent; }
QScrollArea[look="registerMovementList"] QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollArea[look="registerMovementList"] QScrollBar::handle:vertical { background: @coolGrey300; border-radius: 4px;
    min-height: 24px; }
QScrollArea[look="registerMovementList"] QScrollBar::add-line:vertical,
QScrollArea[look="registerMovementList"] QScrollBar::sub-line:vertical { height: 0; }
QScrollArea[look="registerMovementList"] QScrollBar::add-page:vertical,
QScrollArea[look="registerMovementList"] QScrollBar::sub-page:vertical { background: none; }
#RegisterMovementRows { background: transparent; }
#MovementRow[divided="true"] { border-top: 1px solid @coolGrey100; }
QLabel#MovementTitle { font-size: 16px; font-weight: 700; color: @textDark; border: none; }
QLabel#MovementSubtitle { font-size: 13px; color: @coolGrey400; border: none; }

/* The transfer dialog. */
#TransferDialog { background: #FFFFFF; }
QLabel#TransferDialogTitle { font-size: 22px; font-weight: 700; color: @textDark; }
QLabel[look="transferMessage"] { font-size: 16px; color: @coolGrey600; padding: 24px; }
QLabel[look="transferCaption"] { font-size: 14px; color: @coolGrey600; border: none; }
QComboBox#TransferHubList { font-size: 16px; padding: 0 12px; }
QLabel#TransferAmountDisplay { font-size: 30px; font-weight: 700; color: @textDark; border: none; }
QLabel#TransferBalance { font-size: 14px; color: @mutedDark; }
QLabel#TransferError { font-size: 15px; color: @red800; font-weight: 600; }

/* The cash count. */
#CashCloseWidget { background: @paneLight; }
QTabWidget#CashCloseTabs QTabBar::tab { min-height: 44px; min-width: 140px; font-size: 16px; font-weight: 600; }
QTabWidget#CashCloseTabs::pane { background: #FFFFFF; border: 1px solid @hairline; border-radius: 10px; }
#CashClosePesoPage, #CashCloseDollarPage { background: #FFFFFF; }
QLabel#CashCloseDollarDisabled { font-size: 15px; color: @burntAmber; }
QLabel#CashCloseConfirmText { font-size: 16px; color: @coolGrey700; }
QFrame[look="cashCloseRow"] { background: @blue50; border-radius: 10px; }
QFrame[look="cashCloseRow"][currency="dollar"] { background: @green50; }
QLabel[look="cashCloseRowGlyph"] { font-size: 18px; color: @blue800; }
QFrame[look="cashCloseRow"][currency="dollar"] QLabel[look="cashCloseRowGlyph"] { color: @green800; }
QLabel[look="cashCloseRowValue"] { font-size: 18px; font-weight: 700; color: @textDark; }
QPushButton[look="cashCloseStep"] { font-size: 22px; font-weight: 700; background: #FFFFFF; border: 1px solid @coolGrey200;
    border-radius: 8px; color: @textDark; }
QPushButton[look="cashCloseStep"]:disabled { color: @coolGrey200; }
QLineEdit[look="cashCloseField"] { font-size: 18px; background: #FFFFFF; border: 1px solid @coolGrey200;
    border-radius: 8px; }
QLabel#CashCloseTotal { font-size: 40px; font-weight: 700; color: @textDark; border: none; }
QLabel[look="cashCloseLineTitle"] { font-size: 16px; color: @coolGrey700; border: none; }
QLabel[look="cashCloseLineValue"] { font-size: 16px; font-weight: 700; color: @textDark; border: none; }
)";

// The register buttons, filled or outlined in each tone; a filled one darkens under the pointer.
QString busyButtons() {
    // Built once, on the first call. A button whose `tone` is not listed here gets only the shared
    // rules below: a filled one then has white text and no background from this sheet, and an
    // outlined one has no text or border colour from it.
    static const struct {
        // Must equal the value of the button's `tone` property, since it is pasted into the
        // selectors as %1.
        const char* name;
        // Kept as a QColor and not as `@name` text, because the hover shade is computed from it.
        QColor colour;
    } tones[] = {{"green", formpalette::kGreen800},
                 {"red", formpalette::kRed800},
                 {"blue", formpalette::kBlue800},
                 {"grey", formpalette::kGrey700},
                 {"ink", formpalette::kTextDark}};
    // What the tones have in common. `outlined` is compared with the texts "true" and "false", so
    // a button without that property gets the shape and font but neither variant. The outlined
    // hover background can stand here, once for all tones, because the tone rules for outlined
    // buttons set only text and border.
    QString s = withPalette(R"(
QPushButton[look="busyButton"] { border-radius: 10px; font-size: 17px; font-weight: 600; padding: 0 18px; }
QPushButton[look="busyButton"][outlined="false"] { color: #FFFFFF; border: none; }
QPushButton[look="busyButton"][outlined="true"] { background: #FFFFFF; }
QPushButton[look="busyButton"][outlined="true"]:hover { background: @hoverLight; }
)");
    // Each tone's rules, then its disabled look, which must come after them to win.
    const QString disabled = withPalette(R"(
QPushButton[look="busyButton"][outlined="false"][tone="%1"]:disabled { background: @slate300; color: @coolGrey050; }
QPushButton[look="busyButton"][outlined="true"][tone="%1"]:disabled { color: @coolGrey300; border-color: @coolGrey200; }
)");
    // Each tone adds five rules: plain and hover for filled, plain for outlined, then a disabled
    // rule for each of the two. Their selectors name the tone, so the rules of one tone cannot
    // match a button of another.
    for (const auto& t : tones) {
        // name() gives `#rrggbb`, which a style sheet takes as it is, so this text needs no pass
        // through withPalette(). Any alpha in the colour is dropped.
        const QString c = t.colour.name();
        // All three values go in with one arg() call, so %1 and %2 are replaced wherever they
        // recur. darker(112) divides the brightness by 1.12: a brightness of 224 becomes about
        // 200, a slight darkening with the hue kept. Only filled buttons need %3, as the outlined
        // ones share one hover background.
        s += QStringLiteral(
                 "QPushButton[look=\"busyButton\"][outlined=\"false\"][tone=\"%1\"] { background: %2; }\n"
                 "QPushButton[look=\"busyButton\"][outlined=\"false\"][tone=\"%1\"]:hover { background: %3; }\n"
                 "QPushButton[look=\"busyButton\"][outlined=\"true\"][tone=\"%1\"] { color: %2; border: 2px solid %2; "
                 "}\n")
                 .arg(t.name, c, t.colour.darker(112).name());
        // The palette colours were put in before the loop, so only %1 is left to fill, in both
        // rules at once. arg() returns a new string and leaves the template intact for the next
        // tone. These selectors weigh more than the plain tone rules, having one more state, and
        // as much as the filled hover rule.
        s += disabled.arg(t.name);
    }
    return s;
}

// A movement's badge and amount take the colour of its kind, the badge on a light tint of it.
QString movementKinds() {
    // The names must equal the `kind` property set on the row. A row of another kind gets no rule
    // from here, so its badge and amount lose their font sizes and the badge its round background,
    // not just the colour.
    static const struct {
        const char* kind;
        QColor colour;
    } kinds[] = {
        {"transfer", formpalette::kBlue800}, {"inflow", formpalette::kGreen800}, {"outflow", formpalette::kRed800}};
    QString s;
    for (const auto& k : kinds) {
        // `kind` is read from the row and the labels are matched as its descendants, so one
        // property on the row colours both. lighter(185) multiplies the brightness by 1.85, and
        // what passes the maximum of 255 is taken off the saturation: brightness 200 would give
        // 370, so it stops at 255 and the saturation falls by about 115, which makes a pale tint.
        // A colour with brightness below about 138 never passes the maximum, so it gets brighter
        // but keeps its full saturation. Bear this in mind when choosing a colour for a new kind.
        s += QStringLiteral(
                 "#MovementRow[kind=\"%1\"] QLabel#MovementBadge { font-size: 20px; font-weight: 700; color: %2;"
                 " background: %3; border-radius: 20px; border: none; }\n"
                 "#MovementRow[kind=\"%1\"] QLabel#MovementAmount { font-size: 17px; font-weight: 700; color: %2;"
                 " border: none; }\n")
                 .arg(k.kind, k.colour.name(), k.colour.lighter(185).name());
    }
    return s;
}

}  // namespace

// Only the fixed text still holds `@name` marks here; the other two parts return finished colours.
// The text is put together anew on each call, so a caller that needs it often should keep the
// result. Where two matching rules weigh the same, the later one wins, so the order of the three
// parts counts once their selectors overlap.
QString registers() { return withPalette(kRegisterPages) + busyButtons() + movementKinds(); }

}  // namespace stylesheet
