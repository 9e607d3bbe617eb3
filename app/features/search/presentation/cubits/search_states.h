/*
 * Limits the search state to a single alternative without data.
 */
#pragma once

#include <variant>

struct SearchInitial {};
using SearchState = std::variant<SearchInitial>;
