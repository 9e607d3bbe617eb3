#pragma once
// The rules of the light payment modal (one payment of a known amount in cash, by card or by transfer),
// kept apart from its widgets so that they can be checked with tables of cases.
//
//   LightPaymentInputs in{.method = LightPaymentMethod::cash, .amountText = "200"};
//   double charged = lightpay::chargedAmount(in.method, 149.99);              // 149
//   bool ok = lightpay::canConfirm(in, 149.99, 17.5);                          // true
//   LightPaymentResult r = lightpay::buildResult(in, 149.99, 17.5);           // change 51
// Amounts are pesos to the cent, compared and subtracted in cents; the change is the cash rule's
// (features/sales/domain/cash_rule.h): the excess rounded up to whole pesos.

#include <optional>
#include <string>
#include <vector>

enum class LightPaymentMethod { cash, card, transfer };

// What the cashier confirmed; the caller records the payment from it.
struct LightPaymentResult {
    LightPaymentMethod method = LightPaymentMethod::cash;
    double amount = 0;                           // the charged amount
    double received = 0;                         // cash: received in pesos, to the cent; otherwise equal to amount
    double change = 0;                           // cash: change to hand back, whole pesos; otherwise 0
    std::optional<double> receivedDollars;       // cash typed in dollars: the dollars typed
    std::optional<std::string> cardType;         // card: "Débito" or "Crédito"
    std::optional<std::string> referenceNumber;  // trimmed reference, none when empty (any method)

    // The invoice catalogue's payment form: "01" cash, "03" transfer, "04" credit card, "28" debit card.
    std::string paymentForm() const;
    // "Efectivo", "Tarjeta" or "Transferencia".
    std::string saleType() const;
    // "cash", "card" or "transfer", as the sale and payment requests carry it.
    std::string paymentMethodText() const;

    bool operator==(const LightPaymentResult&) const = default;
};

inline const std::string kCardDebit = "Débito";
inline const std::string kCardCredit = "Crédito";

// The modal's editable state.
struct LightPaymentInputs {
    LightPaymentMethod method = LightPaymentMethod::cash;
    bool dollarInput = false;  // the amount text is read as US dollars
    std::string cardType = kCardDebit;
    std::string amountText;     // edited on the pad under cash
    std::string referenceText;  // edited on the pad under card and transfer (shared by both)
};

namespace lightpay {

// A dollar price that is not above 0 counts as 1.
double effectiveDollarPrice(double dollarPrice);

// Cash: the total rounded down to whole pesos (0 when not above 0), or the total's cents when less than
// one peso is owed; card and transfer: the total itself.
double chargedAmount(LightPaymentMethod method, double total);

// The amount text as a number: trimmed and parsed; unparsable or not above 0 gives 0.
double typedAmount(const std::string& amountText);
// The amount text read as pesos: typed pesos as typed, typed dollars at the dollar price to the cent.
double receivedPesos(const std::string& amountText, bool dollarInput, double dollarPrice);

// Received minus charged, rounded up to whole pesos, when above 0; otherwise 0.
double changeFor(double received, double charged);

// The charged amount first, then whichever of 100, 200 and 500 are not equal to it, in that order.
std::vector<double> cashQuickSuggestions(double charged);
// The button label of suggestion `index`: "Exacto" for the first, "$" and the whole value otherwise.
std::string quickSuggestionLabel(std::size_t index, double value);
// The amount text a suggestion writes: no decimals for a whole number, two decimals otherwise.
std::string quickAmountText(double value);

// Cash: received >= charged, in cents; card: always; transfer: a reference that is not blank.
bool canConfirm(const LightPaymentInputs& in, double total, double dollarPrice);

// The result the modal closes with (call only when canConfirm holds).
LightPaymentResult buildResult(const LightPaymentInputs& in, double total, double dollarPrice);

std::string trimmed(const std::string& text);

}  // namespace lightpay
