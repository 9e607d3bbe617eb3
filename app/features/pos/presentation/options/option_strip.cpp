/*
 * Draws the editor's selected product as a stack of chip rows and sends every tap back to the
 * OptionEditor. rebuild() throws the old body away and builds a new one: a heading, the group
 * chips, the options of the shown group, then a scrolling area with the nested options of the
 * selected toppings. The chips keep no state of their own, so a tap only changes the editor and
 * the new look appears when rebuild() next runs. setCatalogContext() has to come before the
 * rebuild() that should use its data.
 */
#include "features/pos/presentation/options/option_strip.h"

#include "common/form_palette.h"
#include "common/money.h"
#include "components/flow_layout.h"
#include "components/label.h"
#include "features/pos/presentation/options/supply_select_card.h"
#include "themes/app_style_sheet.h"
#include "viewkit/progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

const QColor& kGroupBlue = formpalette::kBlue400;
const QColor& kOptionGreen = formpalette::kGreen400;
const QColor& kNestedAmber = formpalette::kAmber600;

// The price is added only above zero, so a free option shows its bare name. A product "Queso" with
// price 10 reads "Queso ($10.00)".
QString priced(const Product& p) {
    QString label = QString::fromStdString(p.name);
    if (p.price > 0) label += " ($" + QString::fromStdString(corvane::money::twoDecimals(p.price)) + ")";
    return label;
}

}  // namespace

OptionStrip::OptionStrip(OptionEditor& editor, QWidget* parent) : QWidget(parent), editor_(editor) {
    setObjectName("OptionStrip");
    // A QWidget subclass does not paint a style sheet background unless this attribute is set.
    setAttribute(Qt::WA_StyledBackground);
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(14, 10, 14, 12);
    layout_->setSpacing(8);
}

void OptionStrip::setCatalogContext(const std::vector<BranchInventory>* inventory,
                                    const std::vector<Category>* categories) {
    inventory_ = inventory;
    categories_ = categories;
}

// A supplies list that is present but empty still counts, since only has_value() is tested. A
// product with no list at all shows the strip only while a cart line is being edited.
bool OptionStrip::shouldShow() const {
    const auto& product = editor_.selectedProduct();
    return product && (product->supplies.has_value() || editor_.isEditing());
}

void OptionStrip::rebuild() {
    if (body_) {
        layout_->removeWidget(body_);
        body_->hide();
        body_->setParent(nullptr);  // out of the tree at once; lookups find only the new chips
        body_->deleteLater();       // a chip of it may be running the action that asked for this
        body_ = nullptr;
    }
    // The old body is already gone here, so a strip with nothing to show stays hidden with a null
    // body_, and the next call starts clean.
    setVisible(shouldShow());
    if (!shouldShow()) return;
    // The optional can be read because shouldShow() has just returned true, which requires a
    // selected product.
    const Product product = *editor_.selectedProduct();

    body_ = new QWidget(this);
    auto* col = new QVBoxLayout(body_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);

    auto* title = new QHBoxLayout;
    if (editor_.isEditing()) {
        auto* t = components::label("Editando: " + QString::fromStdString(product.name), "optionHeading");
        t->setObjectName("OptionStripTitle");
        title->addWidget(t, 1);
        auto* close = new QToolButton;
        close->setObjectName("CancelEditButton");
        close->setText("✕");
        close->setToolTip("Cancelar edición");
        close->setFixedSize(36, 36);
        QObject::connect(close, &QToolButton::clicked, this, [this] { editor_.cancelCartItemEdit(); });
        title->addWidget(close);
    } else {
        auto* icon = new QLabel("+");
        icon->setFixedSize(22, 22);
        icon->setAlignment(Qt::AlignCenter);
        icon->setObjectName("OptionStripAddIcon");
        title->addWidget(icon);
        auto* t = components::label("Toppings Opcionales:", "optionHeading");
        t->setObjectName("OptionStripTitle");
        title->addWidget(t, 1);
    }
    col->addLayout(title);

    const OptionGroups groups = OptionEditor::groupOptionalToppings(product, inventory_);
    const std::vector<std::string> keys = OptionEditor::sortedGroupKeys(groups, categories_);
    // With no groups both chip rows are left out, but the heading above and the nested panels
    // below are still built.
    if (!keys.empty()) {
        // This may be empty: then no group chip is marked and the option row is added without
        // chips.
        const std::optional<std::string> shown = editor_.shownGroup(keys);
        auto* groupRow = new QWidget;
        groupRow->setObjectName("OptionGroups");
        auto* gl = new FlowLayout(groupRow);
        for (const std::string& key : keys) {
            SupplySelectCard::Options o;
            o.label = QString::fromStdString(OptionEditor::toppingCategoryLabel(key, categories_));
            o.isSelected = shown && *shown == key;
            o.color = kGroupBlue;
            // The lambda holds its own copy of the key, because the keys vector ends with this
            // function while the chip lives on.
            o.onTap = [this, key] { editor_.selectToppingCategory(key); };
            auto* chip = new SupplySelectCard(o);
            chip->setObjectName("GroupChip_" + QString::fromStdString(key));
            gl->addWidget(chip);
        }
        col->addWidget(groupRow);

        auto* optionRow = new QWidget;
        optionRow->setObjectName("OptionChips");
        auto* ol = new FlowLayout(optionRow);
        // at() throws for a key it does not know, so shownGroup() must answer with one of the keys
        // it was given.
        if (shown)
            for (const Supply& supply : groups.supplies.at(*shown)) {
                const std::string id = supply.product.id;
                SupplySelectCard::Options o;
                o.label = priced(supply.product);
                o.isSelected = editor_.selectedToppingIds().contains(id);
                o.color = kOptionGreen;
                // The whole supply is copied into the action, as the groups it comes from are
                // local to this call.
                o.onTap = [this, supply] { editor_.toggleTopping(supply); };
                // Only a selected topping gets a quantity. A missing entry becomes 0, which the
                // card draws like 1, without a count; 3 is drawn as "x3".
                if (o.isSelected) {
                    auto q = editor_.toppingQuantities().find(id);
                    o.quantity = q == editor_.toppingQuantities().end() ? 0 : q->second;
                }
                // Set for unselected options too; the card makes its "+" button only when it is
                // also selected.
                o.onAdd = [this, supply] { editor_.increaseToppingQuantity(supply); };
                o.addTooltip = "Agregar " + QString::fromStdString(supply.product.name);
                auto* chip = new SupplySelectCard(o);
                chip->setObjectName("OptionChip_" + QString::fromStdString(id));
                ol->addWidget(chip);
            }
        col->addWidget(optionRow);
    }
    if (QWidget* nested = buildNestedPanels()) col->addWidget(nested);
    layout_->addWidget(body_);
}

// Builds one panel for each optional supply that is selected and has nested options or is still
// loading them. Needs a selected product, which rebuild() has checked. Returns null when no panel
// is needed; otherwise the caller takes over a widget without a parent and must put it in a
// layout.
QWidget* OptionStrip::buildNestedPanels() {
    const Product& product = *editor_.selectedProduct();
    if (!product.supplies) return nullptr;
    auto* panels = new QWidget;
    auto* pl = new QVBoxLayout(panels);
    pl->setContentsMargins(0, 0, 0, 0);
    pl->setSpacing(6);
    int count = 0;
    for (const Supply& supply : *product.supplies) {
        if (!supply.isOptional) continue;
        const std::string id = supply.product.id;
        if (!editor_.selectedToppingIds().contains(id)) continue;
        const bool loading = editor_.loadingToppingRecipes().count(id) > 0;
        const std::vector<Supply> nested = editor_.nestedOptionalSupplies(id);
        // While the recipe loads, the panel appears with a spinner even if it has no chips yet.
        // Once loaded, a topping without nested options gets no panel.
        if (!loading && nested.empty()) continue;
        ++count;
        auto* panel = new QWidget;
        panel->setObjectName("NestedPanel_" + QString::fromStdString(id));
        auto* l = new QVBoxLayout(panel);
        l->setContentsMargins(0, 0, 0, 0);
        l->setSpacing(4);
        auto* head = new QHBoxLayout;
        head->addWidget(
            components::label("Opciones de " + QString::fromStdString(supply.product.name) + ":", "optionSubheading"));
        if (loading) {
            auto* spin = new viewkit::CircularProgressIndicator;
            spin->setFixedSize(18, 18);
            head->addWidget(spin);
        }
        head->addStretch(1);
        l->addLayout(head);
        auto* chips = new QWidget;
        auto* fl = new FlowLayout(chips);
        fl->setContentsMargins(16, 0, 0, 0);
        // No entry for this topping means none of its nested options is chosen, so the end
        // iterator is checked before it is read.
        auto chosen = editor_.nestedSelections().find(id);
        for (const Supply& n : nested) {
            const std::string nid = n.product.id;
            SupplySelectCard::Options o;
            o.label = priced(n.product);
            o.isSelected = chosen != editor_.nestedSelections().end() && chosen->second.contains(nid);
            o.color = kNestedAmber;
            // Choices are kept per topping, so the tap passes both ids, and the chip's object name
            // joins both as well.
            o.onTap = [this, id, nid] { editor_.toggleNestedOption(id, nid); };
            auto* chip = new SupplySelectCard(o);
            chip->setObjectName("NestedChip_" + QString::fromStdString(id) + "_" + QString::fromStdString(nid));
            fl->addWidget(chip);
        }
        l->addWidget(chips);
        pl->addWidget(panel);
    }
    if (count == 0) {
        // The container has no parent yet, so nothing else would delete it or the layout inside
        // it.
        delete panels;
        return nullptr;
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName("NestedPanels");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Beyond 180 pixels the panels scroll instead of making the strip taller.
    scroll->setMaximumHeight(180);
    setLook(scroll, "clear");
    scroll->setWidget(panels);
    return scroll;
}
