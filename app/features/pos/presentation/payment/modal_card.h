#pragma once
// The payment dialogs' card (the kit's ModalCard) and the dollar price they count with.

#include "components/modal_card.h"

#include <optional>

// The dollar price of the terminal above `context` (its TerminalContext); none while the organisation has
// not loaded.
std::optional<double> knownDollarPrice(const QObject* context);
// Whether the views under `context` belong to a terminal whose organisation has not loaded yet: dollars are
// then not taken (a made-up price would change what the customer gets back). A dialog opened outside any
// terminal counts at the price its opener gives.
bool dollarPriceMissing(const QObject* context);
// Why dollar rows are off while the organisation's price is unknown.
inline constexpr const char* kNoDollarPrice = "Sin precio del dólar: la organización no ha cargado.";
