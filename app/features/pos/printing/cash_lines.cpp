/*
 * Walks the table of denominations, so its order is the order on paper, and appends the lines to
 * the caller's generator.
 */
#include "features/pos/printing/cash_lines.h"

#include <string>

namespace printing {

void cashBreakdownLines(EscPosGenerator& g, const CashBreakdown& cash) {
    g.emptyLine(styles(PosAlign::center));
    g.text("EFECTIVO RECIBIDO", styles(PosAlign::left, true));
    for (const CashDenomination& d : kCashDenominations) {
        // The count is a pointer to member, so one loop can read a different field for each
        // denomination.
        const std::int64_t count = cash.*d.count;
        if (!d.isDollar() && count > 0) g.text(std::string("  ") + d.key + " x " + std::to_string(count), PosStyles{});
    }
    if (cash.dollar1 > 0) {
        g.emptyLine(styles(PosAlign::center));
        g.text("DOLARES RECIBIDOS", styles(PosAlign::left, true));
        g.text("  dollar1 x " + std::to_string(cash.dollar1), PosStyles{});
    }
}

}  // namespace printing
