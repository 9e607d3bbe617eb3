#pragma once
// One product of the menu page's catalogue: picture, name, price, stock, the selection button and the
// branch availability switch. An unavailable product is dimmed and cannot be selected; its switch turns
// it back on.

#include "features/catalog/domain/entities/product.h"

#include <QFrame>

#include <functional>

class QAbstractButton;

class MenuProductTile : public QFrame {
public:
    MenuProductTile(Product product, int stock, bool available, bool selected, std::function<void()> onTap,
                    QWidget* parent = nullptr);

    const Product& product() const { return product_; }
    bool isAvailable() const { return available_; }
    bool isSelected() const { return selected_; }
    QAbstractButton* availabilitySwitch() const { return switch_; }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    QWidget* _buildProductImage();
    QWidget* _buildImagePlaceholder();
    QWidget* _buildProductDetails();
    void _toggleAvailability();

    Product product_;
    int stock_;
    bool available_;
    bool selected_;
    std::function<void()> onTap_;
    QAbstractButton* switch_ = nullptr;
    QWidget* image_ = nullptr;
};
