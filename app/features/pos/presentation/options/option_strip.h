#pragma once
// The option strip of the sales screen: the configured product's option groups, the options of the shown
// group and the panels of nested options, drawn from the OptionEditor (which holds all the state).
// Rebuilt on every change of the editor, the inventory or the categories.
//
//   auto* strip = new OptionStrip(editor, this);
//   strip->setCatalogContext(&inventoryRows, &categories);   // may be null while not loaded
//   strip->rebuild();

#include "features/pos/presentation/options/option_editor.h"

#include <QWidget>

class QVBoxLayout;

class OptionStrip : public QWidget {
public:
    OptionStrip(OptionEditor& editor, QWidget* parent = nullptr);

    // What grouping and labels read; the pointers must outlive the next rebuild (null: not loaded).
    void setCatalogContext(const std::vector<BranchInventory>* inventory, const std::vector<Category>* categories);
    void rebuild();
    // Whether the strip has anything to show (a product configured with a supplies list, or a line edited).
    bool shouldShow() const;

private:
    QWidget* buildNestedPanels();
    OptionEditor& editor_;
    const std::vector<BranchInventory>* inventory_ = nullptr;
    const std::vector<Category>* categories_ = nullptr;
    QVBoxLayout* layout_;
    QWidget* body_ = nullptr;
};
