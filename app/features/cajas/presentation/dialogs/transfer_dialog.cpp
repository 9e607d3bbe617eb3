/*
 * Lets the cashier pick a hub register and an amount, then closes with that choice as a
 * TransferRequest. The constructor shows a spinner page and starts the loader; its outcome adds
 * one more page to content_: the form, a "no hubs" message or a failure message. In the form a
 * hidden line edit holds the typed amount, and the pad, the amount display and the balance text
 * all work from it. The form's pointers stay null until showHubs builds the form, so the methods
 * that can run earlier test them first. _submit is the one place that closes the dialog with a
 * request.
 */
#include "features/cajas/presentation/dialogs/transfer_dialog.h"

#include "common/money.h"
#include "components/key_burst.h"
#include "components/label.h"
#include "components/pos_numpad_widget.h"
#include "features/cajas/domain/register_ledger.h"
#include "features/cajas/presentation/widgets/panel_widgets.h"
#include "themes/app_style_sheet.h"
#include "viewkit/dialog.h"
#include "viewkit/frame.h"
#include "viewkit/progress.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>
#include <QVBoxLayout>

using corvane::money::fromCents;
using corvane::money::toCents;
using corvane::money::twoDecimals;

namespace {
QString q(const std::string& s) { return QString::fromStdString(s); }

QLabel* message(const QString& text, QWidget* parent) {
    QLabel* l = components::wrappedLabel(text, "transferMessage", parent);
    l->setAlignment(Qt::AlignCenter);
    return l;
}
}  // namespace

TransferDialog::TransferDialog(std::int64_t availableCents, HubLoader loader, QWidget* parent)
    : QDialog(parent), available_(std::max<std::int64_t>(0, availableCents)), content_(new QStackedWidget(this)) {
    setObjectName("TransferDialog");
    setWindowTitle(QStringLiteral("Transferir fondos"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(14);

    auto* title = new QLabel(QStringLiteral("⇄  Transferir fondos"), this);
    title->setObjectName("TransferDialogTitle");
    column->addWidget(title);

    content_->setFixedWidth(480);
    auto* loading = new QWidget(content_);
    loading->setFixedHeight(120);
    auto* ll = new QVBoxLayout(loading);
    ll->addWidget(new viewkit::CircularProgressIndicator(40, registers::kBlue, loading), 0, Qt::AlignCenter);
    content_->addWidget(loading);
    column->addWidget(content_);

    auto* actions = new QHBoxLayout;
    actions->setSpacing(12);
    auto* cancel =
        new registers::BusyButton(QStringLiteral("✕"), QStringLiteral("Cancelar"), registers::Tone::Red, true, this);
    cancel->setObjectName("TransferCancel");
    auto* send = new registers::BusyButton(QStringLiteral("➤"), QStringLiteral("Realizar Transferencia"),
                                           registers::Tone::Green, false, this);
    send->setObjectName("TransferSubmit");
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(send, &QPushButton::clicked, this, [this] { _submit(); });
    actions->addStretch(1);
    actions->addWidget(cancel);
    actions->addWidget(send);
    column->addLayout(actions);

    // The lambda captures nothing and takes its data as parameters, because a coroutine keeps its
    // parameters in its own frame while the lambda object is gone after this statement. It runs
    // last in the constructor, since it starts at once and a loader that finishes without waiting
    // reaches showHubs from here.
    [](QPointer<TransferDialog> self, HubLoader load) -> QCoro::Task<void> {
        std::optional<std::vector<HubRegister>> hubs;
        try {
            // A throwing loader leaves hubs without a value, which is the failure page; an empty
            // list is a value and gets the "no hubs" text in showHubs.
            hubs = co_await load();
        } catch (...) {}
        // The dialog can be closed and destroyed while the list loads; the QPointer is then null
        // and no member may be touched.
        if (!self) co_return;
        if (hubs)
            self->showHubs(std::move(*hubs));
        else
            self->showLoadFailure();
    }(QPointer<TransferDialog>(this), std::move(loader));
}

// Leaves entry_ null, which is how _submit knows that there is no form.
void TransferDialog::showLoadFailure() {
    auto* l = message(QStringLiteral("No se pudieron cargar las cajas concentradoras."), content_);
    l->setObjectName("TransferHubsFailed");
    content_->setCurrentIndex(content_->addWidget(l));
}

// Keeps the hubs in hubs_ in the order of the combo box rows, so a row's index is also the hub's
// index in chooseHub.
void TransferDialog::showHubs(std::vector<HubRegister> hubs) {
    hubs_ = std::move(hubs);
    if (hubs_.empty()) {
        auto* l = message(QStringLiteral("No hay cajas concentradoras disponibles en la organización"), content_);
        l->setObjectName("TransferNoHubs");
        content_->setCurrentIndex(content_->addWidget(l));
        return;
    }
    auto* form = new QWidget(content_);
    form->setObjectName("TransferForm");
    auto* col = new QVBoxLayout(form);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(10);

    auto* hubLabel = new QLabel(QStringLiteral("Caja concentradora destino"), form);
    setLook(hubLabel, "transferCaption");
    col->addWidget(hubLabel);
    hubList_ = new QComboBox(form);
    hubList_->setObjectName("TransferHubList");
    hubList_->setMinimumHeight(48);
    for (const auto& hub : hubs_) hubList_->addItem(q(hub.label()));
    // A combo box selects its first item by itself when filled. The selection is taken back so
    // that the list never shows a hub while hubId_ is still empty.
    hubList_->setCurrentIndex(-1);
    // The activated signal comes from the user's choice only, so the setCurrentIndex call in
    // chooseHub does not call chooseHub again.
    connect(hubList_, &QComboBox::activated, this, [this](int index) { chooseHub(index); });
    col->addWidget(hubList_);

    auto* amountBox = new QWidget(form);
    amountBox->setObjectName("TransferAmountBox");
    amountBox->setAttribute(Qt::WA_StyledBackground, true);
    setLook(amountBox, "registerCardTinted");
    auto* ab = new QVBoxLayout(amountBox);
    ab->setContentsMargins(16, 10, 16, 10);
    auto* amountLabel = new QLabel(QStringLiteral("Monto a transferir (MXN)"), amountBox);
    setLook(amountLabel, "transferCaption");
    amountDisplay_ = new QLabel(amountBox);
    amountDisplay_->setObjectName("TransferAmountDisplay");
    ab->addWidget(amountLabel);
    ab->addWidget(amountDisplay_);
    col->addWidget(amountBox);

    entry_ = new QLineEdit(form);
    entry_->setObjectName("TransferAmountEntry");
    entry_->hide();  // edited by the pad, shown by the amount display
    connect(entry_, &QLineEdit::textChanged, this, [this] { refreshAmount(); });
    PosNumpadOptions pad;
    pad.controller = entry_;
    pad.onSubmit = [this] { _submit(); };
    if (available_ > 0) pad.onAction = [this] { _setMaxAmount(); };
    pad.actionLabel = QStringLiteral("TODO");
    pad.allowDecimal = true;
    pad.onScanRefused = [this] { setError(QString::fromUtf8(kScannedCodeRefused)); };
    col->addWidget(new PosNumpadWidget(pad, form));

    balance_ = new QLabel(form);
    balance_->setObjectName("TransferBalance");
    col->addWidget(balance_);
    error_ = new QLabel(form);
    error_->setObjectName("TransferError");
    error_->setWordWrap(true);
    error_->hide();
    col->addWidget(error_);

    content_->setCurrentIndex(content_->addWidget(form));
    // Fills the labels for the empty entry. It has to come after balance_ is created, because
    // refreshAmount tests entry_ only.
    refreshAmount();
    // The first hub is chosen once the list has been shown, unless the cashier chose one meanwhile.
    viewkit::addPostFrameCallback(this, [this] {
        if (!hubId_ && hubList_ && hubList_->count() > 0) chooseHub(0);
    });
}

// Sets the id, the description and the visible row together, so the request always names the hub
// on screen. The error is cleared because it may be the one asking for a hub.
void TransferDialog::chooseHub(int index) {
    if (index < 0 || index >= static_cast<int>(hubs_.size())) return;
    const HubRegister& hub = hubs_[static_cast<std::size_t>(index)];
    hubId_ = hub.id;
    hubDescription_ = hub.description;
    hubList_->setCurrentIndex(index);
    setError({});
    refreshAmount();
}

// Gives 0 both without a form and for text that does not parse; _submit then answers with "greater
// than zero" in either case once a form exists.
std::int64_t TransferDialog::amountCents() const {
    const auto amount = entry_ ? registers::parseAmount(entry_->text()) : std::nullopt;
    return amount ? toCents(*amount) : 0;
}

void TransferDialog::refreshAmount() {
    if (!entry_) return;
    const QString text = entry_->text().trimmed();
    // The text is shown as typed, not reformatted, so a half-typed "12." stays visible as "$ 12.";
    // only a blank entry becomes "0.00".
    amountDisplay_->setText(QStringLiteral("$ ") + (text.isEmpty() ? QStringLiteral("0.00") : entry_->text()));
    // Never shown below zero: with 10000 cents available and 120 pesos typed, the difference of
    // -2000 becomes 0, and the refusal is left to _submit.
    const std::int64_t remaining = std::max<std::int64_t>(0, available_ - amountCents());
    balance_->setText(q("Saldo disponible: " + twoDecimals(fromCents(available_)) +
                        " MXN\nSaldo restante: " + twoDecimals(fromCents(remaining)) + " MXN"));
}

void TransferDialog::setError(const QString& text) {
    if (!error_) return;
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
}

void TransferDialog::_setMaxAmount() {
    // With 15050 cents available this writes "150.50", which amountCents reads back as 15050,
    // exactly the limit.
    entry_->setText(q(twoDecimals(fromCents(available_))));
    setError({});
}

// Reached from both the green button and the pad. The checks run in order and the first that fails
// sets the error text and leaves the dialog open.
void TransferDialog::_submit() {
    if (!entry_) return;  // no form (read failed or no hub): nothing to submit
    if (!hubId_) return setError(QStringLiteral("Selecciona una caja concentradora."));
    // One cents value for the check and the request, so the amount "TODO" put in always passes.
    const std::int64_t cents = amountCents();
    if (cents <= 0) return setError(QStringLiteral("Ingresa un monto mayor a cero."));
    if (cents > available_) return setError(QStringLiteral("Fondos insuficientes en la caja."));
    // The amount leaves as pesos made from the checked cents; the panel turns it back into cents
    // before posting.
    viewkit::closeDialog(this, TransferRequest{*hubId_, hubDescription_, fromCents(cents)});
}
