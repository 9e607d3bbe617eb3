/*
 * Builds a product card whose looks are settled at construction from the stock, availability and
 * selection passed in; new values need a new tile. A left click on the card runs the callback,
 * while the switch in its corner starts an asynchronous write of the availability. The tile does
 * not apply the result of that write to itself: the switch stays at the value the tile was built
 * with. The write can outlast the tile, so its coroutine reaches the tile only through a QPointer.
 */
#include "features/pos/presentation/widgets/menu_product_tile.h"

#include "common/app_scope.h"
#include "common/form_palette.h"
#include "common/money.h"
#include "components/elided_label.h"
#include "components/painted_icon.h"
#include "features/catalog/presentation/cubits/branch_inventory_cubit.h"
#include "themes/app_style_sheet.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QGraphicsOpacityEffect>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// A small on/off switch: a pill, green when on, with its knob at the right (on) or left (off).
class ToggleSwitch : public QAbstractButton {
public:
    explicit ToggleSwitch(QWidget* parent) : QAbstractButton(parent) {
        setCheckable(true);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(48, 28);
    }
    QSize sizeHint() const override { return {48, 28}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(isChecked() ? formpalette::kGreen800 : formpalette::kMutedDark);
        // The pill is 22 high with a radius of 11, so its ends are half circles. It spans 3 to 25
        // vertically and the knob 5 to 23, which leaves 2 pixels above and below the knob.
        p.drawRoundedRect(QRectF(0, 3, 48, 22), 11, 11);
        p.setBrush(Qt::white);
        p.drawEllipse(QRectF(isChecked() ? 26 : 2, 5, 18, 18));
    }
};
}  // namespace

MenuProductTile::MenuProductTile(Product product, int stock, bool available, bool selected, std::function<void()> onTap,
                                 QWidget* parent)
    : QFrame(parent),
      product_(std::move(product)),
      stock_(stock),
      available_(available),
      selected_(selected),
      onTap_(std::move(onTap)) {
    setObjectName("MenuProductTile");
    setProperty("productId", QString::fromStdString(product_.id));
    setCursor(available_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    setProperty("selected", selected_);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    image_ = _buildProductImage();
    col->addWidget(image_, 3);
    col->addWidget(_buildProductDetails(), 2);
    if (!available_) {
        // Set on the tile itself, the effect fades its children too, the switch included. It
        // changes only the painting: the switch still takes clicks, so the product can be turned
        // back on.
        auto* dim = new QGraphicsOpacityEffect(this);
        dim->setOpacity(0.5);
        setGraphicsEffect(dim);
    }

    // Kept out of the layout so that it can lie over the picture; resizeEvent() gives it its
    // place.
    switch_ = new ToggleSwitch(this);
    switch_->setObjectName("MenuProductAvailability");
    switch_->setChecked(available_);
    switch_->setToolTip(available_ ? QStringLiteral("Disponible") : QStringLiteral("No disponible"));
    // clicked comes from the user's press and not from setChecked(), so the handler can set the
    // switch back without calling itself.
    connect(switch_, &QAbstractButton::clicked, this, [this] { _toggleAvailability(); });
}

QWidget* MenuProductTile::_buildProductImage() {
    if (!product_.imageUrl.empty()) {
        // Pictures are read from the local installation; an address that cannot be loaded shows the placeholder.
        QPixmap pm(QString::fromStdString(product_.imageUrl));
        // QPixmap reports a failed load by being null, not by throwing, so this test leads to the
        // placeholder.
        if (!pm.isNull()) {
            auto* l = new QLabel(this);
            l->setObjectName("MenuProductImage");
            l->setPixmap(pm);
            // The picture is stretched to the label's size, without keeping its proportions.
            l->setScaledContents(true);
            return l;
        }
    }
    return _buildImagePlaceholder();
}

QWidget* MenuProductTile::_buildImagePlaceholder() {
    auto* box = new QWidget(this);
    box->setObjectName("MenuProductPlaceholder");
    box->setAttribute(Qt::WA_StyledBackground, true);
    auto* l = new QVBoxLayout(box);
    l->addWidget(new PaintedIcon(IconKind::FastFood, 40, Qt::white, box), 0, Qt::AlignCenter);
    return box;
}

QWidget* MenuProductTile::_buildProductDetails() {
    auto* box = new QWidget(this);
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(10, 6, 10, 8);
    col->setSpacing(2);
    // One line, cut with "…" at the tile's width (the tooltip has it whole): a long name never widens the
    // tile beyond its column.
    auto* name = new ElidedLabel(QString::fromStdString(product_.name), box);
    name->setObjectName("MenuProductName");
    col->addWidget(name);
    auto* price = new QLabel(QString::fromStdString(corvane::money::formatPesos(product_.price)), box);
    price->setObjectName("MenuProductPrice");
    col->addWidget(price);
    auto* stock = new QLabel(QStringLiteral("Stock: %1").arg(stock_), box);
    stock->setObjectName("MenuProductStock");
    col->addWidget(stock);
    auto* button = new QPushButton(selected_ ? QStringLiteral("Seleccionado") : QStringLiteral("Agregar"), box);
    button->setObjectName("MenuProductSelect");
    button->setMinimumHeight(30);
    button->setProperty("selected", selected_);
    // The button is part of the card: its tap is the card's tap.
    button->setAttribute(Qt::WA_TransparentForMouseEvents, true);
    col->addWidget(button);
    return box;
}

// Keeps the switch 8 pixels from the top and right edges: in a tile 200 wide its left edge is at
// 200 - 48 - 8 = 144. raise() keeps it above the picture, which covers the same area.
void MenuProductTile::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    switch_->adjustSize();
    switch_->move(width() - switch_->width() - 8, 8);
    switch_->raise();
}

void MenuProductTile::mouseReleaseEvent(QMouseEvent* e) {
    QFrame::mouseReleaseEvent(e);
    // The release must fall inside the tile, so pressing and then sliding off cancels the
    // selection. An unavailable tile ignores the click, and an empty callback is skipped.
    if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && available_ && onTap_) onTap_();
}

void MenuProductTile::_toggleAvailability() {
    switch_->setChecked(available_);  // the list that comes back shows the new value
    // The lambda captures nothing: parameters are copied into the coroutine's frame, whereas
    // captures would die with this temporary lambda at the first suspension. The cubit is looked
    // up in the call's arguments, while the tile is certain to exist.
    [](QPointer<MenuProductTile> self, BranchInventoryCubit* inventory, std::string productId,
       bool shown) -> QCoro::Task<void> {
        bool failed = false;
        try {
            // Gets the availability shown before the click, not the wanted one.
            co_await inventory->toggleProductAvailability(productId, shown);
        } catch (const std::exception&) {
            failed = true;
        }
        if (failed && self)
            viewkit::showSnackBar(self,
                                  {.message = QStringLiteral("No se pudo actualizar la disponibilidad del producto."),
                                   .kind = viewkit::Notice::Error});
    }(QPointer<MenuProductTile>(this), &AppScope::of(this).get<BranchInventoryCubit>(), product_.id, available_);
}
