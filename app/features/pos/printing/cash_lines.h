#pragma once
// The bills and coins of a cash count as the receipt and the invoice ticket print them.

#include "features/pos/printing/escpos.h"
#include "features/sales/domain/entities/cash_breakdown.h"

namespace printing {

// An empty line, "EFECTIVO RECIBIDO", each peso count above 0 from the largest denomination down, then
// the one-dollar bills under "DOLARES RECIBIDOS" when there are any.
void cashBreakdownLines(EscPosGenerator& g, const CashBreakdown& cash);

}  // namespace printing
