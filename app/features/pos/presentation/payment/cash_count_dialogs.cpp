/*
 * Runs the two cash dialogs, money received and change to hand back, as one class switched by
 * kind_. Each denomination row feeds count_, by typing or by its buttons, and refresh() then
 * recomputes the totals, the messages and whether the confirm button is enabled. confirm() judges
 * the count again and closes the dialog with the breakdown. The two coroutines at the end open the
 * dialog and wait for that result. count_ is the truth throughout; the text fields may differ from
 * it while the cashier is typing.
 */
#include "features/pos/presentation/payment/cash_count_dialogs.h"

#include "common/money.h"
#include "components/key_burst.h"
#include "components/label.h"
#include "features/organization/domain/entities/organization.h"
#include "themes/app_style_sheet.h"
#include "viewkit/dialog.h"
#include "viewkit/snack_bar.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// Takes pesos, so figures in cents pass through fromCents() first.
QString pesos(double v) { return QString::fromStdString(corvane::money::formatPesos(v)); }

QPushButton* roundButton(const QString& text, const QString& name, const char* look) {
    auto* b = new QPushButton(text);
    b->setObjectName(name);
    setLook(b, look);
    b->setFixedSize(44, 44);
    b->setCursor(Qt::PointingHandCursor);
    return b;
}

// A figure green when the count is enough, red when it is not.
void setEnough(QLabel* l, bool enough) {
    // Changing a dynamic property does not by itself make Qt apply the style sheet again, so
    // restyle() has to follow.
    l->setProperty("state", enough ? "ok" : "short");
    restyle(l);
}

QFrame* panel(const QString& name) {
    auto* f = new QFrame;
    f->setObjectName(name);
    return f;
}

}  // namespace

// kind_, amount_ and dollarPrice_ are set before the body runs because buildRow(), buildFigures()
// and refresh() read them. The amount is in pesos: the sum to pay for received, the change owed
// for change.
CashCountDialog::CashCountDialog(QWidget* opener, Kind kind, double amount, std::function<double()> dollarPrice)
    : ModalCard(opener, kind == Kind::received, kind == Kind::received ? QSize(948, 760) : QSize(748, 760)),
      kind_(kind),
      amount_(amount),
      dollarPrice_(std::move(dollarPrice)) {
    const bool received = kind == Kind::received;
    setObjectName(received ? "CashBreakdownDialog" : "ChangeBreakdownDialog");
    setLook(this, "cashCount");
    auto* outer = new QVBoxLayout(card());
    outer->setContentsMargins(24, 20, 24, 20);
    outer->setSpacing(16);

    // Title.
    auto* title = new QHBoxLayout;
    auto* icon = components::label(received ? "$" : "⇪", "countDialogIcon");
    icon->setProperty("state", received ? "received" : "change");
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(40, 40);
    title->addWidget(icon);
    title->addSpacing(8);
    auto* titleText = components::label(received ? "Pago en Efectivo" : "Devolver Cambio", "countTitle");
    titleText->setObjectName("DialogTitle");
    title->addWidget(titleText, 1);
    // The change dialog is dismissed by this button in its title, the received one by "Cancelar"
    // at its foot. Both end in reject(), which passes no breakdown.
    if (!received) {
        auto* close = new QPushButton("✕");
        close->setObjectName("CloseButton");
        close->setToolTip("Cancelar devolución de cambio");
        close->setFixedSize(44, 44);
        connect(close, &QPushButton::clicked, this, &QDialog::reject);
        title->addWidget(close);
    }
    outer->addLayout(title);

    // Body: tabs on the left, figures on the right.
    auto* body = new QHBoxLayout;
    body->setSpacing(20);
    auto* tabs = new QTabWidget;
    tabs->setObjectName("CountTabs");

    auto* pesosPage = new QWidget;
    auto* pesosLayout = new QVBoxLayout(pesosPage);
    pesosLayout->setContentsMargins(8, 12, 8, 8);
    pesosLayout->addWidget(
        components::label(received ? "Denominaciones en Pesos" : "Billetes y Monedas en Pesos", "countHeading"));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* rows = new QWidget;
    auto* rowsLayout = new QVBoxLayout(rows);
    rowsLayout->setContentsMargins(0, 0, 8, 0);
    rowsLayout->setSpacing(6);
    // The rows follow the order of kKeys. Dollar keys are left out here, as their row has a tab of
    // its own.
    for (const char* key : CashCount::kKeys)
        if (!CashCount::isDollarKey(key)) rowsLayout->addWidget(buildRow(key));
    rowsLayout->addStretch(1);
    scroll->setWidget(rows);
    pesosLayout->addWidget(scroll, 1);
    tabs->addTab(pesosPage, "Pesos");

    auto* dollarPage = new QWidget;
    auto* dollarLayout = new QVBoxLayout(dollarPage);
    dollarLayout->setContentsMargins(8, 12, 8, 8);
    dollarLayout->addWidget(components::label("Billetes de Dólar", "countHeading"));
    dollarLayout->addWidget(buildRow("dollar1"));
    // Sits under the dollar row to say why it is disabled; refresh() shows it only while the price
    // is missing.
    dollarReason_ = components::label(kNoDollarPrice, "countNote");
    dollarReason_->setObjectName("DollarUnavailable");
    dollarReason_->setWordWrap(true);
    dollarLayout->addWidget(dollarReason_);
    dollarLayout->addStretch(1);
    tabs->addTab(dollarPage, "Dólares");

    body->addWidget(tabs, 1);
    // buildFigures() also creates confirm_, so it must run before the foot below places that
    // button.
    body->addWidget(buildFigures(), 1);
    outer->addLayout(body, 1);

    if (received) {
        auto* foot = new QHBoxLayout;
        foot->setSpacing(16);
        auto* cancel = new QPushButton("Cancelar");
        cancel->setObjectName("CancelButton");
        cancel->setMinimumHeight(52);
        connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
        foot->addStretch(1);
        foot->addWidget(cancel);
        foot->addWidget(confirm_);
        outer->addLayout(foot);
        // The sum is 764. In it, 52 matches the foot buttons' minimum height and 16 * 2 the gaps
        // between title, body and foot.
        setPreferredCardHeight(600 + 40 + 52 + 16 * 2 + 40);
    }
    if (!received) setPreferredCardHeight(600);
    // Comes last, since it writes to labels, fields and the button made above. With nothing
    // counted and an amount still due, the dialog opens with confirming disabled.
    refresh();
}

// Makes one denomination's line and ties its field and buttons to count_ under the same key. The
// object names end in that key, and refresh() finds the dollar controls by them, so a renamed
// prefix must be changed there too.
QWidget* CashCountDialog::buildRow(const std::string& key) {
    const bool dollar = CashCount::isDollarKey(key);
    const QString k = QString::fromStdString(key);
    const QString shown = dollar ? "1" : k;
    auto* row = new QFrame;
    row->setObjectName("CountRow_" + k);
    setLook(row, "countRow");
    auto* l = new QHBoxLayout(row);
    l->setContentsMargins(8, 4, 8, 4);
    l->setSpacing(8);
    auto* icon = new QLabel(dollar ? "US" : "$");
    icon->setAlignment(Qt::AlignCenter);
    icon->setFixedSize(32, 32);
    setLook(icon, "countCurrency");
    icon->setProperty("state", dollar ? "dollar" : "peso");
    l->addWidget(icon);
    l->addWidget(components::label(kind_ == Kind::received ? "$" + shown : shown, "countStrong"), 1);

    auto* field = new QLineEdit("0");
    field->setObjectName("CountField_" + k);
    field->setFixedSize(80, 40);
    field->setAlignment(Qt::AlignCenter);
    field->setInputMethodHints(Qt::ImhDigitsOnly);
    setLook(field, "countField");
    // Kept by key so that typed() and refresh() can write a count back into its field.
    fields_[key] = field;
    // textEdited comes only from the user's typing, not from setText(), so writing a count back
    // does not call typed() again.
    connect(field, &QLineEdit::textEdited, this, [this, key](const QString& text) { typed(key, text); });
    // Enter settles the field: the text is read once more and then replaced by the stored count,
    // so "007" becomes 7 and an empty field 0.
    connect(field, &QLineEdit::returnPressed, this, [this, key, field] {
        typed(key, field->text());
        field->setText(QString::number(count_.count(key)));
        refresh();
    });
    // A code scanned into the field is not a count: the field keeps the count it had.
    refuseScannedCodes(field, [this, key, field] { typed(key, field->text()); });
    auto* minus = roundButton("−", "CountMinus_" + k, "countMinus");
    connect(minus, &QPushButton::clicked, this, [this, key, field] {
        count_.minus(key);
        field->setText(QString::number(count_.count(key)));
        refresh();
    });
    auto* plus = roundButton("+", "CountPlus_" + k, "countPlus");
    // plus() returns false at the row's bound and leaves the count alone, hence the message. The
    // field is rewritten either way, which also clears leftover text that was not a count.
    connect(plus, &QPushButton::clicked, this, [this, key, field] {
        if (!count_.plus(key)) tellBound(key);
        field->setText(QString::number(count_.count(key)));
        refresh();
    });
    l->addWidget(field);
    l->addWidget(minus);
    l->addWidget(plus);
    return row;
}

// Reads a field's text into the count and reacts to the outcome. Typing "-5" goes through two of
// the cases: the lone "-" is no number and sets the count to 0, then "-5" is ignored, so the field
// keeps showing "-5" over a count of 0 until Enter or a button rewrites it.
void CashCountDialog::typed(const std::string& key, const QString& text) {
    switch (count_.setFromText(key, text.toStdString())) {
        case CashCount::Typed::counted: refresh(); break;
        case CashCount::Typed::ignored: break;
        case CashCount::Typed::overBound:
            // Refused with a word: the field shows the count it keeps.
            if (auto it = fields_.find(key); it != fields_.end())
                it->second->setText(QString::number(count_.count(key)));
            // The count did not change, so the totals need no refresh.
            tellBound(key);
            break;
    }
}

// An unknown key has no row to take a bound from and shows nothing.
void CashCountDialog::tellBound(const std::string& key) {
    if (const CashDenomination* d = CashCount::find(key))
        viewkit::showSnackBar(
            this, {.message = QString::fromStdString(countBoundText(*d)), .kind = viewkit::Notice::Warning});
}

// Creates the labels refresh() fills in. entered_, difference_ and confirm_ exist for both kinds;
// priceLine_, usdLine_, pesos_ and dollars_ are made only for received, so refresh() must touch
// them only in that branch.
QWidget* CashCountDialog::buildFigures() {
    auto* col = new QWidget;
    auto* l = new QVBoxLayout(col);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(14);
    entered_ = new QLabel;
    entered_->setObjectName("EnteredTotal");
    setLook(entered_, "countEntered");
    difference_ = new QLabel;
    difference_->setObjectName(kind_ == Kind::received ? "DifferenceLine" : "StatusLine");
    setLook(difference_, kind_ == Kind::received ? "countDifference" : "countEntered");
    confirm_ = new QPushButton(kind_ == Kind::received ? "Confirmar" : "Confirmar Entrega");
    confirm_->setObjectName("ConfirmButton");
    confirm_->setMinimumHeight(52);
    connect(confirm_, &QPushButton::clicked, this, &CashCountDialog::confirm);

    if (kind_ == Kind::received) {
        priceLine_ = components::label("", "countNote");
        priceLine_->setObjectName("DollarPriceLine");
        l->addWidget(priceLine_);

        auto* due = panel("DuePanel");
        auto* dl = new QVBoxLayout(due);
        dl->setContentsMargins(18, 14, 18, 14);
        dl->addWidget(components::label("Total a pagar", "countDueLabel"));
        auto* amount = components::label(pesos(amount_), "countDueAmount");
        amount->setObjectName("AmountToPay");
        dl->addWidget(amount);
        usdLine_ = components::label("", "countDueNote");
        usdLine_->setObjectName("UsdLine");
        dl->addWidget(usdLine_);
        l->addWidget(due);

        auto* summary = panel("SummaryPanel");
        auto* sl = new QGridLayout(summary);
        sl->setContentsMargins(18, 14, 18, 14);
        sl->setVerticalSpacing(10);
        sl->addWidget(components::label("Total ingresado:", "countStrong"), 0, 0);
        sl->addWidget(entered_, 0, 1, Qt::AlignRight);
        pesos_ = components::label("", "countText");
        pesos_->setObjectName("PesosLine");
        dollars_ = components::label("", "countText");
        dollars_->setObjectName("DollarsLine");
        sl->addWidget(components::label("Pesos:", "countNote"), 1, 0);
        sl->addWidget(pesos_, 1, 1, Qt::AlignRight);
        sl->addWidget(components::label("Dólares:", "countNote"), 2, 0);
        sl->addWidget(dollars_, 2, 1, Qt::AlignRight);
        auto* rule = new QFrame;
        rule->setFrameShape(QFrame::HLine);
        rule->setObjectName("SummaryRule");
        sl->addWidget(rule, 3, 0, 1, 2);
        sl->addWidget(difference_, 4, 0, 1, 2);
        l->addWidget(summary);
        l->addStretch(1);
    } else {
        l->addWidget(components::label("Cambio a entregar", "countChangeLabel"), 0, Qt::AlignHCenter);
        auto* change = components::label(pesos(amount_), "countChangeAmount");
        change->setObjectName("ChangeToGive");
        l->addWidget(change, 0, Qt::AlignHCenter);
        auto* status = panel("StatusPanel");
        auto* sl = new QVBoxLayout(status);
        sl->setContentsMargins(18, 14, 18, 14);
        sl->setSpacing(8);
        auto* top = new QHBoxLayout;
        top->addWidget(components::label("Total ingresado:", "countStrong"));
        top->addStretch(1);
        top->addWidget(entered_);
        sl->addLayout(top);
        sl->addWidget(difference_);
        l->addWidget(status);
        // Here the button sits under the status panel; for received the constructor puts it in the
        // foot instead.
        l->addWidget(confirm_, 0, Qt::AlignHCenter);
        l->addStretch(1);
    }
    return col;
}

// Brings the dialog in line with count_ and the price of the moment. The price is asked for on
// each call and not stored, so a price that arrives while the dialog is open takes effect at the
// next edit or button press.
void CashCountDialog::refresh() {
    // Dollars only at the organisation's own price: while it is not loaded the dollar row is off.
    const bool dollarsTaken = !dollarPriceMissing(this);
    // Cleared before the totals are computed, so dollars counted earlier cannot stay in the sum,
    // or in the breakdown confirm() returns, once the price is missing.
    if (!dollarsTaken && count_.count("dollar1") > 0) count_.setFromText("dollar1", "0");
    // Matches the dollar row's field and both its buttons by the names buildRow() gave them; the
    // peso rows stay enabled.
    for (QWidget* w : findChildren<QWidget*>(QRegularExpression("^Count(Field|Minus|Plus)_dollar1$")))
        w->setEnabled(dollarsTaken);
    if (auto it = fields_.find("dollar1"); it != fields_.end() && !dollarsTaken) it->second->setText("0");
    if (dollarReason_) dollarReason_->setVisible(!dollarsTaken);
    const double price = dollarPrice_ ? dollarPrice_() : Organization::kDefaultDollarPrice;
    const std::int64_t entered = count_.enteredCents(price);
    // The amount becomes whole cents here, so the comparisons below are exact and free of
    // floating-point error.
    const std::int64_t amount = corvane::money::toCents(amount_);
    // The fields keep what the cashier types (an empty field while retyping a count); the buttons and
    // Enter write the stored count back.
    if (kind_ == Kind::received) {
        const bool enough = cashcount::canConfirmReceived(entered, amount);
        // No price is shown that dollars are not taken at (the organisation not loaded yet).
        priceLine_->setText(dollarsTaken ? "Precio del dólar: " + pesos(price) : QString(kNoDollarPrice));
        usdLine_->setVisible(dollarsTaken);
        // The check on price avoids a division by zero. An amount of 350 at a price of 17.5 gives
        // 20 dollars.
        usdLine_->setText("≈ $" + QString::fromStdString(corvane::money::twoDecimals(price > 0 ? amount_ / price : 0)) +
                          " USD");
        entered_->setText(pesos(corvane::money::fromCents(entered)));
        setEnough(entered_, enough);
        // pesoPart() is already in pesos, unlike the other totals, so it is not passed through
        // fromCents().
        pesos_->setText(pesos(static_cast<double>(count_.pesoPart())));
        dollars_->setText(QString("$%1 (%2)")
                              .arg(count_.count("dollar1"))
                              .arg(pesos(corvane::money::fromCents(count_.dollarCents(price)))));
        // With 25800 cents entered against 14900 the line reads "Cambio"; with 10000 it reads
        // "Faltan" and works from the 4900 still due.
        difference_->setText((enough ? "Cambio: " : "Faltan: ") +
                             pesos(corvane::money::fromCents(cashcount::receivedDifference(entered, amount))));
        setEnough(difference_, enough);
        confirm_->setEnabled(enough);
    } else {
        // Only an exact count enables the button. For a change of 49 pesos, a count of 50 shows
        // "Sobra" with a difference of 1 peso, and 40 shows "Faltan" with 9.
        const auto status = cashcount::changeStatus(entered, amount);
        const bool ready = status == cashcount::ChangeStatus::ready;
        entered_->setText(pesos(corvane::money::fromCents(entered)));
        setEnough(entered_, ready);
        QString text = ready ? "Listo para entregar" : status == cashcount::ChangeStatus::over ? "Sobra" : "Faltan";
        difference_->setText(text + " " +
                             pesos(corvane::money::fromCents(cashcount::changeDifference(entered, amount))));
        setEnough(difference_, ready);
        confirm_->setEnabled(ready);
    }
}

// Computes everything again instead of relying on the button's state, because the price may have
// changed since the last refresh(). If the count no longer fits, the dialog simply stays open.
void CashCountDialog::confirm() {
    const double price = dollarPrice_ ? dollarPrice_() : Organization::kDefaultDollarPrice;
    const std::int64_t entered = count_.enteredCents(price);
    const std::int64_t amount = corvane::money::toCents(amount_);
    // Received accepts any total from the amount upwards, while change must match it exactly.
    const bool ok = kind_ == Kind::received ? cashcount::canConfirmReceived(entered, amount)
                                            : cashcount::canConfirmChange(entered, amount);
    if (ok) viewkit::closeDialog(this, count_.toBreakdown());
}

// Opens the dialog for money received and waits until it closes. The breakdown handed back is the
// one confirm() passes to closeDialog().
QCoro::Task<std::optional<CashBreakdown>> showCashBreakdownDialog(QWidget* context, double amountToPay) {
    // The price function runs for as long as the dialog is open, so it holds the opener through a
    // QPointer, which turns null if that widget is destroyed in the meantime.
    QPointer<QWidget> ctx(context);
    auto* dialog = new CashCountDialog(context, CashCountDialog::Kind::received, amountToPay, [ctx] {
        // Without a known price the default one stands in, so the arithmetic has a number to work
        // with; refresh() decides separately whether dollars are accepted.
        return knownDollarPrice(ctx).value_or(Organization::kDefaultDollarPrice);
    });
    std::optional<CashBreakdown> r = co_await viewkit::showDialog<CashBreakdown>(dialog);
    co_return r;
}

// Takes the same path with Kind::change: here the amount is the change owed, and the breakdown
// lists what the cashier hands back.
QCoro::Task<std::optional<CashBreakdown>> showChangeBreakdownDialog(QWidget* context, double change) {
    QPointer<QWidget> ctx(context);
    auto* dialog = new CashCountDialog(context, CashCountDialog::Kind::change, change, [ctx] {
        return knownDollarPrice(ctx).value_or(Organization::kDefaultDollarPrice);
    });
    std::optional<CashBreakdown> r = co_await viewkit::showDialog<CashBreakdown>(dialog);
    co_return r;
}
