#pragma once
// The row of category buttons above the product grid: gold for the chosen one, dark grey for the others,
// scrolling sideways; a waiting indicator while loading; a centred text when no category has products.
//
//   bar->showLoading();
//   bar->setCategories(gridrules::categoriesShown(...), selectedId);
//   connect(bar, &CategoryBar::categoryTapped, ...);

// Qt first: moc cannot read the value headers before a Qt header.
#include "features/catalog/domain/entities/category.h"

#include <QWidget>

#include <string>
#include <vector>

class QHBoxLayout;
class QStackedLayout;

class CategoryBar : public QWidget {
    Q_OBJECT
public:
    explicit CategoryBar(QWidget* parent = nullptr);

    void showLoading();
    void showNothing();
    void setCategories(std::vector<Category> categories, const std::string& selectedId);
    const std::vector<Category>& categories() const { return categories_; }

signals:
    void categoryTapped(const QString& id);

private:
    QStackedLayout* stack_;
    QWidget* loading_;
    QWidget* empty_;
    QWidget* row_;
    QHBoxLayout* rowLayout_;
    std::vector<Category> categories_;
};
