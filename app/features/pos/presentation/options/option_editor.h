#pragma once
// The option editor of the sales screen, without widgets: which product is being configured (or which
// cart line edited), its chosen options with their quantities, the chosen nested options, and the recipes
// (an option's own catalogue product) read so far. The widgets draw it and call its operations; every
// change is announced through onChanged.
//
//   OptionEditor editor([&](std::string id) { return catalog.fetchProductRecipe(id); });
//   editor.onChanged = [this] { redraw(); };
//   editor.tapProduct(burger);                  // chosen with its default options; recipes load
//   editor.toggleTopping(burger.supplies->at(2));
//   std::vector<Product> toppings = editor.buildSelectedToppings(burger, nullptr);

#include "features/catalog/domain/entities/branch_inventory.h"
#include "features/catalog/domain/entities/category.h"
#include "features/catalog/domain/entities/product.h"
#include "features/pos/presentation/cubits/cart_states.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

// A set of ids that keeps the order in which they were added.
class OrderedIds {
public:
    bool contains(const std::string& id) const;
    void add(const std::string& id);     // no-op when present
    void remove(const std::string& id);  // no-op when absent
    bool empty() const { return ids_.empty(); }
    std::size_t size() const { return ids_.size(); }
    const std::vector<std::string>& ids() const { return ids_; }
    bool operator==(const OrderedIds&) const = default;

private:
    std::vector<std::string> ids_;
};

// The option groups of a product: group key (a category id, or kUncategorized) to its optional supplies,
// keys in the order they first occur.
struct OptionGroups {
    std::vector<std::string> keys;
    std::map<std::string, std::vector<Supply>> supplies;
};

class OptionEditor {
public:
    using FetchRecipe = std::function<QCoro::Task<std::optional<Product>>(std::string productId)>;
    static inline const std::string kUncategorized = "__uncategorized__";

    explicit OptionEditor(FetchRecipe fetchRecipe);
    ~OptionEditor();
    OptionEditor(const OptionEditor&) = delete;
    OptionEditor& operator=(const OptionEditor&) = delete;

    std::function<void()> onChanged;

    // ---- state --------------------------------------------------------------------------------------
    const std::optional<Product>& selectedProduct() const { return selectedProduct_; }
    const CartLine& editingItem() const { return editingItem_; }
    const std::optional<std::string>& selectedToppingCategory() const { return selectedToppingCategory_; }
    const OrderedIds& selectedToppingIds() const { return selectedToppingIds_; }
    const std::map<std::string, std::int64_t>& toppingQuantities() const { return toppingQuantities_; }
    const std::map<std::string, OrderedIds>& nestedSelections() const { return nestedSelections_; }
    const std::map<std::string, Product>& toppingRecipes() const { return toppingRecipes_; }
    const std::set<std::string>& loadingToppingRecipes() const { return loadingToppingRecipes_; }
    // idle: no product; choosing: a product, no line; editing: a cart line.
    bool isIdle() const { return !selectedProduct_; }
    bool isEditing() const { return static_cast<bool>(editingItem_); }

    // ---- operations ---------------------------------------------------------------------------------
    // The product with its default options (optional and default supplies, quantity 1 each); no nested
    // choices; the option group back to the first. The edited line is not touched.
    void selectProductWithDefaults(const Product& product);
    // A tap on a grid tile (ignored while a line is edited): the selected product again deselects it,
    // another is chosen with its defaults; then the chosen options' recipes load with defaults.
    void tapProduct(const Product& product);
    // A double tap (ignored while editing): chooses the product with defaults unless it is the selected
    // one, waits for the recipes with defaults, and gives the product with the built options for the cart
    // (nothing when ignored or when the editor went away meanwhile); the editor then returns to idle.
    QCoro::Task<std::optional<Product>> doubleTapProduct(Product product);

    void toggleTopping(const Supply& supply);
    void increaseToppingQuantity(const Supply& supply);
    void toggleNestedOption(const std::string& optionId, const std::string& nestedId);
    void selectToppingCategory(const std::string& key);

    // Reads the option's recipe once (a second request while one is in flight does nothing) and, with
    // applyDefaults, sets the nested defaults of a chosen option that has no nested choices yet.
    QCoro::Task<void> loadToppingRecipe(Product option, bool applyDefaults);
    // loadToppingRecipe for every chosen option of the product, side by side; completes when all have.
    QCoro::Task<void> loadSelectedToppingRecipes(Product product, bool applyDefaults = false);

    // Starts editing a cart line: its product, its options and quantities as it has them, its nested
    // choices; then the recipes load without defaults.
    void startEditing(const CartLine& line);
    // Back to idle (the recipes stay cached).
    void reset();
    void cancelCartItemEdit() { reset(); }

    // ---- derived values -----------------------------------------------------------------------------
    // The optional supplies of the option's cached recipe, in order; empty when not cached.
    std::vector<Supply> nestedOptionalSupplies(const std::string& optionId) const;
    // The options of a cart line: each chosen option (as held in the product's supplies), repeated by its
    // quantity, carrying its chosen nested options (each with no options of its own).
    std::vector<Product> buildSelectedToppings(const Product& product, const CartPosItem* editingItem) const;
    // The options for the add/update button: the edited line's (or the product's own) when the product
    // has no supplies list, else buildSelectedToppings.
    std::vector<Product> toppingsForCommit() const;
    // Whether the add/update button may act: a product and no recipe loading.
    bool canCommit() const { return selectedProduct_ && loadingToppingRecipes_.empty(); }

    static OptionGroups groupOptionalToppings(const Product& product, const std::vector<BranchInventory>* inventory);
    static std::string toppingCategoryLabel(const std::string& key, const std::vector<Category>* categories);
    // Group keys ordered by label (plain character order).
    static std::vector<std::string> sortedGroupKeys(const OptionGroups& groups,
                                                    const std::vector<Category>* categories);
    // The stored group when still a key, else the first in label order, else none.
    std::optional<std::string> shownGroup(const std::vector<std::string>& sortedKeys) const;

private:
    void changed();
    static const Supply* findSupply(const Product& product, const std::string& optionId);

    FetchRecipe fetchRecipe_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);

    std::optional<Product> selectedProduct_;
    CartLine editingItem_;
    std::optional<std::string> selectedToppingCategory_;
    OrderedIds selectedToppingIds_;
    std::map<std::string, std::int64_t> toppingQuantities_;
    std::map<std::string, OrderedIds> nestedSelections_;
    std::map<std::string, Product> toppingRecipes_;
    std::set<std::string> loadingToppingRecipes_;
};
