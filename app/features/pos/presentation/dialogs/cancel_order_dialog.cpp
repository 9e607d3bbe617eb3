/*
 * Builds a form around a single piece of state, the optional chosen reason. A tapped chip goes
 * through toggle(), which changes that reason, and refresh() then derives the rest from it: which
 * chip is checked, whether confirming is possible, and what the explanation says. Confirming packs
 * the reason with the sale, register and employee values given at construction and closes the
 * dialog with that request; aborting rejects the dialog without one. The current status is only
 * displayed and is not part of the request.
 */
#include "features/pos/presentation/dialogs/cancel_order_dialog.h"

#include "components/flow_layout.h"
#include "components/line_icons.h"
#include "themes/app_style_sheet.h"
#include "viewkit/dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace {
const QColor kRed{0xD3, 0x2F, 0x2F};
}

CancelOrderDialog::CancelOrderDialog(std::string saleId, std::string currentStatus, double totalPaid,
                                     std::string currentRegisterId, std::string cancelledById,
                                     std::string cancelledByName, QWidget* parent)
    : QDialog(parent),
      saleId_(std::move(saleId)),
      currentStatus_(std::move(currentStatus)),
      totalPaid_(totalPaid),
      currentRegisterId_(std::move(currentRegisterId)),
      cancelledById_(std::move(cancelledById)),
      cancelledByName_(std::move(cancelledByName)) {
    setObjectName("CancelOrderDialog");
    viewkit::setDismissible(this, false);  // neither Escape nor a tap outside: "Abortar" or confirm
    setWindowTitle("Cancelar orden");

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(24, 20, 24, 16);
    root->setSpacing(14);

    auto* titleRow = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(linePixmap(LineIcon::Cancel, 28, kRed));
    auto* title = new QLabel("Cancelar orden");
    title->setObjectName("cancelDialogTitle");
    titleRow->addWidget(icon);
    titleRow->addWidget(title);
    titleRow->addStretch();
    root->addLayout(titleRow);

    auto* content = new QWidget;
    content->setFixedWidth(520);
    auto* col = new QVBoxLayout(content);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(14);
    auto* status = new QLabel(QString::fromStdString("Estado actual: " + currentStatus_));
    status->setObjectName("cancelCurrentStatus");
    col->addWidget(status);

    auto* chipsBox = new QWidget;
    auto* flow = new FlowLayout(chipsBox, 8, 8);
    // Chips are created in the order of kSaleCancellationReasons, and refresh() pairs chip i with
    // reason i. Adding, skipping or sorting chips here would check the wrong one there.
    int index = 0;
    for (const SaleCancellationReason reason : kSaleCancellationReasons) {
        auto* chip = new QPushButton(QString::fromStdString(label(reason)));
        chip->setObjectName(QStringLiteral("cancelReasonChip_%1").arg(index++));
        chip->setProperty("chip", true);
        chip->setCheckable(true);
        chip->setCursor(Qt::PointingHandCursor);
        // Uses clicked, which setChecked() does not emit, so refresh() can set the chips without
        // calling toggle() again. The reason is captured by value because the loop variable ends
        // with each pass.
        connect(chip, &QPushButton::clicked, this, [this, reason] { toggle(reason); });
        flow->addWidget(chip);
        chips_.push_back(chip);
    }
    col->addWidget(chipsBox);

    explanationBox_ = new QFrame;
    explanationBox_->setObjectName("cancelExplanationBox");
    auto* boxLayout = new QHBoxLayout(explanationBox_);
    boxLayout->setContentsMargins(14, 12, 14, 12);
    explanation_ = new QLabel;
    explanation_->setObjectName("cancelExplanation");
    explanation_->setWordWrap(true);
    boxLayout->addWidget(explanation_);
    col->addWidget(explanationBox_);
    // Takes up the spare height, so the chips and the explanation stay together at the top.
    col->addStretch();

    auto* scroll = new QScrollArea;
    scroll->setWidget(content);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // With no sideways scrolling, anything wider than the view would be out of reach; the minimum
    // width of 522 therefore leaves room for the 520 of the content.
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setMinimumWidth(522);
    scroll->setMinimumHeight(200);
    root->addWidget(scroll, 1);

    auto* actions = new QHBoxLayout;
    actions->addStretch();
    auto* abort = new QPushButton("Abortar");
    abort->setObjectName("abortCancelButton");
    connect(abort, &QPushButton::clicked, this, &QDialog::reject);
    confirm_ = new QPushButton(lineIcon(LineIcon::Cancel, 20, Qt::white), "Confirmar cancelación");
    confirm_->setObjectName("confirmCancelButton");
    confirm_->setMinimumHeight(44);
    abort->setMinimumHeight(44);
    connect(confirm_, &QPushButton::clicked, this, &CancelOrderDialog::confirm);
    actions->addWidget(abort);
    actions->addWidget(confirm_);
    root->addLayout(actions);

    // Has to run last, since it uses the chips, the explanation and the confirm button. With no
    // reason chosen yet, it disables confirming and hides the explanation.
    refresh();
}

void CancelOrderDialog::mousePressEvent(QMouseEvent* e) { e->accept(); }

// Tapping the chosen reason again clears it; tapping another replaces it, so at most one is
// chosen. An empty selection equals no reason, so the first tap always selects.
void CancelOrderDialog::toggle(SaleCancellationReason reason) {
    if (selected_ == reason)
        selected_.reset();
    else
        selected_ = reason;
    refresh();
}

// Overwrites the checked state that a checkable button has already flipped by itself on the click,
// which keeps the chips in step with selected_.
void CancelOrderDialog::refresh() {
    for (std::size_t i = 0; i < chips_.size(); ++i)
        chips_[i]->setChecked(selected_ && *selected_ == kSaleCancellationReasons[i]);
    confirm_->setEnabled(selected_.has_value());
    explanationBox_->setVisible(selected_.has_value());
    // Without a reason there is nothing to explain; the hidden box keeps its former text until the
    // next choice.
    if (!selected_) return;
    const bool refund = cancellationRefunds(*selected_, totalPaid_);
    // The style sheet does not look at a changed property by itself, so the property is set first
    // and both widgets are restyled after it, the label because it sits inside the box.
    explanationBox_->setProperty("refund", refund);
    restyle(explanationBox_);
    restyle(explanation_);
    explanation_->setText(QString::fromStdString(cancellationExplanation(*selected_, totalPaid_)));
}

void CancelOrderDialog::confirm() {
    // The button is disabled without a reason, but dereferencing an empty optional would be
    // undefined, so the check is repeated here.
    if (!selected_) return;
    // A std::any gives back its content only as the exact type stored, so the type of this request
    // has to match the one the caller waits for.
    viewkit::closeDialog(this, std::any(saleCancellationRequest(cancelledById_, cancelledByName_, currentRegisterId_,
                                                                *selected_, saleId_, totalPaid_)));
}
