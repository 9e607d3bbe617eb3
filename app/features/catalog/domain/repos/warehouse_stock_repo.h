#pragma once

#include "features/catalog/domain/entities/warehouse_stock.h"

#include <QCoro/QCoroTask>

#include <optional>
#include <string>

class WarehouseStockRepo {
public:
    virtual ~WarehouseStockRepo() = default;
    // The stock of the product in the warehouse, or nothing (missing, unreadable or a failed read); never
    // fails.
    virtual QCoro::Task<std::optional<WarehouseStock>> fetchStockByWarehouseAndProduct(std::string productId,
                                                                                       std::string warehouseId) = 0;
};
