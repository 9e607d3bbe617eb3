#include "features/pos/printing/cash_lines.h"

#include <string>

namespace printing {

void cashBreakdownLines(EscPosGenerator& g, const CashBreakdown& cash) {
    g.emptyLine(styles(PosAlign::center));
    g.text("EFECTIVO RECIBIDO", styles(PosAlign::left, true));
    const std::pair<const char*, std::int64_t> pesos[] = {
        {"bill1000", cash.bill1000}, {"bill500", cash.bill500}, {"bill200", cash.bill200},
        {"bill100", cash.bill100},   {"bill50", cash.bill50},   {"bill20", cash.bill20},
        {"coin10", cash.coin10},     {"coin5", cash.coin5},     {"coin2", cash.coin2},
        {"coin1", cash.coin1},
    };
    for (const auto& [key, count] : pesos) {
        if (count > 0) g.text(std::string("  ") + key + " x " + std::to_string(count), PosStyles{});
    }
    if (cash.dollar1 > 0) {
        g.emptyLine(styles(PosAlign::center));
        g.text("DOLARES RECIBIDOS", styles(PosAlign::left, true));
        g.text("  dollar1 x " + std::to_string(cash.dollar1), PosStyles{});
    }
}

}  // namespace printing
