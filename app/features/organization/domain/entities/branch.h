#pragma once
// A branch: one document of "branches"; its document id is the branch id.

#include "cloud/value.h"

#include <QDateTime>

#include <optional>
#include <string>

struct Branch {
    std::string id;
    std::string orgId;
    std::string name = "Sin nombre";
    std::string description;
    std::string imageUrl;
    std::optional<std::string> location;
    std::optional<std::string> phoneNumber;
    std::optional<std::string> email;
    std::optional<std::string> website;
    double latitude = 0.0;
    double longitude = 0.0;
    QDateTime timestamp;         // local time
    std::optional<bool> isOpen;  // absent when the document has no flag

    // Throws EntityReadError on a value of the wrong kind (text fields, coordinates, "timestamp" that is
    // not a cloud timestamp, "isOpen" that is not a flag). A missing timestamp reads as the current time.
    static Branch fromJson(const cloud::Map& json);
    // The branch's map under the given organisation id; "longitude" always under that key.
    cloud::Map toJson(const std::string& organizationId) const;
    Branch copyWith(bool open) const;
};
