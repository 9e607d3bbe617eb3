// The generator's bytes: style changes, text lines, rows with their positions and wrapping, bit images and
// the text encoding.
#include "escpos_dump.h"
#include "features/pos/printing/escpos.h"

#include <gtest/gtest.h>

using namespace printing;
using testprinting::dumpEscPos;

namespace {

QByteArray bytesOf(std::initializer_list<int> values) {
    QByteArray b;
    for (int v : values) b.append(char(v));
    return b;
}

constexpr PosStyles kCenterBoldBig = styles(PosAlign::center, true, 2, 2);

}  // namespace

TEST(EscPosStyles, SendsOnlyWhatDiffersThenLeavesDoubleByteMode) {
    EscPosGenerator g;
    g.setStyles(kCenterBoldBig);
    // The code table first (ESC t 16), then alignment, bold, size and FS .
    EXPECT_EQ(g.bytes(), bytesOf({0x1B, 0x74, 0x10, 0x1B, 0x61, 0x31, 0x1B, 0x45, 0x01, 0x1D, 0x21, 0x11, 0x1C, 0x2E}));

    EscPosGenerator same;
    same.setStyles(PosStyles{});
    EXPECT_EQ(same.bytes(), bytesOf({0x1B, 0x74, 0x10, 0x1C, 0x2E}))
        << "the default style against the default: only FS .";

    EscPosGenerator back;
    back.setStyles(kCenterBoldBig);
    back.takeBytes();
    back.setStyles(styles(PosAlign::right, true, 2, 1, true));
    // alignment, reverse, size (width back to 1); bold unchanged
    EXPECT_EQ(back.bytes(), bytesOf({0x1B, 0x61, 0x32, 0x1D, 0x42, 0x01, 0x1D, 0x21, 0x01, 0x1C, 0x2E}));
}

TEST(EscPosText, LineIsPositionStyleTextFeed) {
    EscPosGenerator g;
    g.reset();
    g.text("Hola", styles(PosAlign::left, true));
    g.emptyLine(styles(PosAlign::center));
    g.hr();
    g.feedAndCut();
    EXPECT_EQ(dumpEscPos(g.bytes()),
              "<RESET><CODETABLE 16><POS 0><BOLD><FS.>Hola{0A}\n"
              "<POS 0><ALIGN C></BOLD><FS.>{0A}\n"
              "<POS 0><ALIGN L><FS.>------------------------------------------------{0A}\n"
              "{0A}\n{0A}\n{0A}\n{0A}\n{0A}\n<CUT>");
}

TEST(EscPosRow, EightAndFourColumnsAreLeftAtZeroAndRightEndingAt552) {
    const PosStyles bold = styles(PosAlign::left, true);
    const PosStyles boldRight = styles(PosAlign::right, true);
    EscPosGenerator g;
    g.setStyles(bold);
    g.takeBytes();
    g.row({{"Hamburguesa", 8, bold}, {"$120.00", 4, boldRight}});
    // right column: 552 - 7 x 11.625 = 470.625 -> 471 = 0x01D7
    QByteArray expected = bytesOf({0x1B, 0x24, 0x00, 0x00, 0x1C, 0x2E});
    expected += "Hamburguesa";
    // placed by position; a justification here, mid-line, would be ignored by the printer
    expected += bytesOf({0x1B, 0x24, 0xD7, 0x01, 0x1C, 0x2E});
    expected += "$120.00\n";
    EXPECT_EQ(g.bytes(), expected);
    EXPECT_EQ(g.currentStyles().align, PosAlign::left) << "the printer still holds the row's left justification";
}

TEST(EscPosRow, LongTextContinuesInItsColumnOnFurtherRows) {
    const PosStyles left = styles(PosAlign::left);
    const PosStyles right = styles(PosAlign::right);
    EscPosGenerator g;
    const std::string label(31, 'a');
    g.row({{label + std::string(31, 'b') + "cc", 8, left}, {std::string(16, '9'), 4, right}});
    // 31 characters fit the left column and 15 the right one; the rest goes to rows of their own in
    // the same columns, the other column empty (a right-aligned empty text sits at the column's end).
    EXPECT_EQ(dumpEscPos(g.bytes()), "<CODETABLE 16><POS 0><FS.>" + label +
                                         "<POS 378><FS.>999999999999999{0A}\n"
                                         "<POS 0><FS.>" +
                                         std::string(31, 'b') +
                                         "<POS 540><FS.>9{0A}\n"
                                         "<POS 0><FS.>cc<POS 552><FS.>{0A}\n");
}

TEST(EscPosRow, CentredColumnsAndDoubleWidthCapacity) {
    EscPosGenerator g;
    const PosStyles c = styles(PosAlign::center);
    g.row({{"abc", 6, c}, {"abc", 6, c}});
    // first: 0 + 273 / 2 - 17.4375 = 119.06 -> 119; second: 278 + 137 - 17.4375 = 397.56 -> 398
    EXPECT_EQ(dumpEscPos(g.bytes()), "<CODETABLE 16><POS 119><FS.>abc<POS 398><FS.>abc{0A}\n");

    EscPosGenerator wide;
    const PosStyles w2 = styles(PosAlign::left, false, 1, 2);
    wide.row({{std::string(12, 'x'), 6, w2}, {"", 6, PosStyles{}}});
    // 273 / 23.25 = 11.7 -> 11 double-width characters a row in half the line
    EXPECT_EQ(dumpEscPos(wide.bytes()),
              "<CODETABLE 16><POS 0><SIZE 1x2><FS.>xxxxxxxxxxx<POS 278><SIZE 1x1><FS.>{0A}\n"
              "<POS 0><SIZE 1x2><FS.>x<POS 278><SIZE 1x1><FS.>{0A}\n");
}

TEST(EscPosRow, WrongWidthsFailTheTicket) {
    struct Case {
        std::vector<int> widths;
        const char* message;
    };
    const Case cases[] = {
        {{8, 3}, "Total columns width must be equal to 12"},
        {{8, 5}, "Total columns width must be equal to 12"},
        {{13, -1}, "Column width must be between 1..12"},
        {{12, 0}, "Column width must be between 1..12"},
    };
    for (const Case& c : cases) {
        EscPosGenerator g;
        std::vector<PosColumn> cols;
        for (int w : c.widths) cols.push_back({"x", w, PosStyles{}});
        try {
            g.row(cols);
            ADD_FAILURE() << "no failure for " << c.message;
        } catch (const TicketError& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
    }
}

TEST(EscPosImage, BandsOf24DotsTopDotInHighBitPaddedWithBlank) {
    MonoImage img;
    img.width = 2;
    img.height = 25;
    img.dots.assign(50, 0);
    img.dots[0] = 1;           // (0, 0)
    img.dots[24 * 2 + 1] = 1;  // (1, 24)
    img.dots[9 * 2 + 0] = 1;   // (0, 9): second byte of column 0, bit 6
    EscPosGenerator g;
    g.image(img);
    QByteArray expected = bytesOf({0x1B, 0x74, 0x10, 0x1B, 0x61, 0x31, 0x1C, 0x2E, 0x1B, 0x33, 0x10});
    expected += bytesOf({0x1B, 0x2A, 0x21, 0x02, 0x00, 0x80, 0x40, 0x00, 0x00, 0x00, 0x00, 0x0A});
    expected += bytesOf({0x1B, 0x2A, 0x21, 0x02, 0x00, 0x00, 0x00, 0x00, 0x80, 0x00, 0x00, 0x0A});
    expected += bytesOf({0x1B, 0x32});
    EXPECT_EQ(g.bytes(), expected);

    MonoImage exact;
    exact.width = 1;
    exact.height = 48;
    exact.dots.assign(48, 1);
    EscPosGenerator h;
    h.image(exact);
    // two full bands and one whole blank band
    EXPECT_EQ(
        dumpEscPos(h.bytes()),
        "<CODETABLE 16><ALIGN C><FS.><LINESPACING 16><BAND24 1>FFFFFF{0A}\n<BAND24 1>FFFFFF{0A}\n<BAND24 1>000000{0A}\n"
        "<LINESPACING default>");
}

TEST(EscPosEncoding, Latin1WithTypographicReplacements) {
    struct Case {
        std::string text;
        QByteArray bytes;
        int replaced;
    };
    const Case cases[] = {
        {"Hola", "Hola", 0},
        {"¡Año!", bytesOf({0xA1, 'A', 0xF1, 'o', '!'}), 0},
        {"it’s ´x´ »y» a\u00A0b •", "it's 'x' \"y\" a b .", 0},
        {"Café crème", bytesOf({'C', 'a', 'f', 0xE9, ' ', 'c', 'r', 0xE8, 'm', 'e'}), 0},
        // characters Latin-1 has no byte for print as "?" instead of losing the ticket
        {"5 €", "5 ?", 1},
        {"“Hot” 🍔", "?Hot? ?", 3},
        {"bad \xFF byte", "bad ? byte", 1},
        // control characters never reach the printer: no command can be smuggled in through text
        {"a\x1B@b", "a@b", 0},
        {"x\x1DV0y", "xV0y", 0},
        {"line\nbreak\ttab\r", "linebreaktab", 0},
        {"c1\u009Bx\u007F", "c1x", 0},
    };
    for (const Case& c : cases) {
        int replaced = 0;
        EXPECT_EQ(encodeTicketText(c.text, &replaced), c.bytes) << c.text;
        EXPECT_EQ(replaced, c.replaced) << c.text;
    }
}
