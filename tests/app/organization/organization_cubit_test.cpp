// The organisation read through FirebaseOrganizationRepo and OrganizationCubit on the real store, and
// the creation of a new organisation document.
#include "app/organization/store_fixture.h"
#include "features/organization/data/firebase_organization_repo.h"
#include "features/organization/data/organization_writer.h"
#include "features/organization/presentation/cubits/organization_cubit.h"

#include <gtest/gtest.h>

using cloud::Map;
using cloud::Value;

namespace {

// A complete organisation with a price held as a double. Most cases of FetchOutcomes copy it and
// drop or change what they test, so a different outcome can be traced back to that change.
Map orgDoc(const std::string& id) {
    return Map{{"id", id}, {"name", "Corvane Demo"}, {"description", "Demo"}, {"logoUrl", ""}, {"dollarPrice", 17.5}};
}

// Each fetch builds its own repository and cubit, so the store is what the cases of one test
// share.
class OrganizationCubitTest : public OrgStoreTest {
protected:
    // The state after a fetch, as text: "loaded:<name>:<dollarPrice>" or "error".
    std::string fetch(const std::string& id) {
        FirebaseOrganizationRepo repo;
        OrganizationCubit cubit(repo);
        std::vector<std::string> seen;
        // The listener writes into `seen` by reference. `sub` is declared after `seen` and is
        // therefore destroyed before it.
        auto sub = cubit.listen([&](const OrganizationState& s) {
            if (std::holds_alternative<OrganizationLoading>(s)) seen.push_back("loading");
            if (auto* l = std::get_if<OrganizationLoaded>(&s))
                seen.push_back("loaded:" + l->organization.name + ":" +
                               cloud::formatDouble(l->organization.dollarPrice));
            if (std::holds_alternative<OrganizationError>(s)) seen.push_back("error");
        });
        testsupport::await(cubit.fetchMyOrganization(id));
        // A fetch must emit exactly two states, loading and then its outcome. These are EXPECTs
        // because gtest's ASSERT macros cannot be used in a function that returns a value.
        EXPECT_EQ(seen.size(), 2u);
        EXPECT_EQ(seen.front(), "loading");
        return seen.back();
    }
};

}  // namespace

TEST_F(OrganizationCubitTest, FetchOutcomes) {
    // Stored under another document id: the organisation is found by its "id" field.
    put("organizations/doc-a", orgDoc("org-a"));
    // An absent price is no error: the organisation loads with 20.0.
    Map noPrice = orgDoc("org-b");
    noPrice.erase("dollarPrice");
    put("organizations/org-b", noPrice);
    Map noLogo = orgDoc("org-c");
    noLogo.erase("logoUrl");
    noLogo.erase("description");
    put("organizations/org-c", noLogo);
    // A price stored as text is refused, not parsed: "17.5" ends in an error, while the integer 18
    // below is read as 18.0.
    Map textPrice = orgDoc("org-d");
    textPrice.set("dollarPrice", "17.5");
    put("organizations/org-d", textPrice);
    Map intPrice = orgDoc("org-e");
    intPrice.set("dollarPrice", 18);
    put("organizations/org-e", intPrice);
    Map noName = orgDoc("org-f");
    noName.erase("name");
    put("organizations/org-f", noName);

    const std::pair<std::string, std::string> cases[] = {
        {"org-a", "loaded:Corvane Demo:17.5"},
        {"org-b", "loaded:Corvane Demo:20.0"},
        {"org-c", "loaded:Corvane Demo:17.5"},  // no logo, no description: still read, price kept
        {"org-d", "error"},
        {"org-e", "loaded:Corvane Demo:18.0"},
        {"org-f", "error"},
        {"missing", "error"},
        {"", "error"},
        {"doc-a", "error"},  // the document id is not the organisation id
    };
    for (const auto& [id, expected] : cases) EXPECT_EQ(fetch(id), expected) << id;
}

TEST_F(OrganizationCubitTest, RepoFailureTexts) {
    FirebaseOrganizationRepo repo;
    try {
        testsupport::await(repo.fetchOrganization("missing"));
        // Reached only when the fetch returns without throwing, which would otherwise let the test
        // pass unnoticed.
        ADD_FAILURE();
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Error fetching organization: Exception: Organization not found");
    }
}

TEST_F(OrganizationCubitTest, CreatingNeverReplacesAnExistingOrganisation) {
    Organization first;
    first.id = "1740858300000";
    first.name = "   ";  // blanks are a name
    testsupport::await(createOrganizationDocument(first));
    const auto stored = read("organizations/1740858300000");
    ASSERT_TRUE(stored);
    EXPECT_EQ(*stored, first.toJson());
    EXPECT_EQ(stored->keys(), first.toJson().keys());
    // `first` never sets its price, so the default one is written, and it must come back from the
    // store as a double.
    EXPECT_TRUE(stored->get("dollarPrice").isDouble());

    // Same id, other name: the name read back at the end tells which of the two writes the store
    // kept.
    Organization second = first;
    second.name = "Otra";
    try {
        testsupport::await(createOrganizationDocument(second));
        ADD_FAILURE() << "a second organisation with the same id was written";
    } catch (const cloud::Exception& e) {
        EXPECT_EQ(e.code(), "already-exists");
    }
    EXPECT_EQ(read("organizations/1740858300000")->get("name"), Value("   "));
}
