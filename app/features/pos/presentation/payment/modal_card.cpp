/*
 * Reads the dollar price from the terminal context, and reports it missing only inside a viewkit
 * scope.
 */
#include "features/pos/presentation/payment/modal_card.h"

#include "features/pos/services/terminal_context.h"
#include "viewkit/scope.h"

std::optional<double> knownDollarPrice(const QObject* context) { return TerminalContext::of(context).dollarPrice(); }

bool dollarPriceMissing(const QObject* context) {
    return viewkit::Scope::maybeOf(context) && !knownDollarPrice(context);
}
