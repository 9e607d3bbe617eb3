#pragma once
// A customer of an organisation, with the tax data an electronic invoice needs. One document of "contacts";
// every field comes from the stored data (the document's own id is not used).
//
//   Contact c = Contact::fromJson(doc.data());   // throws cloud::TypeError on a bad "fiscal_address"
//   c.fiscalAddress ? c.fiscalAddress->toString() : "";

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>

struct FiscalAddress {
    std::optional<std::string> street, exterior, interior, neighborhood, city, municipality, state, country, zip;

    // Each part must be text, missing or null; another kind (a zip stored as a number) fails the read.
    static FiscalAddress fromJson(const cloud::Map& json);
    cloud::Map toJson() const;
    // The non-empty parts: street, "Ext. " exterior, "Int. " interior, neighborhood, city, municipality,
    // state, country, "CP " zip, joined by ", ".
    std::string toString() const;
    bool operator==(const FiscalAddress&) const = default;
};

struct Contact {
    std::string id;
    std::string orgId;
    std::string type = "Customer";
    std::string name;
    std::string telephone;
    std::string email;
    std::string imageUrl;
    corvane::DateTime timestamp;
    std::optional<std::string> legalName;
    std::optional<std::string> taxId;
    std::optional<std::string> taxSystem;
    std::optional<std::string> facturapiCustomerId;
    bool hasFiscalData = false;
    std::optional<FiscalAddress> fiscalAddress;

    // Texts fall back to their default when missing, null or empty and take the text form of other kinds;
    // legalName, taxId and taxSystem also accept their snake_case twins; only a stored timestamp is kept
    // (anything else reads as now); hasFiscalData holds only for the boolean true.
    static Contact fromJson(const cloud::Map& json);
    // Fourteen keys in a fixed order; absent values as null; the snake_case twins are never written.
    cloud::Map toJson() const;
};
