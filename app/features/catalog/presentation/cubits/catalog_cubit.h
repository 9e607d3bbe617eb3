#pragma once
// The catalogue of the signed-in organisation, and a cache of products read one by one (the full
// document of an option, with its supplies). The cache is emptied at the start of every catalogue load.
//
//   catalog.fetchProductsByOrgId(orgId);                       // CatalogLoading -> CatalogLoaded | CatalogError
//   std::optional<Product> recipe = co_await catalog.fetchProductRecipe(optionId);

#include "features/catalog/domain/repos/catalog_repo.h"
#include "features/catalog/presentation/cubits/catalog_states.h"
#include "viewkit/cubit.h"

#include <map>
#include <memory>

class CatalogCubit : public viewkit::Cubit<CatalogState> {
public:
    // With its own FirebaseCatalogRepo on the default database.
    explicit CatalogCubit(QObject* parent = nullptr);
    explicit CatalogCubit(std::unique_ptr<CatalogRepo> repo, QObject* parent = nullptr);
    ~CatalogCubit() override;

    // Never fails to the caller: a failed load emits CatalogError.
    QCoro::Task<void> fetchProductsByOrgId(std::string orgId);
    // Through the cache; a product that does not exist is cached as nothing; a failed read gives nothing
    // and caches nothing. Emits no state.
    QCoro::Task<std::optional<Product>> fetchProductRecipe(std::string productId);

private:
    std::unique_ptr<CatalogRepo> repo_;
    std::map<std::string, std::optional<Product>> cache_;
};
