/*
 * Shows the products of one category as a grid of painted tiles and tells single from double taps.
 * The model keeps the indexed catalog and a list of visible rows, each row being a position in the
 * full product list; a new catalog or category recomputes that list. The delegate reads name,
 * price text and selection through the model's roles and paints them without child widgets. The
 * view sizes the cells to its width and handles the mouse itself: a release starts a timer, and
 * its timeout reports the tap unless a second press has cancelled it.
 */
#include "features/pos/presentation/grid/product_grid.h"

#include "common/form_palette.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

// ---- model ------------------------------------------------------------------------------------------

void ProductGridModel::setSource(gridrules::GridSource source) {
    // The category and the selected id survive a new catalog; only the visible rows are worked out
    // again, inside the reset so that views drop their old indexes.
    beginResetModel();
    source_ = std::move(source);
    rows_ = gridrules::visible(source_, category_);
    endResetModel();
}

void ProductGridModel::setCategory(const std::string& categoryId) {
    // The same category is skipped only while it shows something; with no rows, the list is
    // computed again.
    if (categoryId == category_ && !rows_.empty()) return;
    beginResetModel();
    category_ = categoryId;
    rows_ = gridrules::visible(source_, category_);
    endResetModel();
}

void ProductGridModel::setSelectedId(const std::string& id) {
    if (id == selectedId_) return;
    // The old row has to be looked up before the id is overwritten. Only the two affected tiles
    // are then repainted, and a product outside the current category gives -1 and no signal.
    const int before = rowOf(selectedId_);
    selectedId_ = id;
    const int after = rowOf(selectedId_);
    if (before >= 0) emit dataChanged(index(before), index(before), {SelectedRole});
    if (after >= 0) emit dataChanged(index(after), index(after), {SelectedRole});
}

int ProductGridModel::rowCount(const QModelIndex& parent) const {
    // A flat list: a valid parent is an item, and items have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

const Product& ProductGridModel::productAt(int row) const {
    // Two steps: the row gives a position in the full list, and that gives the product. A row out
    // of range throws from at(). The reference points into the current catalog, so copy the
    // product before anything can replace it.
    return (*source_.products)[static_cast<std::size_t>(rows_.at(static_cast<std::size_t>(row)))];
}

int ProductGridModel::rowOf(const std::string& productId) const {
    // An empty id means no selection and is not searched for.
    if (productId.empty()) return -1;
    for (std::size_t r = 0; r < rows_.size(); ++r)
        if ((*source_.products)[static_cast<std::size_t>(rows_[r])].id == productId) return static_cast<int>(r);
    return -1;
}

QVariant ProductGridModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount()) return {};
    // k is a position in the full catalog, not a visible row; priceText runs parallel to products
    // and is read with the same k.
    const auto k = static_cast<std::size_t>(rows_[static_cast<std::size_t>(index.row())]);
    const Product& p = (*source_.products)[k];
    switch (role) {
        case NameRole: return QString::fromStdString(p.name);
        case PriceTextRole: return QString::fromStdString(source_.priceText[k]);
        case SelectedRole: return !selectedId_.empty() && p.id == selectedId_;
        case IdRole: return QString::fromStdString(p.id);
        default: return {};
    }
}

// ---- tile -------------------------------------------------------------------------------------------

ProductPosTile::NameLines ProductPosTile::nameLines(const QString& name, const QFont& base, qreal boxWidth,
                                                    qreal textWidth) {
    QFont nameFont = base;
    nameFont.setBold(true);
    // A ninth of the tile's width, held between 11 and 16: a box of 92 gives 10 and so 11, 120
    // gives 13, and 200 gives 22 and so 16.
    nameFont.setPixelSize(std::clamp(static_cast<int>(boxWidth / 9), 11, 16));
    // On a narrow tile a long word ("Hamburguesa") would overflow its line and be cut at both ends: shrink the
    // name until its longest word fits, down to a size still legible; past that the lines are elided.
    const QStringList words = name.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    auto longestWord = [&words](const QFont& font) {
        const QFontMetricsF m(font);
        qreal widest = 0;
        for (const QString& w : words) widest = std::max(widest, m.horizontalAdvance(w));
        return widest;
    };
    // Goes down one pixel at a time and stops at 9, even if the longest word is still too wide.
    while (nameFont.pixelSize() > 9 && longestWord(nameFont) > textWidth) {
        nameFont.setPixelSize(nameFont.pixelSize() - 1);
    }
    const QFontMetricsF nm(nameFont);
    // Up to two lines of the name; the second is cut with an ellipsis.
    QStringList lines;
    QTextLayout layout(name, nameFont);
    layout.beginLayout();
    while (lines.size() < 2) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) break;
        line.setLineWidth(textWidth);
        // The first line takes just its own part of the name, without the space at the break. The
        // second takes everything that is left, so the ellipsis shows when more than two lines
        // would be needed.
        const QString rest =
            lines.size() == 1 ? name.mid(line.textStart()) : name.mid(line.textStart(), line.textLength()).trimmed();
        lines << nm.elidedText(rest, Qt::ElideRight, textWidth);
    }
    layout.endLayout();
    return {nameFont, lines};
}

void ProductPosTile::paintTile(QPainter* painter, const QRect& rect, const QString& name, const QString& priceText,
                               bool isSelected, const QFont& base) {
    // The view uses the same painter for the other tiles, so pen, font and render hint are put
    // back at the end.
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    // Insetting each tile by 4 leaves a gap of 8 between neighbours and room for the gold outline.
    const QRectF box = QRectF(rect).adjusted(4, 4, -4, -4);
    QPainterPath path;
    path.addRoundedRect(box, 10, 10);
    painter->fillPath(path, isSelected ? formpalette::kBlueGrey600 : formpalette::kGrey800);
    if (isSelected) {
        painter->setPen(QPen(formpalette::kGold, 2));
        painter->drawPath(path);
    }

    QFont priceFont = base;
    priceFont.setBold(true);
    priceFont.setPixelSize(std::clamp(static_cast<int>(box.width() / 10), 10, 15));
    // The text is centred, clear of the rounded corners, so a narrow padding leaves the name more room.
    const qreal pad = 5;
    const qreal textWidth = box.width() - 2 * pad;
    const NameLines shown = nameLines(name, base, box.width(), textWidth);
    const QStringList& lines = shown.lines;
    const QFontMetricsF nm(shown.font), pm(priceFont);
    // Name lines, a gap of 4 and the price are centred as one block. With two lines of 14 and a
    // price of 12 the block is 44 high and starts 22 above the middle.
    const qreal blockHeight = lines.size() * nm.height() + 4 + pm.height();
    qreal y = box.center().y() - blockHeight / 2;
    painter->setPen(Qt::white);
    painter->setFont(shown.font);
    for (const QString& l : lines) {
        painter->drawText(QRectF(box.left() + pad, y, textWidth, nm.height()), Qt::AlignHCenter | Qt::AlignVCenter, l);
        y += nm.height();
    }
    y += 4;
    painter->setFont(priceFont);
    painter->setPen(formpalette::kGreen400);
    painter->drawText(QRectF(box.left() + pad, y, textWidth, pm.height()), Qt::AlignHCenter | Qt::AlignVCenter,
                      priceText);
    painter->restore();
}

void ProductPosTile::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    paintTile(painter, option.rect, index.data(ProductGridModel::NameRole).toString(),
              index.data(ProductGridModel::PriceTextRole).toString(),
              index.data(ProductGridModel::SelectedRole).toBool(), option.font);
}

QSize ProductPosTile::sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const {
    // The tile fills the grid cell set by updateGrid(). The fallback of 100 by 140 has the same
    // 5:7 shape.
    if (auto* view = qobject_cast<const QListView*>(option.widget)) return view->gridSize();
    return {100, 140};
}

// ---- view -------------------------------------------------------------------------------------------

ProductGrid::ProductGrid(QWidget* parent) : QListView(parent), model_(new ProductGridModel(this)) {
    setObjectName("ProductGrid");
    setViewMode(QListView::IconMode);
    setMovement(QListView::Static);
    setResizeMode(QListView::Adjust);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setUniformItemSizes(true);
    // The view's own selection stays off; the highlighted tile comes from the model's selected id.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setFrameShape(QFrame::NoFrame);
    setMouseTracking(false);
    setModel(model_);
    setItemDelegate(new ProductPosTile(this));
    tapTimer_.setSingleShot(true);
    // A tap waits this long for a second one, so that a double tap never also counts as a tap.
    tapTimer_.setInterval(std::min(QApplication::doubleClickInterval(), 300));
    connect(&tapTimer_, &QTimer::timeout, this, [this] {
        // Taking the row also clears it, so one release gives at most one tap. The range is
        // checked because the list may have become shorter during the wait.
        const int row = std::exchange(pendingRow_, -1);
        if (row >= 0 && row < model_->rowCount()) {
            // A copy, because a slot may replace the catalog while the signal is still being
            // delivered.
            const Product product = model_->productAt(row);
            emit productTapped(product);
        }
    });
    updateGrid();
}

void ProductGrid::setCatalog(std::shared_ptr<const std::vector<Product>> products,
                             const std::vector<BranchInventory>& inventory) {
    // A waiting row number could mean another product in the new list. The timer may still fire,
    // but it finds -1 and reports nothing.
    pendingRow_ = -1;
    model_->setSource(gridrules::index(std::move(products), inventory));
}

void ProductGrid::resizeEvent(QResizeEvent* e) {
    QListView::resizeEvent(e);
    updateGrid();
}

// As many columns as fit at the minimum tile width, but at least one, even when the view is
// narrower than a single tile.
int ProductGrid::columnsFor(int width) { return std::clamp(width / kMinTileWidth, 1, kColumns); }

void ProductGrid::updateGrid() {
    const int scrollbar = verticalScrollBar()->isVisible() ? 0 : 0;
    // The lower bound keeps a cell at least 20 wide before the view has its real size.
    const int w = std::max(kColumns * 20, viewport()->width() - scrollbar);
    // Rounds down so that the columns fit across: 503 over 4 columns gives cells of 125, together
    // 500, each 125 * 7 / 5 = 175 high.
    const int cell = w / columnsFor(w);
    const QSize tile(cell, cell * 7 / 5);
    // Setting the grid size makes the list lay itself out again, so an unchanged size is skipped.
    if (gridSize() != tile) setGridSize(tile);
}

QRect ProductGrid::tileRect(const std::string& productId) const {
    const int row = model_->rowOf(productId);
    // In viewport coordinates; an empty rectangle when the product is not among the visible rows.
    return row < 0 ? QRect() : visualRect(model_->index(row));
}

void ProductGrid::mousePressEvent(QMouseEvent* e) {
    // A new press starts a new gesture, so a mark left by a double tap whose release never arrived
    // does not swallow this one.
    afterDoubleClick_ = false;
    e->accept();
}

void ProductGrid::mouseReleaseEvent(QMouseEvent* e) {
    const QModelIndex idx = indexAt(e->position().toPoint());
    e->accept();
    if (std::exchange(afterDoubleClick_, false)) return;  // the release that ends a double tap
    if (!idx.isValid()) return;
    pendingRow_ = idx.row();
    tapTimer_.start();
}

// Qt sends press, release, double click, release. The first release has started the timer, so a
// tap still waiting is dropped here, and the flag makes the last release start no new one. This
// happens before the index check, so it also holds for a double tap on empty space.
void ProductGrid::mouseDoubleClickEvent(QMouseEvent* e) {
    e->accept();
    tapTimer_.stop();
    pendingRow_ = -1;
    afterDoubleClick_ = true;
    const QModelIndex idx = indexAt(e->position().toPoint());
    if (!idx.isValid()) return;
    const Product product = model_->productAt(idx.row());
    emit productDoubleTapped(product);
}
