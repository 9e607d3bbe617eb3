#include "features/organization/domain/entities/organization.h"

#include "common/entity_json.h"

#include <QString>

#include <vector>

using namespace entityjson;

namespace {

std::string trimmed(const std::string& s) { return QString::fromStdString(s).trimmed().toStdString(); }

std::string joinNonEmpty(const std::vector<std::string>& parts, const std::string& sep) {
    std::string out;
    for (const auto& p : parts) {
        if (p.empty()) continue;
        if (!out.empty()) out += sep;
        out += p;
    }
    return out;
}

}  // namespace

Organization Organization::fromJson(const cloud::Map& json) {
    Organization o;
    o.id = requiredText(json, "id");
    o.name = requiredText(json, "name");
    // Missing or null reads as empty: a document written without a description or a logo must still give
    // its dollar price and fiscal data. Another kind is still a broken document.
    o.description = strictOptText(json, "description").value_or("");
    o.logoUrl = strictOptText(json, "logoUrl").value_or("");
    o.dollarPrice = number(json, "dollarPrice", kDefaultDollarPrice);

    // Fiscal values take the text form of whatever is stored (a zip kept as a number gives its digits).
    const cloud::Map& fiscal = mapOrEmpty(json, "fiscal_data");
    const cloud::Map& address = mapOrEmpty(fiscal, "address");
    o.companyName = text(fiscal, "companyName");
    o.taxId = text(fiscal, "taxId");
    o.street = text(address, "street");
    o.city = text(address, "city");
    o.state = text(address, "state");
    o.zip = text(address, "zip");
    o.country = text(address, "country");
    return o;
}

cloud::Map Organization::toJson() const {
    return cloud::Map{
        {"id", id},
        {"name", name},
        {"description", description},
        {"logoUrl", logoUrl},
        {"dollarPrice", static_cast<double>(dollarPrice)},
        {"fiscal_data",
         cloud::Map{
             {"companyName", companyName},
             {"taxId", taxId},
             {"address",
              cloud::Map{{"street", street}, {"city", city}, {"state", state}, {"zip", zip}, {"country", country}}},
         }},
    };
}

std::string Organization::fiscalAddress() const {
    const std::string zipCity = joinNonEmpty({trimmed(zip), trimmed(city)}, " ");
    return joinNonEmpty({trimmed(street), zipCity, trimmed(state), trimmed(country)}, ", ");
}
