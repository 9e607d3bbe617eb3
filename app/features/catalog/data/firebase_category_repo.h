/*
 * Declares the category repository; the database it points to is not owned and must outlive its
 * use here.
 */
#pragma once

#include "cloud/firestore.h"
#include "features/catalog/domain/repos/category_repo.h"

class FirebaseCategoryRepo : public CategoryRepo {
public:
    FirebaseCategoryRepo();  // the default database
    explicit FirebaseCategoryRepo(cloud::Firestore& db);

    QCoro::Task<std::vector<Category>> fetchCategoriesByBranchId(std::string branchId) override;

private:
    cloud::Firestore* db_;
};
