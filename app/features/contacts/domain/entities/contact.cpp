/*
 * Converts contacts and their fiscal addresses to and from stored maps, and formats an address as
 * one line. Reading is lenient for the contact's own texts and strict for the address parts, so a
 * malformed address makes the whole contact unreadable. Writing uses one spelling per key, which
 * means a contact read from older-style keys is written back under the camelCase ones.
 */
#include "features/contacts/domain/entities/contact.h"

#include "common/entity_json.h"

namespace {

// An empty text counts as missing: a stored type of "" reads as "Customer" when that is the
// fallback.
std::string textOr(const cloud::Map& m, std::string_view key, const std::string& fallback) {
    std::string t = entityjson::text(m, key);
    return t.empty() ? fallback : t;
}

// The camelCase key first, then its snake_case twin: the first non-empty text wins.
std::optional<std::string> twin(const cloud::Map& m, std::string_view camel, std::string_view snake) {
    // Non-text values are skipped here, not converted: with a number under the first key the
    // second key is still tried, and "" under the first with "X" under the second gives "X".
    for (std::string_view key : {camel, snake}) {
        const cloud::Value& v = m.get(key);
        if (v.isString() && !v.asString().empty()) return v.asString();
    }
    return std::nullopt;
}

}  // namespace

FiscalAddress FiscalAddress::fromJson(const cloud::Map& json) {
    FiscalAddress a;
    a.street = entityjson::strictOptText(json, "street");
    a.exterior = entityjson::strictOptText(json, "exterior");
    a.interior = entityjson::strictOptText(json, "interior");
    a.neighborhood = entityjson::strictOptText(json, "neighborhood");
    a.city = entityjson::strictOptText(json, "city");
    a.municipality = entityjson::strictOptText(json, "municipality");
    a.state = entityjson::strictOptText(json, "state");
    a.country = entityjson::strictOptText(json, "country");
    a.zip = entityjson::strictOptText(json, "zip");
    return a;
}

// A part without a value stays in the map under its key instead of being left out.
cloud::Map FiscalAddress::toJson() const {
    return cloud::Map{
        {"street", street}, {"exterior", exterior},         {"interior", interior}, {"neighborhood", neighborhood},
        {"city", city},     {"municipality", municipality}, {"state", state},       {"country", country},
        {"zip", zip}};
}

// For street "Reforma", exterior "12", an empty interior, city "Puebla" and zip "72000" the result
// is "Reforma, Ext. 12, Puebla, CP 72000". With no parts at all it is an empty string.
std::string FiscalAddress::toString() const {
    std::string out;
    auto add = [&out](const std::optional<std::string>& part, const char* prefix) {
        if (!part || part->empty()) return;
        // The separator goes before a part and only once something is written, so skipped parts
        // leave no stray commas.
        if (!out.empty()) out += ", ";
        out += prefix + *part;
    };
    add(street, "");
    add(exterior, "Ext. ");
    add(interior, "Int. ");
    add(neighborhood, "");
    add(city, "");
    add(municipality, "");
    add(state, "");
    add(country, "");
    add(zip, "CP ");
    return out;
}

Contact Contact::fromJson(const cloud::Map& json) {
    Contact c;
    c.id = textOr(json, "id", "");
    c.orgId = textOr(json, "orgId", "");
    c.type = textOr(json, "type", "Customer");
    c.name = textOr(json, "name", "");
    c.telephone = textOr(json, "telephone", "");
    c.email = textOr(json, "email", "");
    c.imageUrl = textOr(json, "imageUrl", "");
    const cloud::Value& ts = json.get("timestamp");
    // The fallback is the time of reading, so such a contact gets a different timestamp each time
    // it is read.
    c.timestamp = ts.isTimestamp() ? corvane::DateTime::fromTimestamp(ts.asTimestamp()) : corvane::DateTime::now();
    c.legalName = twin(json, "legalName", "legal_name");
    c.taxId = twin(json, "taxId", "tax_id");
    c.taxSystem = twin(json, "taxSystem", "tax_system");
    c.facturapiCustomerId = entityjson::optText(json, "facturapiCustomerId");
    const cloud::Value& fiscal = json.get("hasFiscalData");
    c.hasFiscalData = fiscal.isBool() && fiscal.asBool();
    const cloud::Value& address = json.get("fiscal_address");
    // A null address leaves the optional empty; a value that is not a map raises from asMap and
    // fails the contact.
    if (!address.isNull()) c.fiscalAddress = FiscalAddress::fromJson(address.asMap());
    return c;
}

cloud::Map Contact::toJson() const {
    return cloud::Map{{"id", id},
                      {"orgId", orgId},
                      {"type", type},
                      {"name", name},
                      {"telephone", telephone},
                      {"email", email},
                      {"imageUrl", imageUrl},
                      {"timestamp", timestamp.toTimestamp()},
                      {"legalName", legalName},
                      {"taxId", taxId},
                      {"taxSystem", taxSystem},
                      {"facturapiCustomerId", facturapiCustomerId},
                      {"hasFiscalData", hasFiscalData},
                      {"fiscal_address", fiscalAddress ? cloud::Value(fiscalAddress->toJson()) : cloud::Value()}};
}
