#include "features/pos/presentation/scanner/barcode_scanner_widget.h"

#include "common/form_palette.h"
#include "components/painted_icon.h"
#include "platform/clock.h"
#include "platform/log.h"
#include "viewkit/frame.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

#include <algorithm>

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
    field_->addAction(QIcon(PaintedIcon::pixmap(IconKind::Search, 18, formpalette::kBlueGrey300)),
                      QLineEdit::LeadingPosition);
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
    field_->installEventFilter(this);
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

bool BarcodeScannerWidget::eventFilter(QObject* watched, QEvent* event) {
    // A scan that begins on a field holding something else (a code typed and left, a half read) replaces
    // it: the field then holds only what the scanner is typing.
    if (watched != field_ || event->type() != QEvent::KeyPress) return false;
    const auto& key = *static_cast<QKeyEvent*>(event);
    if (burst_.feed(key) == KeyBurst::Step::burstStarts) {
        // The burst's keys before this one; this one is typed after them as usual.
        const QString read = filtered(burst_.runText().chopped(key.text().size()));
        if (field_->text() != read) field_->setText(read);
    }
    return false;
}

void BarcodeScannerWidget::handleTextInput(const QString& code) {
    if (!enabled_) return;
    // The field never keeps a submitted code: the next scan would be appended to it.
    field_->clear();
    if (code.isEmpty() || isDoubleRead(code)) return;
    lastCode_ = code;
    lastDoneAt_.reset();
    waiting_.push_back(code);
    if (!processing_) processQueue();  // runs on its own
}

bool BarcodeScannerWidget::isDoubleRead(const QString& code) const {
    if (code != lastCode_) return false;
    if (!lastDoneAt_) return true;  // still waiting for, or in, its lookup
    return corvane::Clock::nowMillis() - *lastDoneAt_ < services_.coolDown.count();
}

QCoro::Task<void> BarcodeScannerWidget::processQueue() {
    processing_ = true;
    spinner_->show();
    QPointer<BarcodeScannerWidget> self(this);
    while (!waiting_.empty()) {
        const QString code = waiting_.front();
        waiting_.pop_front();
        std::optional<Product> product;
        if (services_.findProductBySku) {
            QCoro::Task<std::optional<Product>> lookup = services_.findProductBySku(code.toStdString(), orgId_);
            product = co_await std::move(lookup);
        }
        if (!self) co_return;
        // The cool-down of the last code runs from the end of its last lookup.
        if (code == lastCode_ && std::find(waiting_.begin(), waiting_.end(), code) == waiting_.end())
            lastDoneAt_ = corvane::Clock::nowMillis();
        if (!product)
            showError("Producto no encontrado: " + code);
        else if (onProduct_)
            // The screen checks and adds it, and says so (one notice for a good scan); the panel does not
            // wait for it, so the next code is looked up meanwhile.
            onProduct_(*product);
    }
    processing_ = false;
    spinner_->hide();
}

void BarcodeScannerWidget::showError(const QString& message) {
    viewkit::showSnackBar(this, {.message = message,
                                 .kind = viewkit::Notice::Error,
                                 .duration = std::chrono::seconds(3),
                                 .objectName = "ScannerError"});
}
