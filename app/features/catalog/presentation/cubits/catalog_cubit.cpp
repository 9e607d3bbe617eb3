/*
 * Loads an organisation's products into published states and reads single products through a map
 * kept beside them. Both reads wait on the repository and then check a QPointer, because the
 * object can be destroyed while the read is running. A load reports through states, a single read
 * through its return value.
 */
#include "features/catalog/presentation/cubits/catalog_cubit.h"

#include "features/catalog/data/firebase_catalog_repo.h"

#include <QPointer>

CatalogCubit::CatalogCubit(QObject* parent) : CatalogCubit(std::make_unique<FirebaseCatalogRepo>(), parent) {}

CatalogCubit::CatalogCubit(std::unique_ptr<CatalogRepo> repo, QObject* parent)
    : viewkit::Cubit<CatalogState>(CatalogInitial{}, parent), repo_(std::move(repo)) {}

CatalogCubit::~CatalogCubit() = default;

QCoro::Task<void> CatalogCubit::fetchProductsByOrgId(std::string orgId) {
    QPointer<CatalogCubit> self(this);
    publish(CatalogLoading{});
    cache_.clear();
    bool failed = false;
    std::vector<Product> products;
    try {
        products = co_await repo_->fetchProductsByOrgId(orgId);
    } catch (const std::exception&) {
        failed = true;
    }
    if (!self) co_return;
    if (failed)
        publish(CatalogError{});
    else
        publish(CatalogLoaded{std::move(products)});
}

QCoro::Task<std::optional<Product>> CatalogCubit::fetchProductRecipe(std::string productId) {
    if (auto it = cache_.find(productId); it != cache_.end()) co_return it->second;
    QPointer<CatalogCubit> self(this);
    std::optional<Product> product;
    try {
        product = co_await repo_->fetchProductById(productId);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
    // When the object is gone the product is still returned; just the caching is skipped, since
    // the map went with it.
    if (self) cache_[productId] = product;
    co_return product;
}
