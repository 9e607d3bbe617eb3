#include "features/pos/presentation/scanner/barcode_scanner_widget.h"

#include "platform/log.h"
#include "viewkit/frame.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QTimer>
#include <QVBoxLayout>

BarcodeScannerWidget::BarcodeScannerWidget(std::string orgId, ProductHandler onProduct, Services services,
                                           QWidget* parent)
    : QWidget(parent), orgId_(std::move(orgId)), onProduct_(std::move(onProduct)), services_(std::move(services)) {
    setObjectName("BarcodeScannerWidget");
    setAttribute(Qt::WA_StyledBackground);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 10);
    col->setSpacing(8);
    auto* title = new QHBoxLayout;
    auto* text = new QLabel("▥ Escáner de Códigos de Barras");
    text->setObjectName("ScannerTitle");
    text->setMinimumWidth(0);
    title->addWidget(text, 1);
    spinner_ = new viewkit::CircularProgressIndicator;
    spinner_->setFixedSize(20, 20);
    spinner_->hide();
    title->addWidget(spinner_);
    col->addLayout(title);
    field_ = new QLineEdit;
    field_->setObjectName("BarcodeField");
    field_->setPlaceholderText("Escanee o escriba el código de barras aquí");
    field_->setMinimumHeight(44);
    field_->addAction(QIcon(), QLineEdit::LeadingPosition);
    col->addWidget(field_);
    setFixedHeight(120);

    connect(field_, &QLineEdit::textChanged, this, [this](const QString& t) {
        const QString kept = filtered(t);
        if (kept != t) {
            const QSignalBlocker block(field_);
            field_->setText(kept);
        }
    });
    connect(field_, &QLineEdit::returnPressed, this, [this] { handleTextInput(field_->text()); });
    checkScannerStatus();
}

QString BarcodeScannerWidget::filtered(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        const char16_t u = c.unicode();
        const bool ok =
            (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '-' || u == '_';
        if (ok) out.append(c);
    }
    return out;
}

void BarcodeScannerWidget::checkScannerStatus() {
    bool on = false;
    try {
        on = services_.isEnabled && services_.isEnabled();
    } catch (const std::exception& e) {
        corvane::log::console(std::string("Escáner desactivado: ajuste ilegible: ") + e.what());
        on = false;
    }
    enabled_ = on;
    // Off: hidden on purpose, so no parent's layout or slot shows it (nothing drawn, no space taken). On:
    // shown with its parent (never as a window of its own before it has one).
    if (!on)
        hide();
    else if (!isWindow())
        show();
    if (on)
        viewkit::addPostFrameCallback(field_, [f = QPointer<QLineEdit>(field_)] {
            if (f) f->setFocus();
        });
}

void BarcodeScannerWidget::handleTextInput(const QString& code) {
    if (!enabled_ || code.isEmpty() || code == lastCode_ || processing_) return;
    processBarcode(code);  // runs on its own; the field is cleared when the lookup ends
}

QCoro::Task<void> BarcodeScannerWidget::processBarcode(QString code) {
    if (processing_) co_return;
    processing_ = true;
    lastCode_ = code;
    spinner_->show();
    QPointer<BarcodeScannerWidget> self(this);
    std::optional<Product> product;
    if (services_.findProductBySku) {
        QCoro::Task<std::optional<Product>> lookup = services_.findProductBySku(code.toStdString(), orgId_);
        product = co_await std::move(lookup);
    }
    if (!self) co_return;
    if (!product) {
        showError("Producto no encontrado: " + code);
    } else if (onProduct_) {
        // The success notice waits for the screen's checks: a refused product shows only its refusal.
        QCoro::Task<bool> handled = onProduct_(*product);
        const QString name = QString::fromStdString(product->name);
        QCoro::connect(std::move(handled), this, [this, name](bool added) {
            if (added) showSuccess(name);
        });
    }
    field_->clear();
    QTimer::singleShot(services_.coolDown, this, [this] {
        lastCode_.clear();
        processing_ = false;
        spinner_->hide();
    });
}

void BarcodeScannerWidget::showSuccess(const QString& name) {
    viewkit::showSnackBar(this, {.message = "✅ Producto agregado: " + name,
                                 .kind = viewkit::Notice::Success,
                                 .duration = std::chrono::seconds(2),
                                 .objectName = "ScannerSuccess"});
}

void BarcodeScannerWidget::showError(const QString& message) {
    viewkit::showSnackBar(this, {.message = message,
                                 .kind = viewkit::Notice::Error,
                                 .duration = std::chrono::seconds(3),
                                 .objectName = "ScannerError"});
}
