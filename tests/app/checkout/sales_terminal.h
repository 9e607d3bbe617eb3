#pragma once
// A terminal on the real local cloud for the sales screen's tests: the demo installation (seeded by the
// real seed), the functions server on 127.0.0.1, the root view's repositories and state holders, the demo
// cashier signed in through AuthCubit, and a widget standing in for the sales screen under the scope.

#include "app/app_registry.h"
#include "cloud/firestore.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "features/catalog/presentation/cubits/catalog_cubit.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "localcloud/seed/demo_seed.h"
#include "platform/printing/raw_printer.h"
#include "support/app_style.h"
#include "support/test_cloud.h"

#include <QWidget>

#include <sstream>

namespace testterminal {

inline const std::string kCashierEmail = "cajero@corvane.test";
inline const std::string kCashierPassword = "secreto-de-prueba";

// What the terminal has loaded when the test begins (all of it unless a test says otherwise).
struct TerminalLoads {
    bool signIn = true;
    bool organization = true;
    bool branch = true;
    std::string registers = "caja-1";  // the id CajaCubit loads by; empty: none loaded
};

struct SalesTerminal {
    using Loads = TerminalLoads;

    testcloud::LocalCloud cloud;
    AppScope scope;
    QWidget screen;

    explicit SalesTerminal(Loads loads = {}) {
        std::ostringstream out;
        testsupport::await(localcloud::seedDemo(*cloud.db, *cloud.provider, out));
        cloud.provider->setPassword(kCashierEmail, kCashierPassword);
        registerRepositories(scope);
        registerStateHolders(scope);
        screen.setObjectName("HomePosPage");
        screen.resize(1280, 720);
        scope.attachTo(&screen);
        screen.show();
        auto& auth = scope.get<AuthCubit>();
        if (loads.signIn) {
            testsupport::await(auth.login(kCashierEmail, kCashierPassword));
            EXPECT_TRUE(auth.currentUser().has_value()) << "the demo cashier could not sign in";
        }
        if (loads.organization) testsupport::await(scope.get<OrganizationCubit>().fetchMyOrganization("org-demo"));
        if (loads.branch) {
            testsupport::await(scope.get<BranchCubit>().fetchBranchById(std::string("suc-centro")));
            testsupport::spinUntil(
                [&] { return std::holds_alternative<BranchLoaded>(scope.get<BranchCubit>().state()); });
            testsupport::await(scope.get<BranchInventoryCubit>().fetchBranchInventory("suc-centro"));
        }
        if (!loads.registers.empty()) testsupport::await(scope.get<CajaCubit>().fetchCajasByCajaId(loads.registers));
    }
    ~SalesTerminal() { scope.closeAll(); }

    AuthCubit& auth() { return scope.get<AuthCubit>(); }
    CartCubit& cart() { return scope.get<CartCubit>(); }

    // A product of the demo catalogue, read as the terminal reads it.
    Product product(const std::string& id) {
        const cloud::DocumentSnapshot d = testsupport::await(cloud.db->collection("products").doc(id).get());
        return Product::fromJson(d.data());
    }

    // Opens a session of the register, as the register panel does.
    void openSession(const std::string& registerId) {
        const auto r =
            cloud.post("updateRegisterOnCall",
                       testcloud::registerOp("open", registerId,
                                             {{"baseCashMXN", 0.0}, {"baseCashUSD", 0.0}, {"exchangeRateUsed", 17.5}}),
                       cloud.provider->signInWithPassword(kCashierEmail, kCashierPassword).idToken);
        EXPECT_EQ(r.status, 200) << r.json.dump();
    }

    void setRegisterField(const std::string& registerId, const std::string& field, cloud::Value value) {
        cloud::Map patch;
        patch.set(field, std::move(value));
        testsupport::await(cloud.db->collection("registers").doc(registerId).update(patch));
        testsupport::await(scope.get<CajaCubit>().fetchCajasByCajaId(registerId));
    }
};

}  // namespace testterminal
