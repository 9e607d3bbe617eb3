#pragma once
// The count table shared by the cash-received and change dialogs: bills and coins by denomination, and
// the rules that turn the counts into totals and decide whether the count can be confirmed.
//
//   CashCount count;
//   count.plus("100"); count.setFromText("dollar1", "9");
//   std::int64_t entered = count.enteredTotal(17.5);            // 100 + ceil(157.5) = 258
//   bool ok = cashcount::canConfirmReceived(entered, 149);     // true

#include "features/sales/domain/entities/cash_breakdown.h"

#include <array>
#include <cstdint>
#include <string>

class CashCount {
public:
    // The keys in table order: "1000", "500", ..., "1", then "dollar1".
    static constexpr std::array<const char*, 11> kKeys{"1000", "500", "200", "100", "50", "20",
                                                        "10",   "5",   "2",   "1",   "dollar1"};
    static bool isDollarKey(const std::string& key) { return key.rfind("dollar", 0) == 0; }
    // The face value of a peso key ("500" -> 500); 0 for a dollar key or an unknown key.
    static std::int64_t pesoValue(const std::string& key);

    std::int64_t count(const std::string& key) const;
    void plus(const std::string& key);
    // At 0 nothing happens.
    void minus(const std::string& key);
    // The field's text read as a whole number: not one (the empty text included) sets 0; a negative one is
    // ignored; any other becomes the count. Returns whether the count was changed by the text.
    bool setFromText(const std::string& key, const std::string& text);

    // The peso keys at face value.
    std::int64_t pesoPart() const;
    // The dollar bills at the dollar price, rounded up to whole pesos after cents (30 x 16.10 is 483).
    std::int64_t dollarPart(double dollarPrice) const;
    std::int64_t enteredTotal(double dollarPrice) const;

    CashBreakdown toBreakdown() const;

private:
    static int indexOf(const std::string& key);
    std::array<std::int64_t, 11> counts_{};
};

namespace cashcount {

// "Pago en Efectivo": confirmable when the entered total reaches the amount to pay.
bool canConfirmReceived(std::int64_t entered, double amountToPay);
// The "Cambio:"/"Faltan:" figure: the difference without sign, rounded up to whole pesos.
double receivedDifference(std::int64_t entered, double amountToPay);

// "Devolver Cambio": confirmable only when the entered total equals the change (compared in cents).
enum class ChangeStatus { ready, over, short_ };
ChangeStatus changeStatus(std::int64_t entered, double change);
bool canConfirmChange(std::int64_t entered, double change);
// The difference without sign, unrounded.
double changeDifference(std::int64_t entered, double change);

}  // namespace cashcount
