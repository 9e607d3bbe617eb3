#pragma once
// One opening of a register: the document "register-sessions/<id>" that the register function writes on
// "open" and closes on "close". The terminal only reads it (the register panel, the sales screen's padlock).
// Every field is read leniently: a missing value or one of another kind takes its default, nothing fails.
//
//   RegisterSession s = RegisterSession::fromJson(doc.data());
//   if (s.isOpen()) ...

#include "cloud/value.h"
#include "common/date_time.h"

#include <optional>
#include <string>

struct RegisterSession {
    std::string id;          // the stored "id" (its text form), empty without one
    std::string registerId;  // text form
    std::string status;      // text form: "open" or "opened", in any case, is the open session
    // A cloud timestamp, ISO-8601 text or whole milliseconds; none otherwise.
    std::optional<corvane::DateTime> openedAt;
    // "openedAt" is stored as a cloud timestamp, so the session's movements can be read by the time index.
    bool openedAtIsTimestamp = false;
    // "openedBy": a map gives its "name" and "employeeId" (text forms); any other value its text form.
    std::optional<std::string> openedByName;
    std::optional<std::string> openedByEmployeeId;
    std::optional<std::string> openedByText;
    double baseCashMXN = 0;  // a number, else 0
    double baseCashUSD = 0;

    static RegisterSession fromJson(const cloud::Map& json);

    bool isOpen() const;

    bool operator==(const RegisterSession&) const = default;
};
