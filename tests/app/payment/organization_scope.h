#pragma once
// An organisation with a known dollar price under a test window, as the payment dialogs read it.
//
//   OrganizationScope org(&window, 17.5);   // the dialogs opened over `window` take dollars at 17.50

#include "features/organization/presentation/cubits/organization_cubit.h"
#include "support/event_loop.h"
#include "viewkit/scope.h"

#include <memory>

class FixedOrganizationRepo : public OrganizationRepo {
public:
    explicit FixedOrganizationRepo(double price) : price_(price) {}
    QCoro::Task<Organization> fetchOrganization(std::string orgId) override {
        Organization o;
        o.id = orgId;
        o.name = "Demo";
        o.dollarPrice = price_;
        co_return o;
    }

private:
    double price_;
};

// A window under a scope whose organisation is loaded with the given dollar price.
struct OrganizationScope {
    explicit OrganizationScope(QWidget* window, double price) {
        scope.put<OrganizationRepo>(std::make_unique<FixedOrganizationRepo>(price));
        scope.provide<OrganizationCubit>(
            [](viewkit::Scope& s) { return std::make_unique<OrganizationCubit>(s.get<OrganizationRepo>()); });
        scope.attachTo(window);
        testsupport::await(scope.get<OrganizationCubit>().fetchMyOrganization("org-1"));
    }
    viewkit::Scope scope;
};
