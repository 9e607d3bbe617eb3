#pragma once
// The count table shared by the cash-received and change dialogs: bills and coins by denomination, and
// the rules that decide whether the count can be confirmed. Totals are in cents and are the customer's
// credit of the cash rule (cashrule::creditedCents: dollars at the dollar price rounded up to whole pesos),
// so the dialogs show and confirm what the payment records.
//
//   CashCount count;
//   count.plus("100"); count.setFromText("dollar1", "9");            // Typed::counted
//   std::int64_t entered = count.enteredCents(17.5);               // 10000 + 15800 (157.50 up) = 25800
//   bool ok = cashcount::canConfirmReceived(entered, 14900);       // true

#include "features/sales/domain/entities/cash_breakdown.h"

#include <array>
#include <cstdint>
#include <string>

class CashCount {
public:
    // The keys in table order: "1000", "500", ..., "1", then "dollar1" (the labels of kCashDenominations).
    static constexpr std::array<const char*, 11> kKeys = [] {
        std::array<const char*, 11> keys{};
        for (std::size_t i = 0; i < keys.size(); ++i) keys[i] = kCashDenominations[i].label;
        return keys;
    }();
    static bool isDollarKey(const std::string& key) { return key.rfind("dollar", 0) == 0; }
    // The face value of a peso key ("500" -> 500); 0 for a dollar key or an unknown key.
    static std::int64_t pesoValue(const std::string& key);

    // The row of a key, nullptr for an unknown key.
    static const CashDenomination* find(const std::string& key);

    std::int64_t count(const std::string& key) const;
    // Adds one, unless the count is at its row's bound (kCashDenominations' maxCount): then false.
    bool plus(const std::string& key);
    // At 0 nothing happens.
    void minus(const std::string& key);
    // What a count field's text did to the count.
    enum class Typed { counted, ignored, overBound };
    // The field's text read as a whole number: not one (the empty text included) sets 0 (counted); a
    // negative one is ignored; one above the row's bound is refused (overBound) and the count stays; any
    // other becomes the count.
    Typed setFromText(const std::string& key, const std::string& text);

    // The peso keys at face value, in pesos.
    std::int64_t pesoPart() const;
    // The dollar bills at the dollar price rounded up to whole pesos, in cents.
    std::int64_t dollarCents(double dollarPrice) const;
    // Everything counted, in cents: the peso part plus the dollar part.
    std::int64_t enteredCents(double dollarPrice) const;

    const CashBreakdown& toBreakdown() const { return counted_; }

private:
    CashBreakdown counted_;
};

namespace cashcount {

// "Pago en Efectivo": confirmable when the entered total reaches the amount to pay.
bool canConfirmReceived(std::int64_t enteredCents, std::int64_t amountCents);
// The "Cambio:"/"Faltan:" figure in cents: the difference without sign, rounded up to whole pesos (the
// change the cash rule hands back for an amount with centavos).
std::int64_t receivedDifference(std::int64_t enteredCents, std::int64_t amountCents);

// "Devolver Cambio": ready when the count makes the change exactly. The change is whole pesos (the cash
// rule rounds it up), and so is every count.
enum class ChangeStatus { ready, over, short_ };
ChangeStatus changeStatus(std::int64_t enteredCents, std::int64_t changeCents);
bool canConfirmChange(std::int64_t enteredCents, std::int64_t changeCents);
// The difference without sign, in cents, not rounded.
std::int64_t changeDifference(std::int64_t enteredCents, std::int64_t changeCents);

}  // namespace cashcount
