#pragma once

#include "features/catalog/domain/entities/category.h"

#include <QCoro/QCoroTask>

#include <string>
#include <vector>

class CategoryRepo {
public:
    virtual ~CategoryRepo() = default;
    // The active categories that the branch shows: its organisation's categories that are not limited to
    // another branch (or, when the branch names no organisation, those limited to it).
    virtual QCoro::Task<std::vector<Category>> fetchCategoriesByBranchId(std::string branchId) = 0;
};
