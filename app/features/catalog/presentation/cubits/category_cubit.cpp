/*
 * Fetches a branch's categories from the shared repository and publishes the outcome as a state.
 * The exception's text is copied out of the catch block, and nothing of the object is touched
 * after the wait until the QPointer shows it still exists.
 */
#include "features/catalog/presentation/cubits/category_cubit.h"

#include "platform/log.h"

#include <QPointer>

CategoryCubit::CategoryCubit(CategoryRepo& repo, QObject* parent)
    : viewkit::Cubit<CategoryStates>(CategoryInitial{}, parent), repo_(repo) {}

QCoro::Task<void> CategoryCubit::fetchCategoriesByBranchId(std::string branchId) {
    QPointer<CategoryCubit> self(this);
    publish(CategoryLoading{});
    corvane::log::console("🔵 Cargando categorías para branchId: " + branchId);
    std::vector<Category> categories;
    std::string failure;
    bool failed = false;
    try {
        categories = co_await repo_.fetchCategoriesByBranchId(branchId);
    } catch (const std::exception& e) {
        failed = true;
        failure = e.what();
    }
    if (!self) co_return;
    if (!failed) {
        publish(CategoriesLoaded{std::move(categories)});
        co_return;
    }
    // The state has no message field, so the cause is found in the log.
    publish(CategoryError{});
    corvane::log::console("🔴 Error fetching categories for branchId: " + branchId + ": " + failure);
}
