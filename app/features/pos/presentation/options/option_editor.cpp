/*
 * Keeps the choices for one product being configured, or one cart line being edited, and turns
 * them into the option list the cart receives. Selecting a product or a line fills the chosen ids,
 * their quantities and the nested choices; the toggles change them, and buildSelectedToppings
 * reads them back together with the product's supplies. Recipes load in coroutines and stay cached
 * across resets. State changes are finished before changed is called, as onChanged runs at once
 * and may read them. After a wait, a coroutine checks that the editor still exists before touching
 * a member.
 */
#include "features/pos/presentation/options/option_editor.h"

#include "common/text.h"

#include <algorithm>

namespace {

using corvane::text::trim;

}  // namespace

bool OrderedIds::contains(const std::string& id) const { return std::find(ids_.begin(), ids_.end(), id) != ids_.end(); }
void OrderedIds::add(const std::string& id) {
    if (!contains(id)) ids_.push_back(id);
}
void OrderedIds::remove(const std::string& id) { ids_.erase(std::remove(ids_.begin(), ids_.end(), id), ids_.end()); }

OptionEditor::OptionEditor(FetchRecipe fetchRecipe) : fetchRecipe_(std::move(fetchRecipe)) {}

OptionEditor::~OptionEditor() { *alive_ = false; }

void OptionEditor::changed() {
    if (onChanged) onChanged();
}

// The result points into product.supplies, so it lasts only while the caller's product is neither
// changed nor destroyed.
const Supply* OptionEditor::findSupply(const Product& product, const std::string& optionId) {
    if (!product.supplies) return nullptr;
    for (const Supply& s : *product.supplies)
        if (s.product.id == optionId) return &s;
    return nullptr;
}

void OptionEditor::selectProductWithDefaults(const Product& product) {
    selectedProduct_ = product;
    selectedToppingCategory_.reset();
    selectedToppingIds_ = {};
    toppingQuantities_.clear();
    if (product.supplies)
        for (const Supply& s : *product.supplies)
            if (s.isOptional && s.isDefault) {
                selectedToppingIds_.add(s.product.id);
                toppingQuantities_[s.product.id] = 1;
            }
    // Left empty so that loadToppingRecipe can fill in the nested defaults, which it does only for
    // options without an entry.
    nestedSelections_.clear();
    changed();
}

void OptionEditor::tapProduct(const Product& product) {
    if (isEditing()) return;
    if (selectedProduct_ && selectedProduct_->id == product.id) {
        selectedProduct_.reset();
        selectedToppingIds_ = {};
        toppingQuantities_.clear();
        nestedSelections_.clear();
        changed();
    } else {
        selectProductWithDefaults(product);
    }
    if (selectedProduct_) loadSelectedToppingRecipes(product, true);  // not awaited
}

QCoro::Task<std::optional<Product>> OptionEditor::doubleTapProduct(Product product) {
    if (isEditing()) co_return std::nullopt;
    // The weak pointer expires together with the editor, which the resumed coroutine can test
    // without touching a member.
    std::weak_ptr<bool> alive = alive_;
    if (!selectedProduct_ || selectedProduct_->id != product.id) selectProductWithDefaults(product);
    co_await loadSelectedToppingRecipes(product, true);
    if (alive.expired()) co_return std::nullopt;
    std::vector<Product> toppings = buildSelectedToppings(product, nullptr);
    Product withOptions = product.copyWith(toppings);
    selectedProduct_.reset();
    selectedToppingIds_ = {};
    toppingQuantities_.clear();
    nestedSelections_.clear();
    changed();
    co_return withOptions;
}

void OptionEditor::toggleTopping(const Supply& supply) {
    const std::string& id = supply.product.id;
    if (selectedToppingIds_.contains(id)) {
        // Quantity and nested choices go too, so choosing the option again starts at 1 and takes
        // the nested defaults anew.
        selectedToppingIds_.remove(id);
        toppingQuantities_.erase(id);
        nestedSelections_.erase(id);
        changed();
        return;
    }
    selectedToppingIds_.add(id);
    toppingQuantities_[id] = 1;
    changed();
    loadToppingRecipe(supply.product, true);  // not awaited
}

void OptionEditor::increaseToppingQuantity(const Supply& supply) {
    const std::string& id = supply.product.id;
    // Read before add, after which the option would look chosen in any case. A first increase
    // gives quantity 1 and loads the recipe; a later one turns 2 into 3 and loads nothing.
    const bool wasChosen = selectedToppingIds_.contains(id);
    selectedToppingIds_.add(id);
    auto it = toppingQuantities_.find(id);
    toppingQuantities_[id] = (it == toppingQuantities_.end() ? 0 : it->second) + 1;
    changed();
    if (!wasChosen) loadToppingRecipe(supply.product, true);  // not awaited
}

void OptionEditor::toggleNestedOption(const std::string& optionId, const std::string& nestedId) {
    // operator[] creates the entry even before the recipe is read, and its mere presence keeps
    // nested defaults from being applied, also after the last choice is removed.
    OrderedIds& set = nestedSelections_[optionId];
    if (set.contains(nestedId))
        set.remove(nestedId);
    else
        set.add(nestedId);
    changed();
}

void OptionEditor::selectToppingCategory(const std::string& key) {
    selectedToppingCategory_ = key;
    changed();
}

// The option is taken by value, because the coroutine can outlast the caller's object while it
// waits.
QCoro::Task<void> OptionEditor::loadToppingRecipe(Product option, bool applyDefaults) {
    const std::string id = option.id;
    if (!toppingRecipes_.count(id)) {
        if (loadingToppingRecipes_.count(id)) co_return;
        // While an id is in this set canCommit is false, and a second request for it ends at the
        // check above.
        loadingToppingRecipes_.insert(id);
        changed();
        std::weak_ptr<bool> alive = alive_;
        std::optional<Product> read;
        if (fetchRecipe_) {
            QCoro::Task<std::optional<Product>> fetch = fetchRecipe_(id);
            read = co_await std::move(fetch);
        }
        if (alive.expired()) co_return;
        loadingToppingRecipes_.erase(id);
        // Without a result the option itself is cached, so it is not requested again and its own
        // supplies, if set, give the nested options.
        toppingRecipes_[id] = read ? std::move(*read) : option;
        changed();
    }
    // The option may have been deselected during the wait, in which case it gets no nested entry.
    if (applyDefaults && selectedToppingIds_.contains(id) && !nestedSelections_.count(id)) {
        OrderedIds defaults;
        for (const Supply& s : nestedOptionalSupplies(id))
            if (s.isDefault) defaults.add(s.product.id);
        nestedSelections_[id] = defaults;
        changed();
    }
}

QCoro::Task<void> OptionEditor::loadSelectedToppingRecipes(Product product, bool applyDefaults) {
    std::vector<QCoro::Task<void>> loads;  // tasks start at once: the reads run side by side
    // A copy, because a load may call changed before it first waits and a listener could alter the
    // chosen ids.
    const std::vector<std::string> ids = selectedToppingIds_.ids();
    for (const std::string& id : ids)
        if (const Supply* s = findSupply(product, id)) loads.push_back(loadToppingRecipe(s->product, applyDefaults));
    for (auto& load : loads) co_await std::move(load);
}

void OptionEditor::startEditing(const CartLine& line) {
    if (!line) return;
    editingItem_ = line;
    selectedProduct_ = line->product;
    selectedToppingCategory_.reset();
    selectedToppingIds_ = {};
    toppingQuantities_.clear();
    nestedSelections_.clear();
    for (const Product& t : line->toppings) {
        selectedToppingIds_.add(t.id);
        // A cart line repeats an option once per unit, so {a, a, b} gives a quantity 2 and b
        // quantity 1. Copies share one nested set: the last copy that has nested options decides.
        ++toppingQuantities_[t.id];
        if (!t.toppings.empty()) {
            OrderedIds nested;
            for (const Product& n : t.toppings) nested.add(n.id);
            nestedSelections_[t.id] = nested;
        }
    }
    changed();
    // Without defaults, so an option saved with no nested choices stays that way.
    loadSelectedToppingRecipes(line->product, false);  // not awaited
}

void OptionEditor::reset() {
    editingItem_.reset();
    selectedProduct_.reset();
    selectedToppingCategory_.reset();
    selectedToppingIds_ = {};
    toppingQuantities_.clear();
    nestedSelections_.clear();
    changed();
}

std::vector<Supply> OptionEditor::nestedOptionalSupplies(const std::string& optionId) const {
    std::vector<Supply> out;
    auto it = toppingRecipes_.find(optionId);
    if (it == toppingRecipes_.end() || !it->second.supplies) return out;
    for (const Supply& s : *it->second.supplies)
        if (s.isOptional) out.push_back(s);
    return out;
}

std::vector<Product> OptionEditor::buildSelectedToppings(const Product& product, const CartPosItem* editingItem) const {
    std::map<std::string, const Product*> previous;
    if (editingItem) {
        const std::vector<Product>& list = !editingItem->toppings.empty() || editingItem->product.toppings.empty()
                                               ? editingItem->toppings
                                               : editingItem->product.toppings;
        for (const Product& p : list) previous[p.id] = &p;
    }
    std::vector<Product> out;
    for (const std::string& id : selectedToppingIds_.ids()) {
        const Supply* supply = findSupply(product, id);
        if (!supply) continue;
        std::vector<Product> candidates;
        auto recipe = toppingRecipes_.find(id);
        if (recipe == toppingRecipes_.end()) {
            // Until the recipe is cached, the edited line's own option gives the candidates, so
            // its nested choices survive.
            if (auto prev = previous.find(id); prev != previous.end()) candidates = prev->second->toppings;
        } else {
            for (const Supply& s : nestedOptionalSupplies(id)) candidates.push_back(s.product);
        }
        std::vector<Product> nested;
        auto chosen = nestedSelections_.find(id);
        for (const Product& c : candidates)
            if (chosen != nestedSelections_.end() && chosen->second.contains(c.id)) nested.push_back(c.copyWith({}));
        auto q = toppingQuantities_.find(id);
        const std::int64_t count = q == toppingQuantities_.end() ? 1 : q->second;
        // The reverse of the count in startEditing: a with quantity 2 and b with 1 give {a, a, b}.
        for (std::int64_t i = 0; i < count; ++i) out.push_back(supply->product.copyWith(nested));
    }
    return out;
}

std::vector<Product> OptionEditor::toppingsForCommit() const {
    if (!selectedProduct_) return {};
    // Without a supplies list buildSelectedToppings would find no option and return nothing, so
    // the existing options are passed on.
    if (!selectedProduct_->supplies) {
        if (editingItem_)
            return !editingItem_->toppings.empty() ? editingItem_->toppings : editingItem_->product.toppings;
        return selectedProduct_->toppings;
    }
    return buildSelectedToppings(*selectedProduct_, editingItem_.get());
}

OptionGroups OptionEditor::groupOptionalToppings(const Product& product,
                                                 const std::vector<BranchInventory>* inventory) {
    std::map<std::string, std::string> categoryOf;
    if (inventory)
        for (const BranchInventory& row : *inventory) {
            // A blank row does not clear a category found before: for one product, rows c1, blank,
            // c2 end in c2, and rows c1, blank in c1.
            const std::string c = trim(row.categoryId.value_or(""));
            if (!c.empty()) categoryOf[row.productId] = c;
        }
    OptionGroups groups;
    if (!product.supplies) return groups;
    for (const Supply& s : *product.supplies) {
        if (!s.isOptional) continue;
        auto it = categoryOf.find(s.product.id);
        const std::string key = it == categoryOf.end() ? kUncategorized : it->second;
        if (!groups.supplies.count(key)) groups.keys.push_back(key);
        groups.supplies[key].push_back(s);
    }
    return groups;
}

std::string OptionEditor::toppingCategoryLabel(const std::string& key, const std::vector<Category>* categories) {
    if (key == kUncategorized) return "Otros";
    // A key may match an id or a name, names without regard to case or outer spaces. The first
    // match in list order wins, and an unknown key is its own label.
    if (categories) {
        for (const Category& c : *categories)
            if (c.id == key || corvane::text::equalsIgnoringCase(trim(c.name), trim(key))) return c.name;
    }
    return key;
}

std::vector<std::string> OptionEditor::sortedGroupKeys(const OptionGroups& groups,
                                                       const std::vector<Category>* categories) {
    std::vector<std::pair<std::string, std::string>> labelled;
    for (const std::string& k : groups.keys) labelled.emplace_back(toppingCategoryLabel(k, categories), k);
    // Labels alone are compared; groups with equal labels keep the order of their keys.
    std::stable_sort(labelled.begin(), labelled.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<std::string> out;
    for (auto& [label, key] : labelled) out.push_back(key);
    return out;
}

std::optional<std::string> OptionEditor::shownGroup(const std::vector<std::string>& sortedKeys) const {
    // A stored key missing from the list, as after an inventory reload, is passed over but not
    // erased, so it counts again once its group is back.
    if (selectedToppingCategory_ &&
        std::find(sortedKeys.begin(), sortedKeys.end(), *selectedToppingCategory_) != sortedKeys.end())
        return selectedToppingCategory_;
    if (!sortedKeys.empty()) return sortedKeys.front();
    return std::nullopt;
}
