/*
 * Turns what was typed for one payment into a charged amount, the change and a final result, and
 * maps that result to the codes and words of a sale. Text passes through typedAmount and
 * receivedPesos; canConfirm then decides and buildResult assembles. Both take the cash charge from
 * chargedAmount, so the amount tested is the amount recorded. The functions keep no state: the
 * total and the dollar price come in with each call.
 */
#include "features/pos/presentation/payment/light_payment.h"

#include "common/money.h"
#include "common/text.h"
#include "features/sales/domain/cash_rule.h"

#include <cmath>
#include <cstdlib>

std::string LightPaymentResult::paymentForm() const {
    switch (method) {
        case LightPaymentMethod::cash: return "01";
        case LightPaymentMethod::transfer: return "03";
        // A missing card type, or a text other than kCardCredit, counts as debit.
        case LightPaymentMethod::card: return cardType && *cardType == kCardCredit ? "04" : "28";
    }
    // Reached only by a value outside the enum, which counts as cash here and in the two methods
    // below.
    return "01";
}

std::string LightPaymentResult::saleType() const {
    switch (method) {
        case LightPaymentMethod::cash: return "Efectivo";
        case LightPaymentMethod::card: return "Tarjeta";
        case LightPaymentMethod::transfer: return "Transferencia";
    }
    return "Efectivo";
}

std::string LightPaymentResult::paymentMethodText() const {
    switch (method) {
        case LightPaymentMethod::cash: return "cash";
        case LightPaymentMethod::card: return "card";
        case LightPaymentMethod::transfer: return "transfer";
    }
    return "cash";
}

namespace lightpay {

std::string trimmed(const std::string& text) { return corvane::text::trim(text); }

double effectiveDollarPrice(double dollarPrice) {
    // NaN and infinity also become 1, so the result can be used as a divisor.
    return std::isfinite(dollarPrice) && dollarPrice > 0 ? dollarPrice : 1.0;
}

double chargedAmount(LightPaymentMethod method, double total) {
    if (method != LightPaymentMethod::cash) return total;
    // Written as a negation so that NaN ends here too.
    if (!(total > 0)) return 0.0;
    // Whole pesos; when less than one is owed, its cents, or they could never be settled in cash.
    const double whole = corvane::money::floorPesos(total);
    // 149.99 gives 149; 0.75 floors to 0 and is charged as 0.75.
    return whole > 0 ? whole : corvane::money::roundToCents(total);
}

double typedAmount(const std::string& amountText) {
    const std::string text = trimmed(amountText);
    if (text.empty()) return 0;
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    // The whole text must be a number: "12abc" stops short of its end and gives 0, as do a lone
    // point and a value too large for a double.
    if (end != text.c_str() + text.size() || !std::isfinite(value)) return 0;
    return value > 0 ? value : 0;
}

double receivedPesos(const std::string& amountText, bool dollarInput, double dollarPrice) {
    return corvane::money::fromCents(
        cashrule::typedCreditCents(typedAmount(amountText), dollarInput, effectiveDollarPrice(dollarPrice)));
}

double changeFor(double received, double charged) {
    return corvane::money::fromCents(
        cashrule::changeCents(corvane::money::toCents(received), corvane::money::toCents(charged)));
}

std::vector<double> cashQuickSuggestions(double charged) {
    // A charge of 200 gives 200, 100, 500; a charge of 149 gives 149, 100, 200, 500.
    std::vector<double> out{charged};
    for (double v : {100.0, 200.0, 500.0}) {
        bool present = false;
        for (double e : out) present = present || e == v;
        if (!present) out.push_back(v);
    }
    return out;
}

std::string quickAmountText(double value) {
    // The bound keeps the cast within long long; 0.75 falls through to two decimals.
    if (value == std::floor(value) && std::fabs(value) < 1e15) {
        return std::to_string(static_cast<long long>(value));
    }
    return corvane::money::twoDecimals(value);
}

std::string quickSuggestionLabel(std::size_t index, double value) {
    if (index == 0) return "Exacto";
    return "$" + std::to_string(static_cast<long long>(std::llround(value)));
}

bool canConfirm(const LightPaymentInputs& in, double total, double dollarPrice) {
    switch (in.method) {
        case LightPaymentMethod::cash:
            // Cents on both sides keep a binary remainder from refusing an exact payment. With a
            // total of 0, an empty text already passes.
            return corvane::money::toCents(receivedPesos(in.amountText, in.dollarInput, dollarPrice)) >=
                   corvane::money::toCents(chargedAmount(LightPaymentMethod::cash, total));
        case LightPaymentMethod::card: return true;
        case LightPaymentMethod::transfer: return !trimmed(in.referenceText).empty();
    }
    return false;
}

LightPaymentResult buildResult(const LightPaymentInputs& in, double total, double dollarPrice) {
    LightPaymentResult r;
    r.method = in.method;
    r.amount = chargedAmount(in.method, total);
    if (in.method == LightPaymentMethod::cash) {
        r.received = receivedPesos(in.amountText, in.dollarInput, dollarPrice);
        r.change = changeFor(r.received, r.amount);
        if (in.dollarInput) r.receivedDollars = typedAmount(in.amountText);
    } else {
        r.received = r.amount;
        r.change = 0;
    }
    if (in.method == LightPaymentMethod::card) r.cardType = in.cardType;
    // The reference outlives a change of method in the inputs, so one typed under transfer is also
    // carried by a cash result.
    const std::string ref = trimmed(in.referenceText);
    if (!ref.empty()) r.referenceNumber = ref;
    return r;
}

}  // namespace lightpay
