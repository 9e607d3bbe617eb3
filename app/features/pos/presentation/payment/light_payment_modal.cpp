/*
 * Shows one payment of a fixed total and returns what the cashier confirmed. The editable state is
 * in_: chips, quick amounts and the two pads change it, and refresh() redraws the labels, the
 * sections and the confirm button from it. The pads write through two hidden line edits, which
 * syncControllers() fills again whenever in_ is changed from elsewhere. The amounts and the test
 * for confirming come from the lightpay functions. showLightPaymentModal() at the end looks for an
 * idle modal in the window, resets it or builds a new one, and waits for its result.
 */
#include "features/pos/presentation/payment/light_payment_modal.h"

#include "common/form_palette.h"
#include "common/money.h"
#include "components/pos_numpad_widget.h"
#include "viewkit/dialog.h"
#include "viewkit/responsive.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

namespace {

namespace fp = formpalette;

QString money2(double v) { return QString::fromStdString(corvane::money::twoDecimals(v)); }

QLabel* text(const QString& t, int size, bool bold, const QColor& colour, const QString& name = {}) {
    auto* l = new QLabel(t);
    if (!name.isEmpty()) l->setObjectName(name);
    QFont f = l->font();
    f.setPixelSize(size);
    f.setBold(bold);
    l->setFont(f);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, colour);
    l->setPalette(pal);
    return l;
}

// The style sheet reads the "selected" property, and Qt does not restyle a widget when a property
// changes, so the style is removed and applied again. That is costly and refresh() runs at each
// key press, hence the early return. "styled" lets the first call through even when the button
// starts unselected, since an unset property also reads as false.
void markSelected(QPushButton* b, bool selected) {
    if (b->property("selected").toBool() == selected && b->property("styled").toBool()) return;
    b->setProperty("selected", selected);
    b->setProperty("styled", true);
    b->style()->unpolish(b);
    b->style()->polish(b);
}

QPushButton* button(const QString& label, const QString& name, int height) {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    b->setMinimumHeight(height);
    // A tap leaves the keyboard focus where it was.
    b->setFocusPolicy(Qt::NoFocus);
    b->setCursor(Qt::PointingHandCursor);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

// There are at most four suggestions (the charge, 100, 200, 500), so together with "Otro" they
// fill one row.
constexpr int kQuickPerRow = 5;

QFrame* panel(const QString& name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    return f;
}

}  // namespace

// The order matters: the details and the pad holder must exist before arrange() places them, and
// the line edits, the pads and confirm_ before showPad() and refresh() use them. total_ is set in
// the initialiser list because buildDetails() already computes the quick amounts from it.
LightPaymentModal::LightPaymentModal(QWidget* opener, double dollarPrice, double total, LightPaymentOptions options)
    : ModalCard(opener, /*barrierDismissible=*/false, QSize(1040, 720)),
      dollarPrice_(lightpay::effectiveDollarPrice(dollarPrice)),
      total_(total),
      options_(std::move(options)) {
    setObjectName("LightPaymentModal");
    auto* outer = new QVBoxLayout(card());
    outer->setContentsMargins(24, 24, 24, 20);
    outer->setSpacing(16);

    details_ = buildDetails();
    padHolder_ = new QWidget;
    padLayout_ = new QVBoxLayout(padHolder_);
    padLayout_->setContentsMargins(0, 0, 0, 0);
    content_ = new viewkit::WidthSwitch(kTwoColumnWidth, [this](bool wide) {
        // Re-arranging inside the resize would fight the layout pass that is running.
        QTimer::singleShot(0, this, [this, wide] { arrange(wide); });
    });
    content_->setObjectName("LightPaymentContent");
    content_->setMinimumHeight(200);
    outer->addWidget(content_, 1);
    // Places both parts at once in two columns instead of waiting for the width callback; a later
    // call for the same shape returns early.
    arrange(true);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(12);
    auto* cancel = button("Cancelar", "CancelButton", 56);
    connect(cancel, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
    confirm_ = button("Confirmar pago", "ConfirmButton", 56);
    connect(confirm_, &QPushButton::clicked, this, &LightPaymentModal::confirm);
    buttons->addWidget(cancel, 1);
    buttons->addWidget(confirm_, 2);
    outer->addLayout(buttons);

    setPreferredCardHeight(720);
    // The pads go into padHolder_, which is already placed, so a later change of columns moves
    // them along with it.
    buildPads();
    showPad();
    refresh();
}

// Brings a kept modal to the state of a new one without rebuilding its widgets. A field added to
// the modal that belongs to one payment must be cleared here too, or it will show up in the next
// payment.
void LightPaymentModal::reset(double dollarPrice, double total, LightPaymentOptions options) {
    dollarPrice_ = lightpay::effectiveDollarPrice(dollarPrice);
    total_ = total;
    options_ = std::move(options);
    // Back to cash, pesos, debit and empty texts; showPad() below copies the empty texts into the
    // line edits.
    in_ = {};
    // Must follow the new total_, from which the first suggestion is computed.
    fillQuickAmounts();
    scroll_->verticalScrollBar()->setValue(0);  // a new modal starts at its top
    showPad();
    refresh();
}

PosNumpadWidget* LightPaymentModal::pad() const {
    return in_.method == LightPaymentMethod::cash ? cashPad_ : referencePad_;
}

// Builds the total header, the method chips and all three sections once. The sections stay in the
// layout and refresh() shows the one that fits the method, so the texts are left for refresh() to
// fill.
QWidget* LightPaymentModal::buildDetails() {
    auto* col = new QWidget;
    col->setObjectName("LightPaymentDetails");
    col->setAttribute(Qt::WA_StyledBackground);
    auto* l = new QVBoxLayout(col);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);

    auto* header = panel("TotalHeader");
    auto* hl = new QVBoxLayout(header);
    hl->setContentsMargins(20, 14, 20, 14);
    hl->setSpacing(2);
    hl->addWidget(text("TOTAL A PAGAR", 14, true, fp::kBlueGrey200));
    totalMxn_ = text("", 34, true, fp::kWhite, "TotalMxn");
    hl->addWidget(totalMxn_);
    totalUsd_ = text("", 16, false, fp::kAmber300, "TotalUsd");
    hl->addWidget(totalUsd_);
    l->addWidget(header);

    auto* chips = new QHBoxLayout;
    chips->setSpacing(10);
    // Keep this in the order of the enum: the object names are picked by the enum's value, and
    // refresh() compares that value with a chip's position in chips_.
    const std::pair<LightPaymentMethod, QString> methods[] = {{LightPaymentMethod::cash, "💵 Efectivo"},
                                                              {LightPaymentMethod::card, "💳 Tarjeta"},
                                                              {LightPaymentMethod::transfer, "🔄 Transferencia"}};
    for (const auto& [m, label] : methods) {
        static const char* names[] = {"MethodChip_cash", "MethodChip_card", "MethodChip_transfer"};
        auto* chip = button(label, names[static_cast<int>(m)], 52);
        chip->setProperty("chip", true);
        connect(chip, &QPushButton::clicked, this, [this, m = m] { selectMethod(m); });
        chips->addWidget(chip, 1);
        chips_.push_back(chip);
    }
    l->addLayout(chips);

    cash_ = buildCash();
    card_ = buildCard();
    transfer_ = buildReference("Transfer", transferRefLabel_, transferRef_);
    transferRefLabel_->setText("Referencia de transferencia");
    transfer_->setObjectName("TransferSection");
    l->addWidget(cash_);
    l->addWidget(card_);
    l->addWidget(transfer_);
    l->addStretch(1);
    return col;
}

QWidget* LightPaymentModal::buildCash() {
    auto* w = new QWidget;
    w->setObjectName("CashSection");
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);

    quickGrid_ = new QGridLayout;
    quickGrid_->setSpacing(8);
    // Needs quickGrid_ to exist; reset() calls it again for a later total.
    fillQuickAmounts();
    l->addLayout(quickGrid_);

    auto* received = panel("ReceivedPanel");
    auto* rl = new QVBoxLayout(received);
    rl->setContentsMargins(18, 12, 18, 12);
    rl->setSpacing(2);
    receivedLabel_ = text("", 14, true, fp::kBlueGrey600, "ReceivedLabel");
    receivedDisplay_ = text("", 32, true, fp::kTextDark, "ReceivedDisplay");
    receivedPesos_ = text("", 16, false, fp::kBlueGrey600, "ReceivedPesosLine");
    rl->addWidget(receivedLabel_);
    rl->addWidget(receivedDisplay_);
    rl->addWidget(receivedPesos_);
    l->addWidget(received);

    auto* banner = panel("ChangeBanner");
    auto* bl = new QHBoxLayout(banner);
    bl->setContentsMargins(18, 12, 18, 12);
    bl->addWidget(text("CAMBIO A DEVOLVER", 15, true, fp::kGreen800));
    bl->addStretch(1);
    change_ = text("", 28, true, fp::kGreen900, "ChangeDisplay");
    bl->addWidget(change_);
    l->addWidget(banner);
    return w;
}

QWidget* LightPaymentModal::buildCard() {
    auto* w = new QWidget;
    w->setObjectName("CardSection");
    auto* l = new QVBoxLayout(w);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(12);
    auto* types = new QHBoxLayout;
    types->setSpacing(10);
    debit_ = button(QString::fromStdString(kCardDebit), "CardType_debit", 52);
    credit_ = button(QString::fromStdString(kCardCredit), "CardType_credit", 52);
    debit_->setProperty("chip", true);
    credit_->setProperty("chip", true);
    // Both buttons only write in_.cardType; refresh() marks the chosen one, so the two cannot
    // appear selected together.
    connect(debit_, &QPushButton::clicked, this, [this] {
        in_.cardType = kCardDebit;
        refresh();
    });
    connect(credit_, &QPushButton::clicked, this, [this] {
        in_.cardType = kCardCredit;
        refresh();
    });
    types->addWidget(debit_, 1);
    types->addWidget(credit_, 1);
    l->addLayout(types);
    // buildReference() returns the label through its reference parameter; this local receives it
    // and the pointer is kept in cardRefLabel_ just below.
    QLabel* unusedLabel = nullptr;
    auto* ref = buildReference("Card", unusedLabel, cardRef_);
    cardRefLabel_ = unusedLabel;
    cardRefLabel_->setText("Voucher / Autorización (opcional)");
    l->addWidget(ref);
    return w;
}

// Serves both card and transfer. The two displays are separate labels, but refresh() writes the
// same reference text to each, so a reference typed under one method is still there under the
// other.
QWidget* LightPaymentModal::buildReference(const QString& name, QLabel*& label, QLabel*& display) {
    auto* p = panel(name + "ReferencePanel");
    auto* l = new QVBoxLayout(p);
    l->setContentsMargins(18, 12, 18, 12);
    l->setSpacing(4);
    label = text("", 14, true, fp::kBlueGrey600, name + "ReferenceLabel");
    display = text("", 28, true, fp::kTextDark, name + "ReferenceDisplay");
    l->addWidget(label);
    l->addWidget(display);
    return p;
}

// Moves the same two parts, details_ and padHolder_, between a row with two columns and one
// scrolling column. Only the frame around them is thrown away, so the typed texts, the pads and
// their connections survive a change of width.
void LightPaymentModal::arrange(bool twoColumn) {
    // arranged_ lets the first call through whatever twoColumn_ holds at that moment.
    if (arranged_ && twoColumn == twoColumn_) return;
    arranged_ = true;
    twoColumn_ = twoColumn;
    // Both parts must leave the old frame first; otherwise they would be destroyed with the scroll
    // area or column that owns them.
    details_->setParent(nullptr);
    padHolder_->setParent(nullptr);
    // Drop the previous arrangement (its scroll areas and layout), keeping the two parts.
    for (QObject* child : content_->children())
        if (child->isWidgetType()) static_cast<QWidget*>(child)->deleteLater();
    // A widget accepts a new layout only when it has none. Deleting the layout does not delete the
    // widgets it managed, which is why the children are dealt with separately above.
    delete content_->layout();

    auto scrolling = [](QWidget* inner) {
        auto* s = new QScrollArea;
        s->setWidgetResizable(true);
        s->setFrameShape(QFrame::NoFrame);
        s->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        s->setWidget(inner);
        return s;
    };
    if (twoColumn) {
        auto* row = new QHBoxLayout(content_);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(20);
        // scroll_ must follow each rearrangement, because reset() scrolls through it and the
        // previous area is about to be deleted.
        auto* detailsScroll = scroll_ = scrolling(details_);
        detailsScroll->setObjectName("DetailsScroll");
        row->addWidget(detailsScroll, 1);
        auto* right = new QWidget;
        auto* rl = new QVBoxLayout(right);
        rl->setContentsMargins(0, 0, 0, 0);
        rl->addWidget(padHolder_);
        rl->addStretch(1);
        row->addWidget(right, 1);
    } else {
        auto* one = new QVBoxLayout(content_);
        one->setContentsMargins(0, 0, 0, 0);
        auto* column = new QWidget;
        column->setObjectName("LightPaymentColumn");
        column->setAttribute(Qt::WA_StyledBackground);
        auto* cl = new QVBoxLayout(column);
        cl->setContentsMargins(0, 0, 12, 0);
        cl->setSpacing(20);
        cl->addWidget(details_);
        cl->addWidget(padHolder_);
        auto* s = scroll_ = scrolling(column);
        s->setObjectName("SingleColumnScroll");
        one->addWidget(s);
    }
    // Taking a widget's parent away hides it, so both parts have to be shown again.
    details_->show();
    padHolder_->show();
}

// Copies in_ into the hidden line edits after a change that did not come from a pad. Without it
// the next key would edit the old text, for example adding a digit to an amount that a quick
// button had replaced.
void LightPaymentModal::syncControllers() {
    if (!amountEdit_) return;
    // With signals on, the first setText would run refresh() halfway through the update. Since
    // they are blocked, callers must call refresh() themselves.
    const QSignalBlocker a(amountEdit_), r(referenceEdit_);
    amountEdit_->setText(QString::fromStdString(in_.amountText));
    referenceEdit_->setText(QString::fromStdString(in_.referenceText));
}

void LightPaymentModal::buildPads() {
    // A pad edits a text entry; the modal keeps one per text, hidden, and follows their changes.
    amountEdit_ = new QLineEdit(this);
    referenceEdit_ = new QLineEdit(this);
    amountEdit_->hide();
    referenceEdit_->hide();
    // This is how a key press reaches the screen: the pad edits the line edit, its text goes into
    // in_, and refresh() recomputes the rest.
    connect(amountEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        in_.amountText = t.toStdString();
        refresh();
    });
    connect(referenceEdit_, &QLineEdit::textChanged, this, [this](const QString& t) {
        in_.referenceText = t.toStdString();
        refresh();
    });
    // Both pads are made once and the method shows one: a pad is a grid of sixteen keys, too much to
    // make at every press of a method chip.
    auto dollars = [this] {
        // The key does nothing while showPad() has found no dollar price. Otherwise it switches
        // only how the text is read, not the text: "20" becomes 20 dollars, which at 17.5 is 350
        // pesos.
        if (!dollarsTaken_) return;
        in_.dollarInput = !in_.dollarInput;
        showPad();
        refresh();
    };
    cashPad_ = new PosNumpadWidget({.controller = amountEdit_,
                                    .onAction = dollars,
                                    .actionLabel = "MXN",
                                    .allowDecimal = true,
                                    .buttonHeight = 60,
                                    .fontSize = 22});
    referencePad_ = new PosNumpadWidget({.controller = referenceEdit_, .buttonHeight = 60, .fontSize = 22});
    referencePad_->hide();
    padLayout_->addWidget(cashPad_);
    padLayout_->addWidget(referencePad_);
}

// Matches the pads to in_: texts, currency key and which pad is visible. It may turn dollarInput
// off, so every caller follows it with refresh().
void LightPaymentModal::showPad() {
    syncControllers();
    const bool cash = in_.method == LightPaymentMethod::cash;
    if (cash) {
        // No dollars while the organisation's price is unknown (the key stays on pesos).
        dollarsTaken_ = !dollarPriceMissing(this);
        // Must come before the label is set, or the key could show USD for an amount read as
        // pesos.
        if (!dollarsTaken_) in_.dollarInput = false;
        cashPad_->setActionLabel(in_.dollarInput ? "USD" : "MXN");
    }
    cashPad_->setVisible(cash);
    referencePad_->setVisible(!cash);
}

// Runs at construction and at each reset(), reusing the buttons that exist. The count changes with
// the total: a charge of 149 needs four suggestions, a charge of 200 only three.
void LightPaymentModal::fillQuickAmounts() {
    // The quick amounts depend only on the charged cash amount, which stays while the modal is shown.
    quickValues_ = lightpay::cashQuickSuggestions(lightpay::chargedAmount(LightPaymentMethod::cash, total_));
    const std::size_t count = quickValues_.size();
    while (quick_.size() > count) {
        // Deleting a button also takes it out of the grid.
        delete quick_.back();  // not shown: reset() runs between two showings
        quick_.pop_back();
    }
    for (std::size_t k = 0; k < count; ++k) {
        const QString label = QString::fromStdString(lightpay::quickSuggestionLabel(k, quickValues_[k]));
        if (k < quick_.size()) {
            quick_[k]->setText(label);
            continue;
        }
        auto* b = button(label, QString("QuickAmount_%1").arg(k), 48);
        b->setProperty("quick", true);
        // The handler captures the position, not the amount, so a button reused for another total
        // takes the new value from quickValues_.
        connect(b, &QPushButton::clicked, this, [this, k] { takeQuickAmount(quickValues_[k]); });
        quickGrid_->addWidget(b, static_cast<int>(k) / kQuickPerRow, static_cast<int>(k) % kQuickPerRow);
        quick_.push_back(b);
    }
    // "Otro" follows the suggestions.
    if (!quickOther_) {
        quickOther_ = button("Otro", "QuickAmountOther", 48);
        quickOther_->setProperty("quick", true);
        connect(quickOther_, &QPushButton::clicked, this, [this] { takeQuickAmount(std::nullopt); });
    }
    // "Otro" sits in the cell after the last suggestion: four suggestions put it at row 0, column
    // 4, three at column 3.
    const int at = static_cast<int>(count);
    int index = quickGrid_->indexOf(quickOther_), row = -1, column = -1, rowSpan = 0, columnSpan = 0;
    if (index >= 0) quickGrid_->getItemPosition(index, &row, &column, &rowSpan, &columnSpan);
    // On the first run row and column are still -1, so the button is added here; later it moves
    // only when the number of suggestions has changed.
    if (row != at / kQuickPerRow || column != at % kQuickPerRow) {
        quickGrid_->removeWidget(quickOther_);
        quickGrid_->addWidget(quickOther_, at / kQuickPerRow, at % kQuickPerRow);
    }
}

// A quick amount in pesos, or none for "Otro" (the cashier types it).
void LightPaymentModal::takeQuickAmount(std::optional<double> value) {
    const bool wasDollar = in_.dollarInput;
    // Suggestions are in pesos, so dollar input has to end before the text is replaced; 200 left
    // in dollars at 17.5 would count as 3500 pesos.
    in_.dollarInput = false;
    if (value)
        in_.amountText = lightpay::quickAmountText(*value);
    else
        in_.amountText.clear();
    syncControllers();
    // Only the key's label still needs changing, from USD back to MXN.
    if (wasDollar) showPad();
    refresh();
}

void LightPaymentModal::selectMethod(LightPaymentMethod m) {
    // Pressing the active chip changes nothing. Otherwise the amount and reference texts are kept,
    // so going back to cash finds the amount as it was typed.
    if (in_.method == m) return;
    in_.method = m;
    showPad();
    refresh();
}

// Redraws everything from in_, total_ and dollarPrice_ and changes none of them, so it can be
// called after any change. The header follows the method: a total of 149.99 shows 149.00 under
// cash and 149.99 under card or transfer.
void LightPaymentModal::refresh() {
    const double charged = lightpay::chargedAmount(in_.method, total_);
    totalMxn_->setText("$" + money2(charged) + " MXN");
    // dollarPrice_ went through effectiveDollarPrice(), so the divisor is above 0; 149 pesos at
    // 17.5 show as 8.51.
    totalUsd_->setText("≈ $" + money2(charged / dollarPrice_) + " USD");
    totalUsd_->setVisible(!dollarPriceMissing(this));  // no dollar figure at a price nobody set
    for (std::size_t i = 0; i < chips_.size(); ++i)
        markSelected(chips_[i], static_cast<int>(in_.method) == static_cast<int>(i));
    cash_->setVisible(in_.method == LightPaymentMethod::cash);
    card_->setVisible(in_.method == LightPaymentMethod::card);
    transfer_->setVisible(in_.method == LightPaymentMethod::transfer);

    receivedLabel_->setText(QString("MONTO RECIBIDO (%1)").arg(in_.dollarInput ? "USD" : "MXN") +
                            (dollarPriceMissing(this) ? QStringLiteral(" · ") + kNoDollarPrice : QString()));
    // Shows the raw text, not the parsed number, so an unfinished entry such as "12." stays as
    // typed.
    receivedDisplay_->setText(in_.amountText.empty() ? "0" : QString::fromStdString(in_.amountText));
    const double received = lightpay::receivedPesos(in_.amountText, in_.dollarInput, dollarPrice_);
    receivedPesos_->setVisible(in_.dollarInput);
    receivedPesos_->setText("≈ $" + money2(received) + " MXN");
    // Stays at 0 until the received amount exceeds the cash charge: 200 against 149 shows 51.00.
    change_->setText("$" +
                     money2(lightpay::changeFor(received, lightpay::chargedAmount(LightPaymentMethod::cash, total_))));

    markSelected(debit_, in_.cardType == kCardDebit);
    markSelected(credit_, in_.cardType == kCardCredit);
    // The dash stands for an empty text only. A reference of spaces is shown as typed, yet
    // canConfirm() trims it and refuses the transfer.
    const QString ref = in_.referenceText.empty() ? "—" : QString::fromStdString(in_.referenceText);
    cardRef_->setText(ref);
    transferRef_->setText(ref);

    // The last step of each redraw, so the button follows every key press; it also enables a
    // reused modal's button again after confirm() has disabled it.
    confirm_->setEnabled(lightpay::canConfirm(in_, total_, dollarPrice_));
}

void LightPaymentModal::confirm() {
    // Checks again against the current inputs, so buildResult() is reached only when its
    // precondition holds.
    if (!lightpay::canConfirm(in_, total_, dollarPrice_)) return;
    confirm_->setEnabled(false);  // one result per modal, whatever the presses
    // The result has the type that showLightPaymentModal() awaits from showDialog; change the two
    // together.
    viewkit::closeDialog(this, lightpay::buildResult(in_, total_, dollarPrice_));
}

namespace {

// The window's kept modal when it is not shown now, else none.
LightPaymentModal* idleModalOf(QWidget* context) {
    QWidget* window = context ? context->window() : nullptr;
    if (!window) return nullptr;
    // Direct children suffice, because a kept modal hangs from the window itself. A visible one is
    // passed over, so a payment already on screen is not reset; the caller then builds a second
    // modal.
    for (auto* m : window->findChildren<LightPaymentModal*>(Qt::FindDirectChildrenOnly))
        if (viewkit::isReusable(m) && !m->isVisible()) return m;
    return nullptr;
}

}  // namespace

// The options are taken by value, so they live in the coroutine and do not depend on the caller's
// copy.
QCoro::Task<std::optional<LightPaymentResult>> showLightPaymentModal(QWidget* context, double dollarPrice, double total,
                                                                     LightPaymentOptions options) {
    // Building the modal (three sections, two pads, the layout of every text) takes longer than the rest
    // of a press of "Pagar": the window keeps the one it built and shows it again for the next payment.
    LightPaymentModal* modal = idleModalOf(context);
    if (modal) {
        // Done before showing, so nothing of the previous payment appears.
        modal->reset(dollarPrice, total, std::move(options));
    } else {
        modal = new LightPaymentModal(context, dollarPrice, total, std::move(options));
        // Without a parent, idleModalOf() could never find the modal again, so it is not marked
        // for reuse.
        viewkit::setReusable(modal, modal->parentWidget() != nullptr);  // a window to keep it
    }
    // Suspends until the dialog closes; after that neither modal nor context is touched.
    std::optional<LightPaymentResult> r = co_await viewkit::showDialog<LightPaymentResult>(modal);
    co_return r;
}
