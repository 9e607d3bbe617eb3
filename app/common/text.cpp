/*
 * Folds both texts through QString and compares the resulting UTF-8 bytes, so equality and
 * containment follow the same rules and accents still count.
 */
#include "common/text.h"

#include <QString>

namespace corvane::text {

std::string foldCase(std::string_view utf8) {
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size())).toCaseFolded().toStdString();
}

bool equalsIgnoringCase(std::string_view a, std::string_view b) { return foldCase(a) == foldCase(b); }

bool containsIgnoringCase(std::string_view haystack, std::string_view needle) {
    return foldCase(haystack).find(foldCase(needle)) != std::string::npos;
}

}  // namespace corvane::text
