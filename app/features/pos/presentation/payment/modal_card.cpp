#include "features/pos/presentation/payment/modal_card.h"

#include "app/app_scope.h"
#include "features/organization/presentation/cubits/organization_cubit.h"

double loadedDollarPrice(const QObject* context) { return knownDollarPrice(context).value_or(20.0); }

std::optional<double> knownDollarPrice(const QObject* context) {
    if (auto* scope = AppScope::maybeOf(context)) {
        if (auto* org = scope->find<OrganizationCubit>()) {
            if (auto* loaded = std::get_if<OrganizationLoaded>(&org->state())) return loaded->organization.dollarPrice;
        }
    }
    return std::nullopt;
}

bool dollarPriceMissing(const QObject* context) {
    auto* scope = AppScope::maybeOf(context);
    auto* org = scope ? scope->find<OrganizationCubit>() : nullptr;
    return org && !std::holds_alternative<OrganizationLoaded>(org->state());
}
