#pragma once
// Our ESC/POS command generator for 80 mm receipt printers (558 printable dots, 48 characters a line in the
// normal font). It builds one ticket in memory; nothing is ever read back from the printer, so the style the
// printer is in is tracked here and only the differences are sent. The tracker holds what the printer
// holds: a justification (ESC a) is sent only at the start of a line, where printers take it; a row is
// left-justified and places its columns by absolute position. Every ticket selects the code table WPC1252
// (ESC t 16) before anything else it sends (after the reset, which forgets it).
//
//   printing::EscPosGenerator g;
//   g.reset();
//   g.text("ORDEN #12", printing::styles(printing::PosAlign::center, true, 2, 2));
//   g.row({{"2x Hamburguesa", 8, bold}, {"$240.00", 4, boldRight}});
//   g.feedAndCut();
//   QByteArray bytes = g.takeBytes();
//
// Text goes out as Latin-1 after a few typographic replacements. Control characters in text are dropped,
// so that no text from data or typed at the counter can carry printer commands. A character Latin-1 has
// no byte for is printed as "?" (counted in replacedCharacters()) rather than losing the whole ticket.

#include <QByteArray>

#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace printing {

// A failure that loses the whole ticket (for example a row whose widths do not add up).
class TicketError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class PosAlign { left, center, right };

struct PosStyles {
    bool bold = false;
    bool reverse = false;
    PosAlign align = PosAlign::left;
    int height = 1;  // 1 or 2
    int width = 1;   // 1 or 2
    bool operator==(const PosStyles&) const = default;
};

// Shorthand: styles(center, bold, 2, 2).
constexpr PosStyles styles(PosAlign align, bool bold = false, int height = 1, int width = 1, bool reverse = false) {
    return PosStyles{bold, reverse, align, height, width};
}

struct PosColumn {
    std::string text;  // UTF-8
    int width = 12;    // twelfths of the line
    PosStyles styles;
};

// A 1-bit raster: dots[y * width + x] != 0 where a dot prints.
struct MonoImage {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> dots;
    bool dot(int x, int y) const { return dots[std::size_t(y) * std::size_t(width) + std::size_t(x)] != 0; }
};

// The bytes a text goes out as. Adds to *replaced the number of characters printed as "?".
QByteArray encodeTicketText(std::string_view utf8, int* replaced = nullptr);

class EscPosGenerator {
public:
    static constexpr int kPaperDots = 558;
    static constexpr int kCharsPerLine = 48;
    static constexpr double kCharDots = 558.0 / 48.0;  // 11.625
    static constexpr int kColumnGap = 5;

    EscPosGenerator() { out_.reserve(4096); }

    void reset();                                               // ESC @, then ESC t 16
    void setStyles(const PosStyles& s);                         // only the differences, then FS .;
                                                                // the alignment only at a line start
    void text(std::string_view utf8, const PosStyles& s = {});  // one text line
    void emptyLine(const PosStyles& s = {}) { text({}, s); }
    void hr();                                        // 48 "-" in the default style
    void row(const std::vector<PosColumn>& columns);  // throws TicketError
    void lf(int count = 1);                           // bare line feeds
    void feedAndCut();                                // five LF, GS V "0"
    void image(const MonoImage& img);                 // 24-dot bands, centred

    const PosStyles& currentStyles() const { return current_; }
    int replacedCharacters() const { return replaced_; }
    const QByteArray& bytes() const { return out_; }
    QByteArray takeBytes() { return std::move(out_); }

private:
    void selectCodeTable();
    void latchAlignment(PosAlign align);
    void position(int dots);
    void printed(const QByteArray& text);
    void newLine();
    QByteArray out_;
    PosStyles current_;
    bool lineStart_ = true;  // nothing printed and the position not moved since the last LF
    bool codeTableSelected_ = false;
    int replaced_ = 0;
};

}  // namespace printing
