#pragma once
// The payment dialogs' card (the kit's ModalCard) and the dollar price they count with.

#include "components/modal_card.h"

#include <optional>

// The organisation's dollar price for views under `context`: the loaded organisation's, else 20.
double loadedDollarPrice(const QObject* context);
// The loaded organisation's dollar price; none while it is not loaded.
std::optional<double> knownDollarPrice(const QObject* context);
// Whether the views under `context` belong to an organisation that has not loaded yet: dollars are then
// not taken (a made-up price would change what the customer gets back).
bool dollarPriceMissing(const QObject* context);
// Why dollar rows are off while the organisation's price is unknown.
inline constexpr const char* kNoDollarPrice = "Sin precio del dólar: la organización no ha cargado.";
