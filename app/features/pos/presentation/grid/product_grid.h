#pragma once
// The sales screen's product grid: one list model of the visible products and a delegate that paints
// each tile (ProductPosTile), 8 to a row, 5 wide to 7 high. No widget per product: a branch may sell
// ten thousand. A grid too narrow for 8 legible tiles (a small screen) puts fewer to a row.
//
//   auto* grid = new ProductGrid(this);
//   grid->setCatalog(products, inventory);      // once per catalogue or inventory change
//   grid->setCategory("cat-1");                 // "" shows every sold product
//   grid->setSelectedId(editor.selectedProduct() ? ... : "");
//   connect(grid, &ProductGrid::productTapped, ...);   // a single tap, once no second tap followed
//   connect(grid, &ProductGrid::productDoubleTapped, ...);

// Qt first: moc cannot read the value headers before a Qt header.
#include "features/pos/presentation/grid/product_grid_rules.h"

#include <QAbstractListModel>
#include <QListView>
#include <QStyledItemDelegate>
#include <QTimer>

class ProductGridModel : public QAbstractListModel {
public:
    enum Role { NameRole = Qt::DisplayRole, PriceTextRole = Qt::UserRole + 1, SelectedRole, IdRole };
    using QAbstractListModel::QAbstractListModel;

    void setSource(gridrules::GridSource source);
    void setCategory(const std::string& categoryId);
    void setSelectedId(const std::string& id);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;

    const Product& productAt(int row) const;
    int rowOf(const std::string& productId) const;
    const std::string& category() const { return category_; }

private:
    gridrules::GridSource source_;
    std::string category_;
    std::string selectedId_;
    std::vector<int> rows_;  // indices into source_.products
};

// Paints one tile: a rounded box (blue-grey when selected, dark grey otherwise), the name in white bold
// (two lines at most, cut with an ellipsis), the price in green under it.
class ProductPosTile : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    static void paintTile(QPainter* painter, const QRect& rect, const QString& name, const QString& priceText,
                          bool isSelected, const QFont& base);
    // The name as the tile shows it: at most two lines, each no wider than textWidth, and the font they use.
    struct NameLines {
        QFont font;
        QStringList lines;
    };
    static NameLines nameLines(const QString& name, const QFont& base, qreal boxWidth, qreal textWidth);
};

class ProductGrid : public QListView {
    Q_OBJECT
public:
    static constexpr int kColumns = 8;
    // The narrowest tile whose name and price can still be read from arm's length.
    static constexpr int kMinTileWidth = 88;
    // Tiles to a row in a grid `width` wide: 8, or as many legible ones as fit (at least one).
    static int columnsFor(int width);
    explicit ProductGrid(QWidget* parent = nullptr);

    ProductGridModel* gridModel() const { return model_; }
    void setCatalog(std::shared_ptr<const std::vector<Product>> products,
                    const std::vector<BranchInventory>& inventory);
    void setCategory(const std::string& categoryId) { model_->setCategory(categoryId); }
    void setSelectedId(const std::string& id) { model_->setSelectedId(id); }
    // The tile rectangle of a product (tests tap there); empty when it is not shown.
    QRect tileRect(const std::string& productId) const;

signals:
    void productTapped(const Product& product);
    void productDoubleTapped(const Product& product);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseDoubleClickEvent(QMouseEvent* e) override;

private:
    void updateGrid();
    ProductGridModel* model_;
    QTimer tapTimer_;
    int pendingRow_ = -1;
    bool afterDoubleClick_ = false;
};
