#pragma once
// An organisation: one document of "organizations", found by its stored "id" field.

#include "cloud/value.h"

#include <string>

struct Organization {
    // Pesos for one US dollar when a document has no price, and the one fallback of the terminal where a
    // price must be shown without a loaded organisation (TerminalContext::dollarPriceOrDefault).
    static constexpr double kDefaultDollarPrice = 20.0;

    std::string id;
    std::string name;
    std::string description;
    std::string logoUrl;
    double dollarPrice = kDefaultDollarPrice;  // pesos for one US dollar
    std::string companyName;
    std::string taxId;
    std::string street;
    std::string city;
    std::string state;
    std::string zip;
    std::string country;

    // Throws EntityReadError when "id" or "name" is not text, "description" or "logoUrl" is of another
    // kind than text, or "dollarPrice" is not a number.
    static Organization fromJson(const cloud::Map& json);
    cloud::Map toJson() const;

    // "street, zip city, state, country" with the empty parts dropped; empty when there is nothing.
    std::string fiscalAddress() const;
};
