/*
 * Turns style sheet text with named colours into text that Qt can parse. A single table maps each
 * name to its colour; it is filled on first use and only read afterwards. withPalette() walks the
 * text once from left to right, copies what lies between the colour marks and looks up each mark
 * through paletteColour(), which other code can also call for a single colour. A name missing from
 * the table comes back as an invalid colour, and that is how withPalette() knows to leave the mark
 * in place.
 */
#include "themes/style_sheet_rules.h"

#include "common/form_palette.h"

#include <QHash>
#include <QRegularExpression>

namespace stylesheet {

namespace {

// The table lives inside the function, so it is filled on the first lookup and not at program
// start, and C++ makes that first fill happen once even with several threads. A palette constant
// can be used as `@name` only if it has an entry here.
const QHash<QString, QColor>& colours() {
    using namespace formpalette;
    // Names are case-sensitive and must be a letter followed by letters or digits, as the pattern
    // in withPalette() reads no other characters. If a name were entered twice, the later entry
    // would replace the earlier.
    static const QHash<QString, QColor> table{
        {"background", kBackground},
        {"surface", kSurface},
        {"field", kField},
        {"fieldLight", kFieldLight},
        {"fieldLine", kFieldLine},
        {"fieldLineDark", kFieldLineDark},
        {"text", kText},
        {"muted", kMuted},
        {"textDark", kTextDark},
        {"mutedDark", kMutedDark},
        {"gold", kGold},
        {"goldDeep", kGoldDeep},
        {"onGold", kOnGold},
        {"amber", kAmber},
        {"blue", kBlue},
        {"white", kWhite},
        {"black", kBlack},
        {"menuGround", kMenuGround},
        {"groundDeep", kGroundDeep},
        {"groundLow", kGroundLow},
        {"groundPanel", kGroundPanel},
        {"groundRaised", kGroundRaised},
        {"groundHigh", kGroundHigh},
        {"groundHigher", kGroundHigher},
        {"groundTop", kGroundTop},
        {"slate400", kSlate400},
        {"slate500", kSlate500},
        {"slate600", kSlate600},
        {"slate700", kSlate700},
        {"darkGoldenrod", kDarkGoldenrod},
        {"goldBright", kGoldBright},
        {"coolGrey050", kCoolGrey050},
        {"coolGrey100", kCoolGrey100},
        {"coolGrey200", kCoolGrey200},
        {"coolGrey300", kCoolGrey300},
        {"coolGrey400", kCoolGrey400},
        {"coolGrey500", kCoolGrey500},
        {"coolGrey600", kCoolGrey600},
        {"coolGrey700", kCoolGrey700},
        {"pageLight", kPageLight},
        {"pageLighter", kPageLighter},
        {"paneLight", kPaneLight},
        {"hairline", kHairline},
        {"pageGrey", kPageGrey},
        {"paneWhite", kPaneWhite},
        {"tileHover", kTileHover},
        {"tilePressed", kTilePressed},
        {"bluePressed", kBluePressed},
        {"blueTint", kBlueTint},
        {"redTint", kRedTint},
        {"hoverLight", kHoverLight},
        {"hoverPale", kHoverPale},
        {"amberPale", kAmberPale},
        {"amberDark", kAmberDark},
        {"umber", kUmber},
        {"burntAmber", kBurntAmber},
        {"slate300", kSlate300},
        {"mutedDim", kMutedDim},
        {"keyDisabled", kKeyDisabled},
        {"keyDisabledText", kKeyDisabledText},
        {"grey50", kGrey50},
        {"grey100", kGrey100},
        {"grey200", kGrey200},
        {"grey300", kGrey300},
        {"grey400", kGrey400},
        {"grey500", kGrey500},
        {"grey600", kGrey600},
        {"grey700", kGrey700},
        {"grey800", kGrey800},
        {"grey900", kGrey900},
        {"blueGrey50", kBlueGrey50},
        {"blueGrey100", kBlueGrey100},
        {"blueGrey200", kBlueGrey200},
        {"blueGrey300", kBlueGrey300},
        {"blueGrey400", kBlueGrey400},
        {"blueGrey500", kBlueGrey500},
        {"blueGrey600", kBlueGrey600},
        {"blueGrey700", kBlueGrey700},
        {"blueGrey800", kBlueGrey800},
        {"blueGrey900", kBlueGrey900},
        {"red50", kRed50},
        {"red200", kRed200},
        {"red400", kRed400},
        {"red600", kRed600},
        {"red700", kRed700},
        {"red800", kRed800},
        {"red900", kRed900},
        {"green50", kGreen50},
        {"green100", kGreen100},
        {"green200", kGreen200},
        {"green300", kGreen300},
        {"green400", kGreen400},
        {"green600", kGreen600},
        {"green700", kGreen700},
        {"green800", kGreen800},
        {"green900", kGreen900},
        {"blue50", kBlue50},
        {"blue100", kBlue100},
        {"blue200", kBlue200},
        {"blue400", kBlue400},
        {"blue700", kBlue700},
        {"blue800", kBlue800},
        {"blue900", kBlue900},
        {"amber50", kAmber50},
        {"amber100", kAmber100},
        {"amber200", kAmber200},
        {"amber300", kAmber300},
        {"amber500", kAmber500},
        {"amber600", kAmber600},
        {"amber800", kAmber800},
        {"ochre", kOchre},
        {"orange200", kOrange200},
        {"orange400", kOrange400},
        {"orange500", kOrange500},
        {"orange600", kOrange600},
        {"orange700", kOrange700},
        {"orange800", kOrange800},
        {"orange900", kOrange900},
        {"deepOrange700", kDeepOrange700},
        {"purple600", kPurple600},
        {"purple800", kPurple800},
        {"brown700", kBrown700},
    };
    return table;
}

}  // namespace

// value() returns a default QColor, which is invalid, for a missing name, and unlike a writing
// lookup it adds nothing to the shared table.
QColor paletteColour(const QString& name) { return colours().value(name); }

// The output is never scanned again, so inserted text cannot be taken for another mark. Style
// sheet comments get no special treatment: a known `@name` inside one is replaced too. Text
// without marks comes back unchanged.
QString withPalette(const char* rules) {
    // Compiled once and reused. The name takes as many letters and digits as it can, so `@grey500`
    // is never read as `@grey50` followed by a 0. The alpha is optional and limited to three
    // digits but not to 255, so whoever writes a rule must keep it in range.
    static const QRegularExpression token(QStringLiteral("@([A-Za-z][A-Za-z0-9]*)(?:/([0-9]{1,3}))?"));
    // Decoded before matching, because the match positions used below count QString characters and
    // not UTF-8 bytes.
    const QString text = QString::fromUtf8(rules);
    QString out;
    // Only a first estimate that saves regrowth: an rgba() value is longer than its mark, and the
    // string still grows when needed.
    out.reserve(text.size());
    // Start of the text not yet copied; everything before it is already in the output.
    qsizetype from = 0;
    for (auto it = token.globalMatch(text); it.hasNext();) {
        const auto m = it.next();
        // Copies the plain text before the mark. In `color: @muted;` the mark starts at 7, so
        // `color: ` is copied, `from` then moves to 13 and the final `;` is left for the copy
        // after the loop.
        out += QStringView(text).mid(from, m.capturedStart() - from);
        const QColor c = paletteColour(m.captured(1));
        // An unknown name is put back whole, with its `/A` part if it had one. For a colour of red
        // 10, green 20 and blue 30, a mark with `/45` becomes `rgba(10,20,30,45)` and one without
        // becomes `#0A141E`. The alpha is the one written in the rule, so any alpha held by the
        // palette colour itself is ignored in both forms.
        if (!c.isValid())
            out += m.captured(0);
        else if (m.hasCaptured(2))
            out += QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(m.captured(2));
        else
            out += c.name(QColor::HexRgb).toUpper();
        from = m.capturedEnd();
    }
    // The rest after the last mark, or the whole text when there was none. Without this step the
    // closing part of the last rule would be lost.
    out += QStringView(text).mid(from);
    return out;
}

}  // namespace stylesheet
