/*
 * Counts a register's cash by denomination and closes the register with that count. Steppers and
 * typed text both go through setCount, which applies the row's bound, stores the number in
 * counted_ and calls refresh to redraw fields, buttons and totals from it. counted_ is therefore
 * the truth and the widgets only mirror it. After the cashier confirms, _balanceAndClose freezes
 * the page with busy_ and posts the count and then the closing, both built from the same counts.
 * The page leaves the navigator on success and becomes editable again on failure.
 */
#include "features/cajas/presentation/pages/cash_close_widget.h"

#include "common/money.h"
#include "components/key_burst.h"
#include "components/message_dialog.h"
#include "components/painted_icon.h"
#include "features/cajas/presentation/widgets/panel_widgets.h"
#include "features/sales/domain/cash_rule.h"
#include "services/register_orchestrator.h"
#include "themes/app_style_sheet.h"
#include "viewkit/navigator.h"
#include "viewkit/snack_bar.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <limits>

using corvane::money::twoDecimals;

using registers::label;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// Index of the dollar row in rows_ and kCashDenominations alike. It is the last one, so refresh
// loops up to and including it.
constexpr int kDollarRow = 10;

// A count field's text: a whole number, or 0 for any other text (a negative one and the empty field too).
// Digits past what a number holds are a count above every bound, not 0.
std::int64_t parseCount(const QString& text) {
    // toLongLong fails both for "12a" and for a run of thirty nines. The digit pattern tells them
    // apart: the first counts as 0, the second becomes the largest number, which setCount refuses
    // with a notice instead of wiping the stored count. "-5" does parse and is raised to 0 here.
    const QString t = text.trimmed();
    bool ok = false;
    const qlonglong n = t.toLongLong(&ok);
    if (ok) return std::max<qlonglong>(n, 0);
    static const QRegularExpression digits(QStringLiteral("^\\+?[0-9]+$"));
    return digits.match(t).hasMatch() ? std::numeric_limits<std::int64_t>::max() : 0;
}

// "Confirmar arqueo": confirmed only by "Arqueo y cerrar" (answer 1).
components::Message confirmMessage(const QString& text) {
    // The order of the buttons matters, as _balanceAndClose compares the answer with the index 1.
    return {.name = QStringLiteral("CashCloseConfirm"),
            .title = QStringLiteral("Confirmar arqueo"),
            .text = text,
            .buttons = {{.text = QStringLiteral("Revisar"),
                         .name = QStringLiteral("CashCloseReview"),
                         .tone = components::Tone::Grey,
                         .outlined = true},
                        {.text = QStringLiteral("Arqueo y cerrar"),
                         .name = QStringLiteral("CashCloseConfirmGo"),
                         .tone = components::Tone::Green}},
            .titleLook = "registerDialogTitle",
            .textName = QStringLiteral("CashCloseConfirmText"),
            .wrap = true,
            .textMinWidth = 380};
}

}  // namespace

CashCloseWidget::CashCloseWidget(CashCloseConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)) {
    setObjectName("CashCloseWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(registers::makeTitleBar(
        QStringLiteral("Arqueo de caja"), QStringLiteral("CashClose"),
        [this] {
            // Pops only while this page is on top, so the button can't remove another page that
            // was pushed over it.
            if (auto* nav = viewkit::Navigator::of(this); nav && nav->top() == this) nav->pop();
        },
        this));

    auto* body = new QWidget(this);
    auto* panels = new QHBoxLayout(body);
    panels->setContentsMargins(24, 20, 24, 24);
    panels->setSpacing(20);
    column->addWidget(body, 1);

    // Left: the counting rows in two tabs.
    auto* tabs = new QTabWidget(body);
    tabs->setObjectName("CashCloseTabs");
    auto* pesoPage = new QWidget;
    pesoPage->setObjectName("CashClosePesoPage");
    auto* pl = new QVBoxLayout(pesoPage);
    pl->setContentsMargins(16, 10, 16, 10);
    pl->setSpacing(4);
    pl->addWidget(label(QStringLiteral("Denominaciones en Pesos"), "registerSectionTitle", pesoPage));
    // The loop index addresses the row, its denomination and its count, so the rows must be built
    // in the order of kCashDenominations.
    for (int i = 0; i < static_cast<int>(kPesoDenominations); ++i)
        pl->addWidget(_buildDenominationRow(
            QStringLiteral("$%1").arg(kCashDenominations[static_cast<std::size_t>(i)].pesos), false, i, pesoPage));
    pl->addStretch(1);
    auto* pesoScroll = new QScrollArea;
    pesoScroll->setWidgetResizable(true);
    pesoScroll->setFrameShape(QFrame::NoFrame);
    pesoScroll->setWidget(pesoPage);
    tabs->addTab(pesoScroll, QStringLiteral("Pesos"));

    auto* dollarPage = new QWidget;
    dollarPage->setObjectName("CashCloseDollarPage");
    auto* dl = new QVBoxLayout(dollarPage);
    dl->setContentsMargins(16, 12, 16, 12);
    dl->setSpacing(6);
    dl->addWidget(label(QStringLiteral("Billetes de Dólar"), "registerSectionTitle", dollarPage));
    dl->addWidget(_buildDenominationRow(QStringLiteral("$1"), true, kDollarRow, dollarPage));
    // The price is taken from the configuration once and does not change while the page lives, so
    // this note needs no later update.
    if (!config_.exchangeRate) {
        auto* why = label(QStringLiteral("Sin precio del dólar: carga la organización para contar dólares."), nullptr,
                          dollarPage, "CashCloseDollarDisabled");
        why->setWordWrap(true);
        dl->addWidget(why);
    }
    dl->addStretch(1);
    tabs->addTab(dollarPage, QStringLiteral("Dólares"));
    panels->addWidget(tabs, 1);

    panels->addWidget(_summaryPanel(), 1);
    // Must follow both panels: refresh goes through the widgets of all eleven rows and the three
    // total labels without testing for null.
    refresh();
}

// Builds one counting row and records its widgets in rows_ under the given index. Object names
// come from the value: with 500 pesos the row is "CountRow500" and its field "CountRow500Field",
// while the dollar row uses "USD1". For pesos, index must therefore be a valid position in
// kCashDenominations.
QWidget* CashCloseWidget::_buildDenominationRow(const QString& text, bool dollar, int index, QWidget* parent) {
    auto* row = new QFrame(parent);
    const QString name = QStringLiteral("CountRow%1")
                             .arg(dollar ? QStringLiteral("USD1")
                                         : QString::number(kCashDenominations[static_cast<std::size_t>(index)].pesos));
    row->setObjectName(name);
    setLook(row, "cashCloseRow");
    row->setProperty("currency", dollar ? "dollar" : "peso");
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(12, 3, 12, 3);
    r->setSpacing(10);
    r->addWidget(label(dollar ? QStringLiteral("⇄") : QStringLiteral("▭"), "cashCloseRowGlyph", row));
    auto* l = label(text, "cashCloseRowValue", row);
    l->setMinimumWidth(70);
    r->addWidget(l, 1);

    // A reference into the member array, used only while building. The handlers below capture the
    // index instead, since they run long after this local name is gone.
    Row& rw = rows_[static_cast<std::size_t>(index)];
    auto button = [&](const QString& t, const QString& n) {
        auto* b = new QPushButton(t, row);
        b->setObjectName(n);
        b->setFixedSize(52, 40);
        setLook(b, "cashCloseStep");
        return b;
    };
    rw.minus = button(QStringLiteral("−"), name + "Minus");
    rw.field = new QLineEdit(row);
    rw.field->setObjectName(name + "Field");
    rw.field->setAlignment(Qt::AlignCenter);
    rw.field->setFixedSize(96, 40);
    rw.field->setInputMethodHints(Qt::ImhDigitsOnly);
    setLook(rw.field, "cashCloseField");
    rw.plus = button(QStringLiteral("+"), name + "Plus");
    // Neither button checks a limit itself: setCount raises -1 to 0 and refuses a count past the
    // bound.
    connect(rw.minus, &QPushButton::clicked, this, [this, index] { setCount(index, count(index) - 1); });
    connect(rw.plus, &QPushButton::clicked, this, [this, index] { setCount(index, count(index) + 1); });
    auto onText = [this, index](const QString& t) { setCount(index, parseCount(t)); };
    auto reread = [this, index] { setCount(index, parseCount(rows_[static_cast<std::size_t>(index)].field->text())); };
    // textEdited reports the user's edits only, so the text that refresh writes back does not come
    // in again as a new count.
    connect(rw.field, &QLineEdit::textEdited, this, onText);
    connect(rw.field, &QLineEdit::returnPressed, this, reread);
    // A code scanned into the field is not a count: the field gets back the count it had.
    refuseScannedCodes(rw.field, reread);
    r->addWidget(rw.minus);
    r->addWidget(rw.field);
    r->addWidget(rw.plus);
    return row;
}

// Creates the total labels and the close button, but leaves the labels empty for refresh to fill.
// The panel has no parent here; the layout in the constructor gives it one.
QWidget* CashCloseWidget::_summaryPanel() {
    auto* panel = new QFrame;
    panel->setObjectName("CashCloseSummary");
    setLook(panel, "registerCard");
    auto* col = new QVBoxLayout(panel);
    col->setContentsMargins(24, 20, 24, 24);
    col->setSpacing(10);
    const QString rate = config_.exchangeRate
                             ? QStringLiteral("Precio del dólar: $") + q(twoDecimals(*config_.exchangeRate))
                             : QStringLiteral("Precio del dólar: sin organización cargada");
    col->addWidget(label(rate, "registerCaption", panel, "CashCloseRate"));
    col->addSpacing(8);
    col->addWidget(label(QStringLiteral("Total contado"), "registerText", panel));
    total_ = label({}, nullptr, panel, "CashCloseTotal");
    col->addWidget(total_);
    col->addWidget(label(QStringLiteral("General en pesos (MXN + USD)"), "registerNote", panel));
    col->addSpacing(12);
    // The label pointer is taken by reference, so each call also sets the member (pesos_ or
    // dollars_) that refresh writes to later.
    auto line = [&](const QString& title, QLabel*& value, const char* name) {
        auto* row = new QHBoxLayout;
        row->addWidget(label(title, "cashCloseLineTitle", panel));
        row->addStretch(1);
        value = label({}, "cashCloseLineValue", panel, name);
        row->addWidget(value);
        col->addLayout(row);
    };
    line(QStringLiteral("Pesos MXN:"), pesos_, "CashClosePesos");
    line(QStringLiteral("Dólares USD:"), dollars_, "CashCloseDollars");
    col->addStretch(1);
    auto* button =
        new registers::BusyButton(QString(), QStringLiteral("Cerrar Caja"), registers::Tone::Red, false, panel);
    button->setGlyphIcon(QIcon(PaintedIcon::pixmap(IconKind::Lock, 22, Qt::white)));
    button->setObjectName("CashCloseButton");
    connect(button, &QPushButton::clicked, this, [this] { _balanceAndClose(); });
    closeButton_ = button;
    col->addWidget(button);
    return panel;
}

// The table entry holds a pointer to a member of CashBreakdown, so one expression reads the right
// count for any row, the dollars included.
std::int64_t CashCloseWidget::count(int index) const {
    return counted_.*kCashDenominations[static_cast<std::size_t>(index)].count;
}

void CashCloseWidget::_setMXNCount(int index, std::int64_t n) {
    counted_.*kCashDenominations[static_cast<std::size_t>(index)].count = n;
}
void CashCloseWidget::setDollarCount(std::int64_t n) { counted_.dollar1 = n; }

// The single way for a count to change. It rejects before it clamps: with a bound of 999, typing a
// fourth digit after 100 shows the notice and puts 100 back, while a negative number quietly
// becomes 0.
void CashCloseWidget::setCount(int index, std::int64_t n) {
    // While the posts run the counts must stay as they were sent, and a failure has to leave the
    // same counts on the page.
    if (busy_) return;
    const CashDenomination& d = kCashDenominations[static_cast<std::size_t>(index)];
    if (n > d.maxCount) {
        // Refused with a word: the field shows the count it keeps.
        viewkit::showSnackBar(this,
                              {.message = QString::fromStdString(countBoundText(d)), .kind = viewkit::Notice::Warning});
        refresh();
        return;
    }
    n = std::max<std::int64_t>(n, 0);
    if (index == kDollarRow) {
        // Without a price the dollar count stays 0, which the fallback rate in _payload relies on.
        if (!config_.exchangeRate) return;
        setDollarCount(n);
    } else {
        _setMXNCount(index, n);
    }
    refresh();
}

double CashCloseWidget::_totalMXN() const { return static_cast<double>(counted_.pesoTotal()); }

// The breakdown passed on holds the dollar bills alone, so the pesos counted are not added a
// second time. Three bills at 17.50 give 5250 cents, that is 52.50 pesos.
double CashCloseWidget::dollarsInPesos() const {
    if (!config_.exchangeRate) return 0.0;
    return corvane::money::fromCents(
        cashrule::drawerCents(CashBreakdown{.dollar1 = counted_.dollar1}, *config_.exchangeRate));
}

// Redraws everything from counted_, busy_ and the price. It can be called at any time after
// construction and changes no count.
void CashCloseWidget::refresh() {
    for (int i = 0; i <= kDollarRow; ++i) {
        Row& r = rows_[static_cast<std::size_t>(i)];
        const bool usable = !busy_ && (i != kDollarRow || config_.exchangeRate.has_value());
        const QString text = QString::number(count(i));
        // Writes only a text that differs. A cleared field is stored as 0 and shows "0"; typing 5
        // then gives "05", which is parsed as 5 and written back as "5". The blocker keeps this
        // write from being reported as a change.
        if (r.field->text() != text) {
            const QSignalBlocker block(r.field);
            r.field->setText(text);
        }
        // The cursor goes to the end even when the text stayed the same, so the next digit is
        // appended.
        r.field->setCursorPosition(static_cast<int>(text.size()));
        r.field->setEnabled(usable);
        r.minus->setEnabled(usable && count(i) >= 1);
        r.plus->setEnabled(usable);
    }
    total_->setText(q("$" + twoDecimals(_totalMXN() + dollarsInPesos())));
    pesos_->setText(q("$" + twoDecimals(_totalMXN())));
    // The bills come first and their worth in pesos follows: three at 17.50 read "$3 ($52.50)".
    dollars_->setText(QStringLiteral("$%1 ($").arg(counted_.dollar1) + q(twoDecimals(dollarsInPesos())) +
                      QStringLiteral(")"));
}

// busy_ is set before refresh, which reads it to lock or release the rows. The cast holds because
// _summaryPanel stores a BusyButton in closeButton_.
void CashCloseWidget::setBusy(bool busy) {
    busy_ = busy;
    static_cast<registers::BusyButton*>(closeButton_)->setBusy(busy);
    refresh();
}

// Any action other than "balance" yields the closing. The rate of 1.0 stands in when there is no
// price; no bill is valued with it, because the dollar count is 0 in that case.
RegisterOperation CashCloseWidget::_payload(const std::string& action) const {
    const RegisterScope scope{config_.orgId, config_.branchId, config_.registerId, config_.employeeId};
    const double rate = config_.exchangeRate.value_or(1.0);
    if (action == "balance") return RegisterOperation{scope, RegisterCount{counted_, rate}};
    return RegisterOperation{scope, RegisterClosing{counted_, rate, {config_.latitude, config_.longitude}}};
}

void CashCloseWidget::_showError(const QString& text) {
    viewkit::showSnackBar(this, {.message = text, .kind = viewkit::Notice::Error});
}

// Runs from the button press to the result. The first test drops a press during a post; the
// coroutine then works on a QPointer because the page may be destroyed at each wait.
void CashCloseWidget::_balanceAndClose() {
    if (busy_) return;
    const QString text = q("Se registrarán $" + twoDecimals(_totalMXN()) + " MXN y $" +
                           twoDecimals(static_cast<double>(counted_.dollar1)) + " USD antes de cerrar.");
    [](QPointer<CashCloseWidget> self, QString text) -> QCoro::Task<void> {
        const std::optional<int> answer = co_await components::showMessage(self, confirmMessage(text));
        // An answer without a value (the dialog was dismissed) also differs from 1 and ends here.
        // busy_ is tested again because another confirmation may have started the posts while this
        // one was open.
        if (!self || answer != 1 || self->busy_) co_return;
        self->setBusy(true);
        // Both operations are built before the first wait. They carry the same counts, and the
        // second post needs nothing from the page, so it still goes out if the page is destroyed
        // in between.
        RegisterOperation balance = self->_payload("balance");
        RegisterOperation close = self->_payload("close");
        std::optional<QString> error;
        try {
            RegisterOrchestrator first;
            // A throw here skips the second post, so the register is not closed without its count
            // having been registered.
            co_await first.update(std::move(balance));
            RegisterOrchestrator second;
            co_await second.update(std::move(close));
        } catch (const RegisterOrchestratorException& e) {
            error = QString::fromStdString(e.message);
        } catch (const std::exception& e) {
            error = QString::fromUtf8(e.what());
        }
        if (!self) co_return;
        if (!error) {
            // The notice is shown on the navigator, since the page that would carry it is about to
            // be popped; the page itself serves only when there is no navigator.
            auto* nav = viewkit::Navigator::of(self);
            viewkit::showSnackBar(
                nav ? static_cast<QWidget*>(nav) : self.data(),
                {.message = QStringLiteral("Arqueo registrado y caja cerrada."), .kind = viewkit::Notice::Success});
            // The result true goes to whoever pushed the page. If another page is on top nothing
            // is popped, and the next line makes this one usable again; self is tested because the
            // pop may have destroyed it.
            if (nav && nav->top() == self.data()) nav->pop(std::any(true));
            if (self) self->setBusy(false);
            co_return;
        }
        // The counts are untouched, so the cashier can press the button again, which starts over
        // with the confirmation and both posts.
        self->_showError(*error);
        self->setBusy(false);
    }(QPointer<CashCloseWidget>(this), text);
}
