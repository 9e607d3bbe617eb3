#pragma once
// Tickets read back the way an ESC/POS printer reads them: a justification (ESC a) takes effect only at the
// start of a line and is ignored elsewhere, bytes above 0x7F print from the code table last selected (ESC t;
// PC437 after ESC @ and at power-on), and each cut (GS V) is counted.
//
//   const PrinterReading r = readAsAPrinter(bytes);
//   EXPECT_EQ(alignmentOf(r, "TOTAL: "), 'L') << describe(r);

#include <QByteArray>

#include <string>
#include <vector>

namespace testprinting {

struct PrintedLine {
    char align = 'L';  // the justification the printer applied: L, C or R
    std::string text;  // what printed, columns placed by position separated by " | "
};

// What a printer makes of a byte stream.
struct PrinterReading {
    std::vector<PrintedLine> lines;
    int ignoredAlignments = 0;      // ESC a that came in the middle of a line
    int codeTableAtFirstText = -1;  // the table in effect when the first character printed
    int bytesFromAnotherTable = 0;  // bytes above 0x7F printed while WPC1252 (16) was not selected
    int bytesFromWpc1252 = 0;       // bytes above 0x7F printed from WPC1252
    std::string unknown;            // a byte sequence this reader does not know, if any
    int cuts = 0;                   // paper cuts (GS V)
};

inline PrinterReading readAsAPrinter(const QByteArray& bytes) {
    PrinterReading r;
    char align = 'L';
    int table = 0;
    bool lineStart = true;
    PrintedLine line;
    const auto n = qsizetype(bytes.size());
    auto at = [&](qsizetype i) { return i < n ? static_cast<unsigned char>(bytes[i]) : 0; };
    qsizetype i = 0;
    while (i < n) {
        const unsigned char b = at(i);
        const unsigned char c1 = at(i + 1), c2 = at(i + 2);
        if (b == 0x1B && c1 == 0x40) {  // ESC @: back to the defaults
            align = 'L';
            table = 0;
            lineStart = true;
            i += 2;
        } else if (b == 0x1B && c1 == 0x74) {  // ESC t n
            table = c2;
            i += 3;
        } else if (b == 0x1B && c1 == 0x61) {  // ESC a n
            const int v = c2 >= '0' ? c2 - '0' : c2;
            if (lineStart)
                align = "LCR"[v];
            else
                ++r.ignoredAlignments;
            i += 3;
        } else if (b == 0x1B && c1 == 0x24) {  // ESC $ nL nH
            const int position = c2 + 256 * at(i + 3);
            if (position != 0) {
                lineStart = false;
                if (!line.text.empty()) line.text += " | ";
            }
            i += 4;
        } else if (b == 0x1D && c1 == 0x56) {  // GS V m: cut
            ++r.cuts;
            i += 3;
        } else if ((b == 0x1B && (c1 == 0x45 || c1 == 0x33)) || (b == 0x1D && (c1 == 0x42 || c1 == 0x21))) {
            i += 3;  // bold, line spacing, reverse, size
        } else if ((b == 0x1C && c1 == 0x2E) || (b == 0x1B && c1 == 0x32)) {
            i += 2;                                          // leave double-byte mode, default line spacing
        } else if (b == 0x1B && c1 == 0x2A && c2 == 0x21) {  // ESC * 33 nL nH: one band of a bit image
            const int width = at(i + 3) + 256 * at(i + 4);
            i += 5 + 3 * width;
            lineStart = false;
            line.text += "[image]";
        } else if (b == 0x0A) {
            line.align = align;
            r.lines.push_back(line);
            line = PrintedLine{};
            lineStart = true;
            ++i;
        } else if (b >= 0x20 && b != 0x7F) {
            if (r.codeTableAtFirstText < 0) r.codeTableAtFirstText = table;
            if (b >= 0x80) ++(table == 16 ? r.bytesFromWpc1252 : r.bytesFromAnotherTable);
            line.text += char(b);
            lineStart = false;
            ++i;
        } else {
            r.unknown = "byte " + std::to_string(b) + " at " + std::to_string(i);
            break;
        }
    }
    return r;
}

// The justification of the first line containing `text`; '?' when none does.
inline char alignmentOf(const PrinterReading& r, const std::string& text) {
    for (const auto& l : r.lines)
        if (l.text.find(text) != std::string::npos) return l.align;
    return '?';
}

inline std::string describe(const PrinterReading& r) {
    std::string out;
    for (const auto& l : r.lines) out += std::string(1, l.align) + " " + l.text + "\n";
    return out;
}

}  // namespace testprinting
