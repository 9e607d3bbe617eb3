#pragma once
// The scanner panel of the sales screen. A barcode scanner types the code and presses Enter into its field;
// the code is looked up as a product SKU of the organisation and the product handed to the screen.
//
// Quick scans are all taken, in order: a submitted code leaves the field at once (the next scan starts on
// an empty field) and waits its turn for the lookup. Only the same code again while it is looked up, or
// within the cool-down (two seconds) after its lookup, is a scanner's double read and is dropped. A scan
// that begins while the field holds something typed before it replaces that text.
//
//   BarcodeScannerWidget::Services s;
//   s.isEnabled = [] { return BarcodeService::isScannerEnabled(); };
//   s.findProductBySku = [](std::string code, std::string org) { return BarcodeService::findProductBySku(code, org); };
//   auto* panel = new BarcodeScannerWidget(orgId, [this](Product p) { return handleScannedProduct(this, p); }, s);

#include "components/key_burst.h"
#include "features/catalog/domain/entities/product.h"

#include <QPointer>
#include <QWidget>

#include <chrono>
#include <cstdint>
#include <deque>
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
        std::chrono::milliseconds coolDown{2000};  // on the program's clock
    };
    // The handler checks and adds the product; it answers whether the product went into the cart.
    using ProductHandler = std::function<QCoro::Task<bool>(Product)>;

    BarcodeScannerWidget(std::string orgId, ProductHandler onProduct, Services services, QWidget* parent = nullptr);

    bool isEnabled() const { return enabled_; }
    // A code is being looked up or waits for its lookup.
    bool isProcessing() const { return processing_; }
    QLineEdit* field() const { return field_; }
    // Only letters, digits, "-" and "_" are kept.
    static QString filtered(const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void checkScannerStatus();
    void handleTextInput(const QString& code);
    bool isDoubleRead(const QString& code) const;
    QCoro::Task<void> processQueue();
    void showError(const QString& message);

    std::string orgId_;
    ProductHandler onProduct_;
    Services services_;
    QLineEdit* field_;
    viewkit::CircularProgressIndicator* spinner_;
    bool enabled_ = false;
    std::deque<QString> waiting_;  // submitted codes, in order, not yet looked up
    bool processing_ = false;
    // The last code taken, and when its lookup ended (none while it runs): its cool-down.
    QString lastCode_;
    std::optional<std::int64_t> lastDoneAt_;
    KeyBurst burst_;
};
