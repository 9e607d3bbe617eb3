#pragma once
// The scanner panel of the sales screen. A barcode scanner types the code and presses Enter into its field;
// the code is looked up as a product SKU of the organisation and the product handed to the screen. One
// code at a time: from a submission until two seconds after its lookup, further codes are ignored.
//
//   BarcodeScannerWidget::Services s;
//   s.isEnabled = [] { return BarcodeService::isScannerEnabled(); };
//   s.findProductBySku = [](std::string code, std::string org) { return BarcodeService::findProductBySku(code, org); };
//   auto* panel = new BarcodeScannerWidget(orgId, [this](Product p) { return handleScannedProduct(this, p); }, s);

#include "features/catalog/domain/entities/product.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class QLabel;
class QLineEdit;
namespace viewkit {
class CircularProgressIndicator;
}

class BarcodeScannerWidget : public QWidget {
public:
    struct Services {
        std::function<bool()> isEnabled;  // may throw: a stored value of the wrong kind counts as off
        std::function<QCoro::Task<std::optional<Product>>(std::string code, std::string orgId)> findProductBySku;
        std::chrono::milliseconds coolDown{2000};
    };
    // The handler checks and adds the product; it answers whether the product went into the cart.
    using ProductHandler = std::function<QCoro::Task<bool>(Product)>;

    BarcodeScannerWidget(std::string orgId, ProductHandler onProduct, Services services, QWidget* parent = nullptr);

    bool isEnabled() const { return enabled_; }
    bool isProcessing() const { return processing_; }
    QLineEdit* field() const { return field_; }
    // Only letters, digits, "-" and "_" are kept.
    static QString filtered(const QString& text);

private:
    void checkScannerStatus();
    void handleTextInput(const QString& code);
    QCoro::Task<void> processBarcode(QString code);
    void showSuccess(const QString& name);
    void showError(const QString& message);

    std::string orgId_;
    ProductHandler onProduct_;
    Services services_;
    QLineEdit* field_;
    viewkit::CircularProgressIndicator* spinner_;
    bool enabled_ = false;
    QString lastCode_;
    bool processing_ = false;
};
