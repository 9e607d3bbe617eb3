/*
 * Turns printer bytes into text that can be read, searched and compared. dumpEscPos walks the
 * bytes once from the front: at each position it tries the known commands, then a line feed, then
 * printable text, and falls back to hex, so each step consumes at least one byte and the walk
 * ends. matchesGolden runs that dump and either stores it or compares it whole with a stored file,
 * while contains looks for a fragment in a dump already made.
 */
#pragma once
// A readable, lossless rendering of ESC/POS bytes for golden files and failure messages: the commands the
// tickets use become <TAGS>, printable ASCII stays, every other byte is {XX}, and each LF ends a line.

#include <QByteArray>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace testprinting {

// Whether a ticket's dump holds `needle` (a run of lines, tags included).
inline bool contains(const std::string& haystack, const std::string& needle) {
    return haystack.find(needle) != std::string::npos;
}

inline std::string hex(unsigned char b) {
    char buf[8];
    // The longest result, such as "{FF}", takes four characters and the terminator, which fits the
    // buffer.
    std::snprintf(buf, sizeof buf, "{%02X}", b);
    return buf;
}

inline std::string dumpEscPos(const QByteArray& bytes) {
    std::string out;
    const auto n = std::size_t(bytes.size());
    // Plain char may be signed, in which case 0xD7 would read as a negative number and break both
    // the comparisons and the position arithmetic.
    auto at = [&](std::size_t i) { return static_cast<unsigned char>(bytes[qsizetype(i)]); };
    std::size_t i = 0;
    while (i < n) {
        const unsigned char b = at(i);
        // These guards keep the look-ahead inside the array. A command cut off at the end of the
        // data matches no pattern and comes out byte by byte.
        const bool has1 = i + 1 < n, has2 = i + 2 < n, has3 = i + 3 < n;
        if (b == 0x1B && has1 && at(i + 1) == 0x40) {
            out += "<RESET>";
            i += 2;
            continue;
        }
        if (b == 0x1B && has3 && at(i + 1) == 0x24) {
            // The position is sent low byte first: D7 01 gives 215 + 256 x 1 = 471.
            out += "<POS " + std::to_string(at(i + 2) + 256 * at(i + 3)) + ">";
            i += 4;
            continue;
        }
        // The range check also protects the index into "LCR". Another operand falls through and is
        // shown as raw bytes.
        if (b == 0x1B && has2 && at(i + 1) == 0x61 && at(i + 2) >= '0' && at(i + 2) <= '2') {
            out += std::string("<ALIGN ") + "LCR"[at(i + 2) - '0'] + ">";
            i += 3;
            continue;
        }
        if (b == 0x1B && has2 && at(i + 1) == 0x45 && at(i + 2) <= 1) {
            out += at(i + 2) ? "<BOLD>" : "</BOLD>";
            i += 3;
            continue;
        }
        if (b == 0x1D && has2 && at(i + 1) == 0x42 && at(i + 2) <= 1) {
            out += at(i + 2) ? "<REV>" : "</REV>";
            i += 3;
            continue;
        }
        if (b == 0x1D && has2 && at(i + 1) == 0x21) {
            // The low four bits hold the height and the high four the width, each less one. The
            // tag reads height x width, so 0x01 becomes "2x1": double height, normal width.
            const unsigned char s = at(i + 2);
            out += "<SIZE " + std::to_string((s & 0x0F) + 1) + "x" + std::to_string((s >> 4) + 1) + ">";
            i += 3;
            continue;
        }
        if (b == 0x1C && has1 && at(i + 1) == 0x2E) {
            out += "<FS.>";
            i += 2;
            continue;
        }
        if (b == 0x1B && has2 && at(i + 1) == 0x74) {
            out += "<CODETABLE " + std::to_string(at(i + 2)) + ">";
            i += 3;
            continue;
        }
        if (b == 0x1D && has2 && at(i + 1) == 0x56 && at(i + 2) == 0x30) {
            out += "<CUT>";
            i += 3;
            continue;
        }
        if (b == 0x1B && has2 && at(i + 1) == 0x33) {
            out += "<LINESPACING " + std::to_string(at(i + 2)) + ">";
            i += 3;
            continue;
        }
        if (b == 0x1B && has1 && at(i + 1) == 0x32) {
            out += "<LINESPACING default>";
            i += 2;
            continue;
        }
        if (b == 0x1B && i + 4 < n && at(i + 1) == 0x2A && at(i + 2) == 0x21) {
            const std::size_t width = at(i + 3) + 256u * at(i + 4);
            out += "<BAND24 " + std::to_string(width) + ">";
            i += 5;
            // Each column of a 24-dot band takes three bytes. The second condition stops at the
            // end of the data, so a truncated band comes out short instead of reading past it.
            for (std::size_t k = 0; k < width * 3 && i < n; ++k, ++i) {
                char buf[4];
                std::snprintf(buf, sizeof buf, "%02X", at(i));
                out += buf;
            }
            continue;
        }
        if (b == '\n') {
            out += "{0A}\n";
            ++i;
            continue;
        }
        // A literal '<' or '{' is written as hex ({3C} or {7B}), so ticket text can't be mistaken
        // for a tag or an escaped byte.
        if (b >= 0x20 && b < 0x7F && b != '<' && b != '{') {
            out += char(b);
            ++i;
            continue;
        }
        out += hex(b);
        ++i;
    }
    return out;
}

// Compares the dump of `bytes` with golden/<name>.txt. With UPDATE_GOLDEN=1 in the environment the file is
// written instead (review every change to a golden file by hand).
inline ::testing::AssertionResult matchesGolden(const QByteArray& bytes, const std::string& name) {
    const std::string path = std::string(PRINTING_GOLDEN_DIR) + "/" + name + ".txt";
    const std::string actual = dumpEscPos(bytes);
    // Any non-empty value switches to writing, "0" included. Nothing is compared in that mode.
    if (!qgetenv("UPDATE_GOLDEN").isEmpty()) {
        // Binary mode here and in the read below keeps line ends as they are on every platform, so
        // the comparison is byte for byte.
        std::ofstream(path, std::ios::binary) << actual;
        return ::testing::AssertionSuccess();
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) return ::testing::AssertionFailure() << "missing golden file " << path;
    std::stringstream ss;
    ss << in.rdbuf();
    if (ss.str() == actual) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "ticket differs from " << path << "\n--- actual ---\n" << actual;
}

}  // namespace testprinting
