#pragma once
// A transfer of cash between two registers: the document "register-transfers/<id>" that the register
// function writes on "transfer-create" (status "pending") and decides on "transfer-post" or
// "transfer-reject". The terminal only reads it. Every field is read leniently: a missing value or one of
// another kind takes its default, nothing fails.
//
//   RegisterTransfer t = RegisterTransfer::fromJson(doc.data());   // then t.id = doc.id()

#include "cloud/value.h"

#include <optional>
#include <string>

struct RegisterTransfer {
    // The register a transfer came from, as the function copied it into "fromRegister".
    struct Origin {
        std::optional<std::string> name;  // text form
        bool operator==(const Origin&) const = default;
    };

    std::string id;                                // the document's id (the readers set it)
    std::string status;                            // text form
    double amount = 0;                             // a number, else 0
    std::optional<std::string> originCajaId;       // text form
    std::optional<std::string> destinationCajaId;  // text form
    std::optional<Origin> fromRegister;            // only when stored as a map

    static RegisterTransfer fromJson(const cloud::Map& json);

    // Where the money comes from, for the banner: the origin register's name when "fromRegister" is
    // stored, else the origin id; empty when neither is.
    std::string originLabel() const;

    bool operator==(const RegisterTransfer&) const = default;
};
