#pragma once
// Administration of a register's own settings, for `corvane-cloud`.
//
//   co_await localcloud::setRequireCashBreakdown(db, "caja-1", false);   // cash taken by the light payment

#include "cloud/firestore.h"

#include <stdexcept>
#include <string>

namespace localcloud {

class RegisterSettingsError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// Sets `requireCashBreakdown` of the register `registerId`: on, a cash payment at that register is counted
// by denominations; off, the light payment takes it (and card and transfer with it). Throws
// RegisterSettingsError for an id that names no register; nothing else of the register changes. True
// when the stored value was another.
QCoro::Task<bool> setRequireCashBreakdown(cloud::Firestore& db, std::string registerId, bool required);

}  // namespace localcloud
