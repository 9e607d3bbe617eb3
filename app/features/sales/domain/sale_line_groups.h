#pragma once
// Sold lines grouped by a key (a category, a kitchen printer): the groups in order of their first line,
// each with its lines in the order they were sold.
//
//   SaleLineGroups byPrinter = groupSaleLines(order.products, [&](const SaleProduct& l) { return printerOf(l); });

#include "features/sales/domain/entities/sale_product.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

using SaleLineGroups = std::vector<std::pair<std::string, std::vector<SaleProduct>>>;

SaleLineGroups groupSaleLines(const std::vector<SaleProduct>& lines,
                              const std::function<std::string(const SaleProduct&)>& keyOf);
