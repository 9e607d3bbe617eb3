/*
 * Clears the sale cart, then the kiosk cart, through the cubits the given scope supplies.
 */
#include "features/pos/services/sign_out.h"

#include "common/app_scope.h"
#include "features/catalog/presentation/cubits/cart_kiosk_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"

void emptyCartsForSignOut(viewkit::Scope& scope) {
    scope.get<CartCubit>().clearCart();
    scope.get<CartKioskCubit>().clearCart();
}
