#include "features/sales/domain/sale_line_groups.h"

#include <algorithm>

SaleLineGroups groupSaleLines(const std::vector<SaleProduct>& lines,
                              const std::function<std::string(const SaleProduct&)>& keyOf) {
    SaleLineGroups groups;
    for (const SaleProduct& line : lines) {
        const std::string key = keyOf(line);
        auto g = std::find_if(groups.begin(), groups.end(), [&](const auto& e) { return e.first == key; });
        if (g == groups.end())
            groups.push_back({key, {line}});
        else
            g->second.push_back(line);
    }
    return groups;
}
