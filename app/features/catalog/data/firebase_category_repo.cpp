/*
 * Lists the active categories a branch can use. It first reads the branch's document to learn its
 * organisation, then queries by that organisation, or by the branch if there is none, and last
 * drops inactive categories and those limited to another branch.
 */
#include "features/catalog/data/firebase_category_repo.h"

#include "common/app_exception.h"

#include <QString>

static std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

// The organisation's categories, or, when the branch names no organisation, those limited to the branch.
static cloud::Query categoriesQuery(cloud::Firestore& db, const std::string& orgId, const std::string& branch) {
    auto categories = db.collection("categories");
    if (orgId.empty()) return categories.where("branchId", cloud::Op::Eq, branch);
    return categories.where("orgId", cloud::Op::Eq, orgId);
}

FirebaseCategoryRepo::FirebaseCategoryRepo() : db_(&cloud::Firestore::instance()) {}
FirebaseCategoryRepo::FirebaseCategoryRepo(cloud::Firestore& db) : db_(&db) {}

QCoro::Task<std::vector<Category>> FirebaseCategoryRepo::fetchCategoriesByBranchId(std::string branchId) {
    std::string cause;
    try {
        const std::string branch = trimmed(branchId);
        // Stays empty if the branch document is missing or its "orgId" is null or blank;
        // categoriesQuery then goes by the branch.
        std::string orgId;
        const cloud::DocumentSnapshot branchDoc = co_await db_->collection("branches").doc(branch).get();
        if (branchDoc.exists()) {
            const cloud::Value& org = branchDoc.data().get("orgId");
            if (!org.isNull()) orgId = trimmed(org.toDisplayString());
        }
        const cloud::Query query = categoriesQuery(*db_, orgId, branch);
        const cloud::QuerySnapshot snap = co_await query.get();
        std::vector<Category> out;
        for (const auto& doc : snap.docs()) {
            cloud::Map data = doc.data();
            if (data.get("id").isNull()) data.set("id", doc.id());
            Category c = Category::fromJson(data);
            if (!c.active) continue;
            const std::string limitedTo = c.branchId ? trimmed(*c.branchId) : std::string();
            // A blank limit counts as no limit. For branch "b1", categories limited to " b1 " or
            // to nothing are kept and one limited to "b2" is dropped, which the query by
            // organisation cannot do itself.
            if (limitedTo.empty() || limitedTo == branch) out.push_back(std::move(c));
        }
        co_return out;
    } catch (const std::exception& e) {
        cause = e.what();
    }
    throw AppException("Error fetching categories: " + cause);
}
