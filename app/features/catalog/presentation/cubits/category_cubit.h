#pragma once
// The categories of the active branch.
//
//   categories.fetchCategoriesByBranchId(branchId);   // CategoryLoading -> CategoriesLoaded | CategoryError

#include "features/catalog/domain/repos/category_repo.h"
#include "features/catalog/presentation/cubits/category_states.h"
#include "viewkit/cubit.h"

class CategoryCubit : public viewkit::Cubit<CategoryStates> {
public:
    // The repository is shared and outlives the state holder.
    explicit CategoryCubit(CategoryRepo& repo, QObject* parent = nullptr);

    // Never fails to the caller.
    QCoro::Task<void> fetchCategoriesByBranchId(std::string branchId);

private:
    CategoryRepo& repo_;
};
