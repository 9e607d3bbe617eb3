#pragma once
// One cash movement of a register: the document "register-transactions/<id>" that the register function
// writes for a cash sale, a refund, a transfer or an opening. The terminal only reads it. Every field is
// read leniently: a missing value or one of another kind takes its default, nothing fails.
//
//   RegisterMovement m = RegisterMovement::fromJson(doc.data());   // then m.id = doc.id()

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>

struct RegisterMovement {
    std::string id;                          // the document's id (the readers set it); keys the panel's rows
    std::string type;                        // a stored text, else empty: "income", "deposit" and "sale" bring cash in
    std::optional<std::string> category;     // text form
    double amount = 0;                       // a number, else 0
    std::optional<std::string> saleId;       // text form
    std::optional<std::string> referenceId;  // text form
    // A cloud timestamp, ISO-8601 text or whole milliseconds; none otherwise.
    std::optional<corvane::DateTime> timestamp;

    static RegisterMovement fromJson(const cloud::Map& json);

    bool operator==(const RegisterMovement&) const = default;
};
