#include "features/organization/domain/entities/organization.h"

#include "features/organization/domain/entities/read_error.h"

#include <QString>

#include <vector>

namespace {

std::string requiredText(const cloud::Map& json, const char* key) {
    const cloud::Value& v = json.get(key);
    if (!v.isString()) throw EntityReadError(std::string("Organization: \"") + key + "\" must be text");
    return v.asString();
}

// Missing or null reads as empty: a document written without a description or a logo must still give
// its dollar price and fiscal data. Another kind is still a broken document.
std::string optionalText(const cloud::Map& json, const char* key) {
    const cloud::Value& v = json.get(key);
    if (v.isNull()) return {};
    if (!v.isString()) throw EntityReadError(std::string("Organization: \"") + key + "\" must be text");
    return v.asString();
}

// Fiscal values take the text form of whatever is stored (a zip kept as a number gives its digits).
std::string fiscalText(const cloud::Value& v) { return v.isNull() ? std::string() : v.toDisplayString(); }

const cloud::Map& mapOrEmpty(const cloud::Value& v) {
    static const cloud::Map empty;
    return v.isMap() ? v.asMap() : empty;
}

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
    o.description = optionalText(json, "description");
    o.logoUrl = optionalText(json, "logoUrl");
    const cloud::Value& price = json.get("dollarPrice");
    if (price.isNull())
        o.dollarPrice = kDefaultDollarPrice;
    else if (price.isNumber())
        o.dollarPrice = price.toDouble();
    else
        throw EntityReadError("Organization: \"dollarPrice\" must be a number");

    const cloud::Map& fiscal = mapOrEmpty(json.get("fiscal_data"));
    const cloud::Map& address = mapOrEmpty(fiscal.get("address"));
    o.companyName = fiscalText(fiscal.get("companyName"));
    o.taxId = fiscalText(fiscal.get("taxId"));
    o.street = fiscalText(address.get("street"));
    o.city = fiscalText(address.get("city"));
    o.state = fiscalText(address.get("state"));
    o.zip = fiscalText(address.get("zip"));
    o.country = fiscalText(address.get("country"));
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
