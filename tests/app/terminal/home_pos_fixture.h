/*
 * Drives the real app from sign-in to a settled sales screen, so a test can assert at once instead
 * of waiting for the first loads. openSalesScreen comes first: it waits for the action bar, then
 * for the register and the organisation. After that a test changes the cart through the cubit the
 * app holds, and reads back what the widgets made of it with labelText and items. The products are
 * shared constants, and copyWith gives a burger its chosen options.
 */
#pragma once
// The sales screen of the whole terminal (signed in, "POS" opened, branch, register and organisation
// loaded) for the screen's tests, with a few products of the demo catalogue for the cart.

#include "components/model_widget_list.h"
#include "features/cajas/presentation/cubits/caja_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/widgets/order_pos_item.h"
#include "support/entity_builders.h"
#include "terminal_fixture.h"

namespace homepostest {

using namespace terminaltest;

using testsupport::build::product;

inline const Product kSalsa = product("prod-salsa-bbq", "Salsa BBQ", 5);
inline const Product kQueso = product("prod-queso-extra", "Queso extra", 15);
// Carries the sauce as a nested choice, so on a burger it adds 25 + 5 = 30.
inline const Product kPapasBbq = product("prod-papas", "Papas", 25, {kSalsa});
inline const Product kBurger = product("prod-hamburguesa", "Hamburguesa clásica", 89);
inline const Product kRefresco = product("prod-refresco", "Refresco 600 ml", 25);

class HomePosPageTest : public TerminalTest {
protected:
    HomePosPage* openSalesScreen(int width = 1280, int height = 720) {
        makeApp(width, height);
        PosPage* pos = openTerminal(signIn());
        EXPECT_NE(pos, nullptr);
        // EXPECT_NE does not leave the function, so this return guards the cast below; callers
        // assert on the returned pointer.
        if (!pos) return nullptr;
        auto* home = static_cast<HomePosPage*>(pos->currentPage());
        // Loaded: the branch (open), the register and the organisation.
        EXPECT_TRUE(
            testsupport::spinUntil([&] { return home->findChild<QWidget*>("HomePosActionBar") != nullptr; }, 10s));
        EXPECT_TRUE(testsupport::spinUntil([&] { return holder<CajaCubit>().is<CajaLoaded>(); }, 10s));
        EXPECT_TRUE(testsupport::spinUntil([&] { return holder<OrganizationCubit>().is<OrganizationLoaded>(); }, 10s));
        return home;
    }
    CartCubit& cart() { return holder<CartCubit>(); }
    // Four additions make three lines: the two equal burgers merge into one line with quantity 2.
    void fillCart() {
        cart().addToCart(kBurger.copyWith({kQueso, kPapasBbq}), {kQueso, kPapasBbq});
        cart().addToCart(kBurger.copyWith({kQueso, kPapasBbq}), {kQueso, kPapasBbq});
        cart().addToCart(kRefresco, {});
        cart().addToCart(kBurger, {});
    }
    // A missing label gives a text that fails the comparison instead of a null dereference.
    QString labelText(QWidget* w, const char* name) {
        auto* l = w->findChild<QLabel*>(name);
        return l ? l->text() : QString("<none>");
    }
    // The line views in the cart's order.
    std::vector<OrderPosItem*> items(HomePosPage* home) {
        // The cast is unchecked. Ask again after a cart change, because a changed line gets a new
        // widget.
        auto* rows = static_cast<ModelWidgetList*>(home->findChild<QWidget*>("HomePosCartRows"));
        std::vector<OrderPosItem*> out;
        for (int i = 0; i < rows->count(); ++i)
            out.push_back(rows->widgetAt(i)->findChild<OrderPosItem*>("OrderPosItem"));
        return out;
    }
};

}  // namespace homepostest
