#pragma once

#include <variant>

struct SaleInitial {};
struct SaleUploading {};  // a call has started (and stays the state after a successful one)
struct SaleError {};

using SaleState = std::variant<SaleInitial, SaleUploading, SaleError>;
