#pragma once
// "Panel de caja": one cash register's open session, followed live. Without an open session it takes the
// opening cash and posts "open"; with one it shows the theoretical cash, who opened it and the session's
// cash movements, and leads to the transfer to a hub register and to the cash count and close. The first
// pending transfer addressed to this register stands in a banner above both views with "Aprobar" and
// "Rechazar". Every change is a register operation posted through RegisterOrchestrator; the panel writes
// no document itself.
//
//   navigator->push(new RegisterDetailsWidget({.registerId = "caja-1", .orgId = ..., .exchangeRate = 17.5}));
//
// Its live data come from RegisterPanelFeed (sessions, movements, pending transfers); the panel shows its
// state in four views: the header, the banner, the closed view and the open view.

#include "features/cajas/domain/entities/register_transfer.h"
#include "features/cajas/presentation/cubits/register_panel_states.h"
#include "viewkit/cubit.h"

#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class PendingTransferBanner;
class QStackedWidget;
class QVBoxLayout;
class RegisterClosedView;
class RegisterHeader;
class RegisterLedgerRepo;
class RegisterOpenView;
class RegisterPanelFeed;
struct RegisterScope;

struct RegisterDetailsConfig {
    std::string registerId;
    std::string orgId;
    std::string branchId;
    std::string employeeId;
    double baseCashUSD = 0;
    // Pesos per US dollar; none when no organisation is loaded (the cash count then takes no dollars,
    // and the opening reports a rate of 1).
    std::optional<double> exchangeRate;
    // The price as the terminal knows it when the count and close opens (the organisation may have loaded
    // since the panel opened); without it the close takes exchangeRate.
    std::function<std::optional<double>()> currentExchangeRate;
    double latitude = 0;
    double longitude = 0;
};

// What the transfer dialog hands back.
struct TransferRequest {
    std::string hubId;
    std::string hubDescription;
    double amount = 0;  // rounded to cents
};

class RegisterDetailsWidget : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWideBreakpoint = 760;

    explicit RegisterDetailsWidget(RegisterDetailsConfig config, QWidget* parent = nullptr);
    ~RegisterDetailsWidget() override;

    const RegisterDetailsConfig& config() const { return config_; }

    // What is shown now ("loading", "error", "closed", "open"), the figures as computed (tests, benchmarks).
    QString currentView() const;
    std::int64_t theoreticalCents() const;
    std::int64_t availableCents() const;
    bool figuresShown() const;  // the session is known and, when open, its movements have arrived

    // "transfer-create" for `request` (what the dialog's result starts; tests call it directly too).
    void startTransfer(const TransferRequest& request);

private:
    void apply(const RegisterPanelState& state);
    void place(QWidget* view, QVBoxLayout* column);
    void refreshBanner();

    RegisterScope scope() const;  // this register, and the cashier who acts on it
    void _openRegister();
    void _openCashClose();
    void _openTransferDialog();
    void decideTransfer(bool approve);
    void _showMessage(const QString& text, bool isError = false);
    void _goBack();

    RegisterDetailsConfig config_;
    // The feed goes before its repository.
    std::unique_ptr<RegisterLedgerRepo> repo_;
    std::unique_ptr<RegisterPanelFeed> feed_;
    viewkit::Subscription subscription_;

    std::optional<RegisterTransfer> pending_;
    bool placed_ = false;  // the banner and the header stand in a view
    bool opening_ = false;
    bool transferring_ = false;
    std::string deciding_;

    QStackedWidget* stack_ = nullptr;
    RegisterClosedView* closedView_ = nullptr;
    RegisterOpenView* openView_ = nullptr;
    RegisterHeader* header_ = nullptr;
    PendingTransferBanner* banner_ = nullptr;
};
