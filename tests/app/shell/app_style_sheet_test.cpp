// The application's one style sheet: palette colours put in by name, every name known, text Qt can parse,
// and looks that follow a widget's properties when they change.
#include "common/form_palette.h"
#include "themes/app_style_sheet.h"
#include "themes/style_sheet_rules.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Follows the style sheet from colour names to painted widgets: names are replaced by values, the
// finished sheet is searched for leftovers and given to Qt, and widgets are asked for the colours
// they ended up with. The later tests set the sheet on the shared qApp and put the previous one
// back, so that other tests in the process keep their looks.
struct PaletteCase {
    const char* rules;
    const char* expected;
};

class WithPalette : public ::testing::TestWithParam<PaletteCase> {};

TEST_P(WithPalette, PutsInTheNamedColours) {
    EXPECT_EQ(stylesheet::withPalette(GetParam().rules).toStdString(), GetParam().expected);
}

// A plain name becomes hex; a name with /n becomes rgba with n as alpha, so @blue/40 turns #1E88E5
// into 30,136,229 with alpha 40. Even /255 keeps the rgba form. An unknown name stays as written.
INSTANTIATE_TEST_SUITE_P(
    Rules, WithPalette,
    ::testing::Values(
        PaletteCase{"QLabel { color: @green800; }", "QLabel { color: #2E7D32; }"},
        PaletteCase{"a { color: @blue; background: @groundDeep; }", "a { color: #1E88E5; background: #11171D; }"},
        PaletteCase{"a { background: @blue/40; }", "a { background: rgba(30,136,229,40); }"},
        PaletteCase{"a { border: 1px solid @white/255; }", "a { border: 1px solid rgba(255,255,255,255); }"},
        PaletteCase{"a { color: @noSuchColour; }", "a { color: @noSuchColour; }"},
        PaletteCase{"a { color: #123456; }", "a { color: #123456; }"}, PaletteCase{"", ""}));

TEST(AppStyleSheet, NamesOnlyKnownColours) {
    const QString sheet = appStyleSheet();
    // Since unknown names are left in place, any @name still found here is one the palette lacks.
    const auto left = QRegularExpression(QStringLiteral("@[A-Za-z][A-Za-z0-9]*")).match(sheet);
    EXPECT_FALSE(left.hasMatch()) << "unknown colour " << left.captured(0).toStdString();
}

TEST(AppStyleSheet, QtParsesIt) {
    // Static because the handler is a plain function pointer, so its lambda cannot capture a
    // local. Cleared because a repeated run would keep the old entries.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { warnings << m; });
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(appStyleSheet());
    {
        QLabel label;
        // Polishing makes Qt apply the sheet to a widget without showing it, while the handler is
        // still collecting.
        label.ensurePolished();
    }
    qApp->setStyleSheet(before);
    qInstallMessageHandler(previous);
    for (const QString& w : warnings)
        EXPECT_FALSE(w.contains(QStringLiteral("parse"), Qt::CaseInsensitive)) << w.toStdString();
}

// A look that depends on a property: the widget takes the new colour once restyled.
TEST(AppStyleSheet, LooksFollowPropertiesAfterRestyle) {
    const QString before = qApp->styleSheet();
    qApp->setStyleSheet(appStyleSheet());
    {
        QLabel figure;
        setLook(&figure, "countEntered");
        figure.setProperty("state", "short");
        figure.ensurePolished();
        EXPECT_EQ(figure.palette().color(QPalette::WindowText), formpalette::kRed800);
        // Qt does not re-evaluate property selectors when a dynamic property changes, so the new
        // colour needs the restyle call.
        figure.setProperty("state", "ok");
        restyle(&figure);
        EXPECT_EQ(figure.palette().color(QPalette::WindowText), formpalette::kGreen800);

        QPushButton chip;
        setLook(&chip, "categoryChip");
        chip.ensurePolished();
        EXPECT_EQ(chip.palette().color(QPalette::ButtonText), formpalette::kWhite);
        chip.setProperty("selected", true);
        restyle(&chip);
        EXPECT_EQ(chip.palette().color(QPalette::ButtonText), formpalette::kBlack);
    }
    qApp->setStyleSheet(before);
}

}  // namespace
