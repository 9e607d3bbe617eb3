/*
 * Shows one register's panel and runs its operations: opening, cash close, sending a transfer and
 * deciding on an incoming one. Display and operations are separate paths. The feed publishes a
 * state, apply picks the page of the stack and fills the header and the banner; the operations
 * post through runOperation and report in a snack bar without changing the page. A new session or
 * movement thus becomes visible only when the feed's queries deliver it. The flags opening_,
 * transferring_ and the id in deciding_ keep an operation from being posted twice while it runs.
 */
#include "features/cajas/presentation/pages/register_details_widget.h"

#include "common/money.h"
#include "features/cajas/data/firebase_register_ledger_repo.h"
#include "features/cajas/domain/entities/register_operation.h"
#include "features/cajas/domain/register_ledger.h"
#include "features/cajas/presentation/cubits/register_panel_feed.h"
#include "features/cajas/presentation/dialogs/transfer_dialog.h"
#include "features/cajas/presentation/pages/cash_close_widget.h"
#include "features/cajas/presentation/widgets/panel_widgets.h"
#include "features/cajas/presentation/widgets/pending_transfer_banner.h"
#include "features/cajas/presentation/widgets/register_closed_view.h"
#include "features/cajas/presentation/widgets/register_header.h"
#include "features/cajas/presentation/widgets/register_open_view.h"
#include "services/register_orchestrator.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QStackedWidget>

using corvane::money::fromCents;
using registers::label;
using registers::money;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

// The text of a failure other than the register function's own sentence, without its first "Exception: ".
QString failureText(const std::exception& e) {
    // Removes the first "Exception: " found, whose length is the 11 below: "Exception: timeout"
    // becomes "timeout". Text without it is returned unchanged.
    QString text = QString::fromUtf8(e.what());
    const int at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0) text.remove(at, 11);
    return text;
}

// Selects the orchestrator call: transfer for a new transfer, update for opening the register and
// for deciding on a transfer.
enum class Operation { update, transfer };

// Posts one register operation with a new orchestrator; the text to show when it fails, none when it went
// through.
QCoro::Task<std::optional<QString>> runOperation(Operation kind, RegisterOperation operation) {
    // Standard exceptions and the orchestrator's own are turned into text here, so callers can
    // reset their busy flags right after the wait without a try block. The orchestrator is a local
    // of this coroutine and so lives until its post has ended.
    std::optional<QString> error;
    try {
        RegisterOrchestrator orchestrator;
        if (kind == Operation::transfer)
            co_await orchestrator.transfer(std::move(operation));
        else
            co_await orchestrator.update(std::move(operation));
    } catch (const RegisterOrchestratorException& e) {
        error = QString::fromStdString(e.message);
    } catch (const std::exception& e) {
        error = failureText(e);
    }
    co_return error;
}

}  // namespace

// feed_ takes a reference to *repo_ and reads config_, so both have to be initialised before it;
// members are initialised in the order they are declared, whatever the order of this list.
RegisterDetailsWidget::RegisterDetailsWidget(RegisterDetailsConfig config, QWidget* parent)
    : QWidget(parent),
      config_(std::move(config)),
      repo_(std::make_unique<FirebaseRegisterLedgerRepo>()),
      feed_(std::make_unique<RegisterPanelFeed>(*repo_, config_.registerId)) {
    // Stops the build if the breakpoints of the panel and the closed view ever differ.
    static_assert(kWideBreakpoint == RegisterClosedView::kWideBreakpoint);
    setObjectName("RegisterDetailsWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(registers::makeTitleBar(
        QStringLiteral("Panel de caja"), QStringLiteral("RegisterDetails"), [this] { _goBack(); }, this));

    stack_ = new QStackedWidget(this);
    column->addWidget(stack_, 1);

    auto* loading = new QWidget(stack_);
    loading->setObjectName("RegisterLoading");
    auto* ll = new QVBoxLayout(loading);
    ll->addWidget(new viewkit::CircularProgressIndicator(48, registers::kBlue, loading), 0, Qt::AlignCenter);
    // The order in which pages are added is a contract: 0 loading, 1 error, 2 closed, 3 open.
    // apply and currentView use these numbers.
    stack_->addWidget(loading);

    auto* error =
        label(QStringLiteral("No se pudo consultar el estado de la caja."), nullptr, stack_, "RegisterSessionError");
    error->setAlignment(Qt::AlignCenter);
    stack_->addWidget(error);

    // Both stand in whichever view is shown; until then they are kept hidden here.
    header_ = new RegisterHeader(this);
    header_->hide();
    banner_ = new PendingTransferBanner([this] { decideTransfer(true); }, [this] { decideTransfer(false); }, this);
    closedView_ = new RegisterClosedView([this] { _openRegister(); }, [this] { _goBack(); });
    openView_ = new RegisterOpenView(*feed_, {.back = [this] { _goBack(); },
                                              .transfer = [this] { _openTransferDialog(); },
                                              .cashClose = [this] { _openCashClose(); }});
    stack_->addWidget(closedView_);
    stack_->addWidget(openView_);
    stack_->setCurrentIndex(0);

    // Connected after every widget exists, because apply uses the header, the banner and both
    // views without null tests. The feed starts after the listener is in place, so its first
    // result is not lost.
    subscription_ = feed_->listen([this](const RegisterPanelState& state) { apply(state); });
    feed_->start();
}

// Defaulted in this file because deleting through unique_ptr needs the complete repository and
// feed types, which the includes above provide.
RegisterDetailsWidget::~RegisterDetailsWidget() = default;

// ---- the feed's state --------------------------------------------------------------------------------------

void RegisterDetailsWidget::apply(const RegisterPanelState& state) {
    // The loading page is already the current one from the constructor, so there is nothing to
    // change.
    if (std::holds_alternative<RegisterPanelLoading>(state)) return;
    // Only the page changes; pending_ and the header keep their last values. A later good result
    // shows its view again, since place finds the error page current.
    if (std::holds_alternative<RegisterPanelFailed>(state)) return stack_->setCurrentIndex(1);
    if (const auto* closed = std::get_if<RegisterPanelClosed>(&state)) {
        pending_ = closed->pending;
        header_->setSession(std::nullopt, 0);
        place(closedView_, closedView_->column());
    } else if (const auto* open = std::get_if<RegisterPanelOpen>(&state)) {
        pending_ = open->pending;
        header_->setSession(open->session, open->theoreticalCents);
        place(openView_, openView_->column());
    }
    // Has to follow place, as the banner receives no transfer until placed_ is set.
    refreshBanner();
}

// Moves the one banner and the one header into the view to be shown. The feed publishes often, so
// nothing is moved when that view is already current. Inserting a widget in another layout takes
// it out of the former one, and the fixed positions 0 and 1 keep the banner above the header.
void RegisterDetailsWidget::place(QWidget* view, QVBoxLayout* column) {
    if (placed_ && stack_->currentWidget() == view) return;
    // The banner and the header stand at the top of whichever view is shown.
    column->insertWidget(0, banner_);
    column->insertWidget(1, header_);
    header_->show();
    placed_ = true;
    stack_->setCurrentWidget(view);
}

void RegisterDetailsWidget::refreshBanner() {
    // The banner is busy only for the transfer whose decision is being posted: if deciding_ is
    // "t1" and the feed now brings "t2", the new one is shown as undecided.
    const bool deciding = pending_ && !deciding_.empty() && deciding_ == pending_->id;
    banner_->setTransfer(placed_ ? pending_ : std::nullopt, deciding);
}

QString RegisterDetailsWidget::currentView() const {
    switch (stack_->currentIndex()) {
        case 0: return QStringLiteral("loading");
        case 1: return QStringLiteral("error");
        case 2: return QStringLiteral("closed");
        default: return QStringLiteral("open");
    }
}

bool RegisterDetailsWidget::figuresShown() const { return feed_->figuresKnown(); }

// The feed's state is read directly, so the figure follows the latest result. It is 0 whenever the
// register is not open, and also when an open session's theoretical cash is 0; figuresShown tells
// whether the number is known.
std::int64_t RegisterDetailsWidget::theoreticalCents() const {
    const auto* open = feed_->as<RegisterPanelOpen>();
    return open ? open->theoreticalCents : 0;
}

std::int64_t RegisterDetailsWidget::availableCents() const { return registers::availableCents(theoreticalCents()); }

// ---- operations -----------------------------------------------------------------------------------------

void RegisterDetailsWidget::_showMessage(const QString& text, bool isError) {
    // An outcome that arrives while the panel is not visible is dropped without a message.
    if (!isVisible()) return;
    viewkit::showSnackBar(this, {.message = text, .kind = isError ? viewkit::Notice::Error : viewkit::Notice::Success});
}

void RegisterDetailsWidget::_goBack() {
    // Pops only if this panel is on top, so a page pushed over it stays.
    if (auto* nav = viewkit::Navigator::of(this); nav && nav->top() == this) nav->pop();
}

// Opens the register with the typed pesos. Zero is a valid opening amount; a negative one or text
// that does not parse is refused before anything is locked.
void RegisterDetailsWidget::_openRegister() {
    if (opening_) return;
    const auto amount = registers::parseAmount(closedView_->entry()->text());
    if (!amount || *amount < 0) return _showMessage(QStringLiteral("Ingresa un monto inicial válido."), true);
    // Set before the coroutine is called, because that starts running within this call and a
    // second press must already find the flag.
    opening_ = true;
    closedView_->setOpening(true);

    RegisterOperation opening{scope(), RegisterOpening{.baseCashMXN = *amount,
                                                       .baseCashUSD = config_.baseCashUSD,
                                                       .exchangeRate = config_.exchangeRate.value_or(1.0),
                                                       .location = {config_.latitude, config_.longitude}}};
    // Panel and operation are passed as parameters, not captured, because the lambda object does
    // not outlive this statement while the coroutine's own copies do.
    [](QPointer<RegisterDetailsWidget> self, RegisterOperation operation) -> QCoro::Task<void> {
        const std::optional<QString> error = co_await runOperation(Operation::update, std::move(operation));
        if (!self) co_return;
        // The entry is cleared on success only; after a failure the typed amount is still there
        // for another try. The switch to the open view is left to the feed.
        if (error) {
            self->_showMessage(*error, true);
        } else {
            self->closedView_->entry()->clear();
            self->_showMessage(QStringLiteral("Caja abierta correctamente."));
        }
        self->opening_ = false;
        self->closedView_->setOpening(false);
    }(QPointer<RegisterDetailsWidget>(this), std::move(opening));
}

// The values are matched by position (organisation, branch, register, employee), so a change of
// order here would post them under the wrong fields.
RegisterScope RegisterDetailsWidget::scope() const {
    return RegisterScope{config_.orgId, config_.branchId, config_.registerId, config_.employeeId};
}

void RegisterDetailsWidget::_openCashClose() {
    CashCloseConfig c;
    c.registerId = config_.registerId;
    c.orgId = config_.orgId;
    c.branchId = config_.branchId;
    c.employeeId = config_.employeeId;
    // The dollar price as the terminal knows it now; without a loaded organisation dollars are not
    // counted at a made-up rate.
    c.exchangeRate = config_.currentExchangeRate ? config_.currentExchangeRate() : config_.exchangeRate;
    c.latitude = config_.latitude;
    c.longitude = config_.longitude;
    // The page's result is not awaited: once the register is closed, the feed's session query
    // brings the closed view.
    if (auto* nav = viewkit::Navigator::of(this)) nav->push(new CashCloseWidget(c));
}

void RegisterDetailsWidget::_openTransferDialog() {
    if (transferring_) return;
    // Read once when the dialog opens; movements that arrive while it is open do not change its
    // limit.
    const std::int64_t available = availableCents();
    // The dialog is the panel's child, so the repository outlives the loader.
    TransferDialog::HubLoader loader = [repo = repo_.get(), orgId = config_.orgId, registerId = config_.registerId] {
        return repo->hubRegisters(orgId, registerId);
    };
    [](QPointer<RegisterDetailsWidget> self, std::int64_t available,
       TransferDialog::HubLoader loader) -> QCoro::Task<void> {
        auto* dialog = new TransferDialog(available, std::move(loader), self);
        const std::optional<TransferRequest> request = co_await viewkit::showDialog<TransferRequest>(dialog);
        // No request means that the dialog was cancelled. The panel is tested first, as it may
        // have been destroyed while the dialog was waiting.
        if (!self || !request) co_return;
        self->startTransfer(*request);
    }(QPointer<RegisterDetailsWidget>(this), available, std::move(loader));
}

void RegisterDetailsWidget::startTransfer(const TransferRequest& request) {
    // Tested again because transferring_ is not yet set while a dialog is open.
    if (transferring_) return;
    transferring_ = true;
    openView_->setTransferring(true);
    // Back to whole cents: the 150.5 pesos from the dialog become 15050. The post and the
    // confirmation text both use this one value.
    const std::int64_t cents = corvane::money::toCents(request.amount);
    RegisterOperation transfer{scope(), TransferCreation{request.hubId, cents}};
    const QString done =
        q("✅ Transferencia de " + money(fromCents(cents)) + " MXN sometida a " + request.hubDescription +
          ". Queda pendiente de autorización; el saldo se actualizará cuando sea aprobada.");
    [](QPointer<RegisterDetailsWidget> self, RegisterOperation operation, QString done) -> QCoro::Task<void> {
        const std::optional<QString> error = co_await runOperation(Operation::transfer, std::move(operation));
        if (!self) co_return;
        // Reports either outcome, then releases the button in both cases. The balance is not
        // lowered here; it follows the movements the feed reads.
        self->_showMessage(error ? *error : done, error.has_value());
        self->transferring_ = false;
        self->openView_->setTransferring(false);
    }(QPointer<RegisterDetailsWidget>(this), std::move(transfer), done);
}

void RegisterDetailsWidget::decideTransfer(bool approve) {
    if (!pending_) return;
    // Copied, because the feed may replace pending_ while the decision is being posted.
    const std::string transferId = pending_->id;
    // A second press on the same transfer is ignored until the first one has its answer, and a
    // transfer without an id cannot be decided.
    if (transferId.empty() || deciding_ == transferId) return;
    // Set before refreshBanner, which compares this id with the pending transfer to show the
    // banner as busy.
    deciding_ = transferId;
    refreshBanner();
    RegisterOperation decision{scope(), TransferDecision{transferId, approve}};
    const QString done = approve ? QStringLiteral("Transferencia aprobada correctamente.")
                                 : QStringLiteral("Transferencia rechazada correctamente.");
    [](QPointer<RegisterDetailsWidget> self, RegisterOperation operation, QString done) -> QCoro::Task<void> {
        const std::optional<QString> error = co_await runOperation(Operation::update, std::move(operation));
        if (!self) co_return;
        self->_showMessage(error ? *error : done, error.has_value());
        // Cleared after success and failure alike, so after a failure the same transfer can be
        // decided again. The transfer itself leaves the banner only when the feed stops reporting
        // it.
        self->deciding_.clear();
        self->refreshBanner();
    }(QPointer<RegisterDetailsWidget>(this), std::move(decision), done);
}
