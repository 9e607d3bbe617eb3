// The cart: merge key, unit price, merging on add and on option edits, and the quantity edits.
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "support/entity_builders.h"

#include <gtest/gtest.h>

namespace {

using testsupport::build::product;

// The one-letter ids keep the expected keys readable. As an option, kA costs 15, its own 10 plus 5
// for the nested X, and kB costs 3.
const Product kBurger = product("H", "", 89);
const Product kA = product("A", "", 10, {product("X", "", 5)});
const Product kB = product("B", "", 3);

// Records the states emitted after construction; the current one is not replayed. The vector is
// declared before the subscription, so it exists before the listener can run and outlives it. The
// listener captures this, so a recorder must not be copied or moved.
struct Recorder {
    explicit Recorder(CartCubit& cart) : sub(cart.listen([this](const CartState& s) { states.push_back(s); })) {}
    std::vector<CartState> states;
    viewkit::Subscription sub;
};

// Reduces the cart to key and quantity per line in cart order, so a comparison checks positions as
// well as merging.
std::vector<std::pair<std::string, std::int64_t>> lines(const CartCubit& cart) {
    std::vector<std::pair<std::string, std::int64_t>> out;
    for (const auto& l : cart.state().items) out.emplace_back(l->key(), l->quantity);
    return out;
}

using Lines = std::vector<std::pair<std::string, std::int64_t>>;

TEST(CartPosItemTest, KeyAndUnitPrice) {
    struct Case {
        std::vector<Product> toppings;
        std::string key;
        double unitPrice;
    };
    // The key is the product id, a dash, then the options sorted and joined with "_", nested ones
    // in parentheses. The order of choosing changes neither key nor price: 89 + 15 + 3 = 107 both
    // ways. Repeats count: two kB give 89 + 3 + 3 = 95.
    const Case cases[] = {
        {{}, "H", 89},           {{kB, kA}, "H-A(X)_B", 107}, {{kA, kB}, "H-A(X)_B", 107},
        {{kB, kB}, "H-B_B", 95}, {{kB}, "H-B", 92},
    };
    for (const auto& c : cases) {
        CartPosItem item{kBurger, c.toppings, 1};
        EXPECT_EQ(item.key(), c.key);
        EXPECT_DOUBLE_EQ(item.unitPrice(), c.unitPrice);
    }
}

TEST(CartPosItemTest, WriterAndCopy) {
    CartPosItem item{kBurger, {kB}, 2};
    const cloud::Map m = item.toJson();
    EXPECT_EQ(m.keys(), (std::vector<std::string>{"product", "toppings", "quantity"}));
    EXPECT_TRUE(m.get("quantity").isInt());
    EXPECT_EQ(m.get("toppings").asList().size(), 1u);
    // An absent first argument keeps the options, which is why the key stays the same while the
    // quantity changes.
    const CartPosItem c = item.copyWith(std::nullopt, 5);
    EXPECT_EQ(c.quantity, 5);
    EXPECT_EQ(c.key(), item.key());
}

TEST(CartCubitTest, AddingMergesSameProductAndOptions) {
    struct Case {
        const char* name;
        std::vector<std::pair<Product, std::vector<Product>>> adds;
        Lines expected;
    };
    // A merged line stays where it was first added: burger with B, plain burger, burger with B
    // again gives H-B twice in front of H. Nested choices belong to the key, so A with X and A
    // without it stay two lines.
    const Case cases[] = {
        {"same product twice", {{kBurger, {}}, {kBurger, {}}}, {{"H", 2}}},
        {"options in another order", {{kBurger, {kB, kA}}, {kBurger, {kA, kB}}}, {{"H-A(X)_B", 2}}},
        {"option twice vs once", {{kBurger, {kB, kB}}, {kBurger, {kB}}}, {{"H-B_B", 1}, {"H-B", 1}}},
        {"with and without options", {{kBurger, {kB}}, {kBurger, {}}, {kBurger, {kB}}}, {{"H-B", 2}, {"H", 1}}},
        {"nested choice differs", {{kBurger, {kA}}, {kBurger, {product("A", "", 10)}}}, {{"H-A(X)", 1}, {"H-A", 1}}},
    };
    for (const auto& c : cases) {
        CartCubit cart;
        for (const auto& [p, t] : c.adds) cart.addToCart(p, t);
        EXPECT_EQ(lines(cart), c.expected) << c.name;
    }
}

TEST(CartCubitTest, MergedLineKeepsItsFirstOptionOrder) {
    CartCubit cart;
    cart.addToCart(kBurger, {kB, kA});
    cart.addToCart(kBurger, {kA, kB});
    const auto& line = cart.state().items.at(0);
    ASSERT_EQ(line->toppings.size(), 2u);
    // Sorting happens only inside the key; the stored options are left as the first add gave them.
    EXPECT_EQ(line->toppings[0].id, "B");
    EXPECT_EQ(line->toppings[1].id, "A");
}

TEST(CartCubitTest, EveryChangeEmitsANewListAndOldStatesStayUntouched) {
    CartCubit cart;
    Recorder rec(cart);
    cart.addToCart(kBurger, {});
    cart.addToCart(kBurger, {});
    cart.clearCart();
    cart.clearCart();  // an empty cart still emits
    ASSERT_EQ(rec.states.size(), 4u);
    // Read after the second add: states hold pointers to lines, so raising the quantity in place
    // would turn this 1 into 2.
    EXPECT_EQ(rec.states[0].items.at(0)->quantity, 1);
    EXPECT_EQ(rec.states[1].items.at(0)->quantity, 2);
    EXPECT_TRUE(rec.states[2].items.empty());
    EXPECT_TRUE(rec.states[3].items.empty());
}

TEST(CartCubitTest, UpdateToppingsReplacesInPlaceOrMerges) {
    CartCubit cart;
    cart.addToCart(kBurger, {kB});
    cart.addToCart(product("R", "", 25), {});
    cart.addToCart(kBurger, {});
    cart.increaseQuantity(cart.state().items[2]);  // "H" x2

    // Editing the first line to have no options merges it into the third: the third keeps its place.
    Recorder rec(cart);
    cart.updateToppings(cart.state().items[0], {});
    // The edited line brings 1 and the plain burger already has 2, which makes 3.
    EXPECT_EQ(lines(cart), (Lines{{"R", 1}, {"H", 3}}));
    // Removing one line and raising another must reach listeners as a single change.
    ASSERT_EQ(rec.states.size(), 1u);

    // Editing without a clash keeps the place and the quantity, and stores the options on the product too.
    cart.updateToppings(cart.state().items[1], {kA, kB});
    EXPECT_EQ(lines(cart), (Lines{{"R", 1}, {"H-A(X)_B", 3}}));
    const auto& edited = cart.state().items[1];
    EXPECT_EQ(edited->product.toppings.size(), 2u);
    EXPECT_DOUBLE_EQ(edited->unitPrice(), 107);
}

TEST(CartCubitTest, EditsOfALineNoLongerInTheCartDoNothing) {
    CartCubit cart;
    cart.addToCart(kBurger, {kB});
    // Edits find their line by identity and not by key, so this handle stays stale even after an
    // equal line is added.
    const CartLine gone = cart.state().items[0];
    cart.clearCart();
    cart.addToCart(kBurger, {kB});  // an equal line, but not the same one
    Recorder rec(cart);
    cart.updateToppings(gone, {});
    cart.increaseQuantity(gone);
    cart.decreaseQuantity(gone);
    cart.removeTopping(gone, kB);
    EXPECT_TRUE(rec.states.empty());
    EXPECT_EQ(lines(cart), (Lines{{"H-B", 1}}));

    cart.removeFromCart(gone);  // still emits, unchanged
    ASSERT_EQ(rec.states.size(), 1u);
    EXPECT_EQ(lines(cart), (Lines{{"H-B", 1}}));
}

TEST(CartCubitTest, QuantityEdits) {
    CartCubit cart;
    cart.addToCart(kBurger, {});
    cart.addToCart(kB, {});
    cart.increaseQuantity(cart.state().items[0]);
    cart.increaseQuantity(cart.state().items[0]);
    EXPECT_EQ(lines(cart), (Lines{{"H", 3}, {"B", 1}}));
    // The line is fetched from the state again for each edit, because an edit may put a new line
    // object in place of the old one.
    cart.decreaseQuantity(cart.state().items[0]);
    EXPECT_EQ(lines(cart), (Lines{{"H", 2}, {"B", 1}}));
    cart.decreaseQuantity(cart.state().items[1]);  // at 1: removed
    EXPECT_EQ(lines(cart), (Lines{{"H", 2}}));
    cart.removeFromCart(cart.state().items[0]);
    EXPECT_TRUE(cart.state().items.empty());
}

TEST(CartCubitTest, RemoveToppingDropsEveryCopyAndMayMerge) {
    CartCubit cart;
    cart.addToCart(kBurger, {kB, kA, kB});
    cart.addToCart(kBurger, {kA});
    // Both copies of B go, leaving H-A(X), the key of the second line, so the two lines of
    // quantity 1 become one of 2.
    cart.removeTopping(cart.state().items[0], kB);
    EXPECT_EQ(lines(cart), (Lines{{"H-A(X)", 2}}));
}

}  // namespace
