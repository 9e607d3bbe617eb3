/*
 * Derives the effects of a cancellation from its reason and the amount paid. Two predicates per
 * reason say whether cash and stock are reversed, and the amount paid then decides whether the
 * cash part applies. The explanation shown to the cashier and the request both go through these
 * same functions, which is what keeps them in agreement.
 */
#include "features/sales/domain/entities/sale_cancellation.h"

std::string label(SaleCancellationReason reason) {
    switch (reason) {
        case SaleCancellationReason::notPickedUp: return "No recogió";
        case SaleCancellationReason::paymentNotCompleted: return "No completó pago";
        case SaleCancellationReason::normalReturn: return "Devolución normal";
        case SaleCancellationReason::captureError: return "Error de captura";
        case SaleCancellationReason::damagedProduct: return "Producto dañado (Merma)";
    }
    // Reached only by a value outside the enumeration, since each reason returns from the switch.
    return {};
}

// Lists the refunding reasons one by one, so a newly added reason refunds nothing until it is
// named here.
bool reverseCash(SaleCancellationReason reason) {
    return reason == SaleCancellationReason::normalReturn || reason == SaleCancellationReason::captureError ||
           reason == SaleCancellationReason::damagedProduct;
}

// Works by exclusion, the opposite of reverseCash: a newly added reason returns its items to stock
// unless it is excluded here.
bool reverseStock(SaleCancellationReason reason) { return reason != SaleCancellationReason::damagedProduct; }

// A normalReturn with 150 paid gives true; the same reason with 0 paid, or notPickedUp with 150
// paid, gives false.
bool cancellationRefunds(SaleCancellationReason reason, double totalPaid) {
    return totalPaid > 0 && reverseCash(reason);
}

std::string cancellationExplanation(SaleCancellationReason reason, double totalPaid) {
    const bool refund = cancellationRefunds(reason, totalPaid);
    const bool stock = reverseStock(reason);
    if (refund && stock) return "Esta acción devolverá los artículos al inventario y reembolsará el dinero.";
    if (refund)
        return "Esta acción reembolsará el dinero. Los artículos no volverán al inventario porque se registran como "
               "merma.";
    if (stock) return "Esta acción devolverá los artículos al inventario. No se realizará ningún reembolso.";
    // Left for damagedProduct with nothing paid, the one combination that touches neither cash nor
    // stock.
    return "Esta acción cancelará la orden sin modificar caja ni inventario.";
}

SaleCancellationRequest saleCancellationRequest(const std::string& cancelledById, const std::string& cancelledByName,
                                                const std::string& currentRegisterId, SaleCancellationReason reason,
                                                const std::string& saleId, double totalPaid) {
    SaleCancellationRequest r;
    r.saleId = saleId;
    r.cancelReason = label(reason);
    // Takes the amount paid into account, so an unpaid normalReturn is sent with this flag false.
    r.reverseCash = cancellationRefunds(reason, totalPaid);
    r.reverseStock = reverseStock(reason);
    r.currentRegisterId = currentRegisterId;
    r.cancelledById = cancelledById;
    r.cancelledByName = cancelledByName;
    return r;
}

cloud::Map buildSaleCancellationPayload(const std::string& cancelledById, const std::string& cancelledByName,
                                        const std::string& currentRegisterId, SaleCancellationReason reason,
                                        const std::string& saleId, double totalPaid) {
    return saleCancellationRequest(cancelledById, cancelledByName, currentRegisterId, reason, saleId, totalPaid)
        .toJson();
}
