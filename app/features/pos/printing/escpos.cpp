#include "features/pos/printing/escpos.h"

#include <cmath>

namespace printing {
namespace {

// Next code point of UTF-8 text; malformed bytes give U+FFFD and advance by one.
char32_t nextCodePoint(std::string_view s, std::size_t& i) {
    const auto b0 = static_cast<unsigned char>(s[i]);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    int len = 0;
    char32_t cp = 0;
    if ((b0 & 0xE0) == 0xC0) {
        len = 2;
        cp = b0 & 0x1F;
    } else if ((b0 & 0xF0) == 0xE0) {
        len = 3;
        cp = b0 & 0x0F;
    } else if ((b0 & 0xF8) == 0xF0) {
        len = 4;
        cp = b0 & 0x07;
    } else {
        ++i;
        return 0xFFFD;
    }
    if (i + std::size_t(len) > s.size()) {
        ++i;
        return 0xFFFD;
    }
    for (int k = 1; k < len; ++k) {
        const auto b = static_cast<unsigned char>(s[i + std::size_t(k)]);
        if ((b & 0xC0) != 0x80) {
            ++i;
            return 0xFFFD;
        }
        cp = (cp << 6) | (b & 0x3F);
    }
    i += std::size_t(len);
    return cp;
}

bool isControl(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

QByteArray encodeTicketText(std::string_view utf8, int* replaced) {
    QByteArray out;
    out.reserve(qsizetype(utf8.size()));
    std::size_t i = 0;
    while (i < utf8.size()) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        if (b >= 0x20 && b < 0x7F) {  // the common case: printable ASCII
            out.append(char(b));
            ++i;
            continue;
        }
        char32_t c = nextCodePoint(utf8, i);
        switch (c) {
            case 0x2019:
            case 0x00B4: c = U'\''; break;
            case 0x00BB: c = U'"'; break;
            case 0x00A0: c = U' '; break;
            case 0x2022: c = U'.'; break;
            default: break;
        }
        if (isControl(c)) continue;  // never let text carry printer commands
        if (c <= 0xFF) {
            out.append(char(c));
        } else {
            out.append('?');
            if (replaced) ++*replaced;
        }
    }
    return out;
}

void EscPosGenerator::reset() {
    out_.append("\x1B\x40", 2);
    // The printer is back to its defaults, its code table included.
    current_ = PosStyles{};
    codeTableSelected_ = false;
    lineStart_ = true;
    selectCodeTable();
}

void EscPosGenerator::selectCodeTable() {
    if (codeTableSelected_) return;
    // WPC1252 agrees with Latin-1 on every byte a ticket can carry (0x80-0x9F are control characters and
    // never sent); the factory default, PC437, would print "ñ" as "±".
    out_.append("\x1B\x74\x10", 3);
    codeTableSelected_ = true;
}

void EscPosGenerator::latchAlignment(PosAlign align) {
    // A printer takes a justification only at the start of a line and ignores it elsewhere; sent mid-line
    // it would change nothing but our idea of the printer's state.
    selectCodeTable();
    if (!lineStart_ || align == current_.align) return;
    out_.append("\x1B\x61", 2);
    out_.append(align == PosAlign::left ? '0' : align == PosAlign::center ? '1' : '2');
    current_.align = align;
}

void EscPosGenerator::setStyles(const PosStyles& s) {
    selectCodeTable();
    latchAlignment(s.align);
    if (s.bold != current_.bold) {
        out_.append("\x1B\x45", 2);
        out_.append(s.bold ? '\x01' : '\x00');
    }
    if (s.reverse != current_.reverse) {
        out_.append("\x1D\x42", 2);
        out_.append(s.reverse ? '\x01' : '\x00');
    }
    if (s.height != current_.height || s.width != current_.width) {
        out_.append("\x1D\x21", 2);
        out_.append(char(16 * (s.width - 1) + (s.height - 1)));
    }
    out_.append("\x1C\x2E", 2);
    const PosAlign held = current_.align;
    current_ = s;
    current_.align = held;
}

void EscPosGenerator::position(int dots) {
    selectCodeTable();
    out_.append("\x1B\x24", 2);
    out_.append(char(dots % 256));
    out_.append(char(dots / 256));
    if (dots != 0) lineStart_ = false;  // the print position left the start of the line
}

void EscPosGenerator::printed(const QByteArray& text) {
    out_.append(text);
    if (!text.isEmpty()) lineStart_ = false;
}

void EscPosGenerator::newLine() {
    out_.append('\n');
    lineStart_ = true;
}

void EscPosGenerator::text(std::string_view utf8, const PosStyles& s) {
    position(0);
    setStyles(s);
    printed(encodeTicketText(utf8, &replaced_));
    newLine();
}

void EscPosGenerator::hr() { text(std::string(kCharsPerLine, '-'), PosStyles{}); }

void EscPosGenerator::lf(int count) {
    selectCodeTable();
    for (int i = 0; i < count; ++i) newLine();
}

void EscPosGenerator::feedAndCut() {
    lf(5);  // a line start again: nothing is left to print on the cut line
    out_.append("\x1D\x56\x30", 3);
}

void EscPosGenerator::row(const std::vector<PosColumn>& columns) {
    int sum = 0;
    for (const auto& c : columns) sum += c.width;
    if (sum != 12) throw TicketError("Total columns width must be equal to 12");
    for (const auto& c : columns) {
        if (c.width < 1 || c.width > 12) throw TicketError("Column width must be between 1..12");
    }

    std::vector<QByteArray> texts;
    texts.reserve(columns.size());
    for (const auto& c : columns) texts.push_back(encodeTicketText(c.text, &replaced_));

    const double dotsPerTwelfth = double(kPaperDots) / 12.0;
    for (;;) {
        // The columns are placed by absolute position, from the left edge: the line is left-justified,
        // and a column's own alignment only decides where its text starts.
        latchAlignment(PosAlign::left);
        bool more = false;
        std::vector<QByteArray> rest(columns.size());
        int w0 = 0;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const PosColumn& col = columns[i];
            const int w1 = w0 + col.width;
            const double start = w0 == 0 ? 0.0 : w0 * dotsPerTwelfth - 1.0;
            const double end = w1 * dotsPerTwelfth - 1.0 - kColumnGap;
            const double charDots = kCharDots * col.styles.width;
            int capacity = int(std::floor((end - start) / charDots));
            if (capacity < 1) capacity = 1;

            QByteArray here = texts[i];
            if (here.size() > capacity) {
                rest[i] = here.mid(capacity);
                here.truncate(capacity);
                more = true;
            }
            const double textDots = double(here.size()) * charDots;
            double p = start;
            if (col.styles.align == PosAlign::right)
                p = end - textDots;
            else if (col.styles.align == PosAlign::center)
                p = start + (end - start) / 2.0 - textDots / 2.0;
            if (p < 0) p = 0;
            position(int(std::floor(p + 0.5)));
            setStyles(col.styles);
            printed(here);
            w0 = w1;
        }
        newLine();
        if (!more) break;
        texts = std::move(rest);
    }
}

void EscPosGenerator::image(const MonoImage& img) {
    setStyles(styles(PosAlign::center));
    out_.append("\x1B\x33\x10", 3);
    const int bands = img.height / 24 + 1;  // the last band is padded; a whole blank one when it fits exactly
    for (int band = 0; band < bands; ++band) {
        out_.append("\x1B\x2A\x21", 3);
        lineStart_ = false;  // a band is print data
        out_.append(char(img.width % 256));
        out_.append(char(img.width / 256));
        const int y0 = band * 24;
        for (int x = 0; x < img.width; ++x) {
            for (int k = 0; k < 3; ++k) {
                unsigned char byte = 0;
                for (int bit = 0; bit < 8; ++bit) {
                    const int y = y0 + k * 8 + bit;
                    if (y < img.height && img.dot(x, y)) byte |= static_cast<unsigned char>(0x80 >> bit);
                }
                out_.append(char(byte));
            }
        }
        newLine();
    }
    out_.append("\x1B\x32", 2);
}

}  // namespace printing
