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
// The movements are read with an indexed query on the register and the session's opening time, so that a
// register with a year of movements opens as fast as a new one.

#include "cloud/value.h"

#include <QPointer>
#include <QWidget>

#include <memory>
#include <optional>
#include <string>
#include <vector>

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;
class QBoxLayout;

struct RegisterDetailsConfig {
    std::string registerId;
    std::string orgId;
    std::string branchId;
    std::string employeeId;
    double baseCashUSD = 0;
    // Pesos per US dollar; none when no organisation is loaded (the cash count then takes no dollars,
    // and the opening reports a rate of 1).
    std::optional<double> exchangeRate;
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
    std::int64_t theoreticalCents() const { return theoreticalCents_; }
    std::int64_t availableCents() const;
    bool figuresShown() const;  // the session is known and, when open, its movements have arrived

    // "transfer-create" for `request` (what the dialog's result starts; tests call it directly too).
    void startTransfer(const TransferRequest& request);

private:
    struct Live;

    void buildChrome();
    QWidget* buildHeader();
    QWidget* buildBanner();
    QWidget* buildClosedView();
    QWidget* buildOpenView();

    void onSessions(std::optional<cloud::Map> session);
    void onSessionsError();
    void onTransactions(std::vector<cloud::Map> rows);
    void onTransactionsError();
    void onPendingTransfers(std::vector<cloud::Map> transfers);
    void subscribeTransactions();
    void showView(const QString& which);
    void refreshHeader();
    void refreshMovements();
    void refreshBanner();
    void refreshOpeningDisplay();
    void arrangeOpening(bool wide);

    void _openRegister();
    void _openCashClose();
    void _openTransferDialog();
    void _approveTransfer();
    void _rejectTransfer();
    void decideTransfer(bool approve);
    void _showMessage(const QString& text, bool isError = false);
    void _goBack();

    RegisterDetailsConfig config_;
    std::unique_ptr<Live> live_;

    // Page state.
    std::optional<cloud::Map> session_;
    bool sessionKnown_ = false;
    std::vector<cloud::Map> scoped_;
    bool transactionsKnown_ = false;
    bool transactionsFailed_ = false;
    std::optional<cloud::Map> pending_;
    bool placed_ = false;  // the banner and the header stand in a view
    bool opening_ = false;
    bool hidden_ = false;
    bool transferring_ = false;
    std::string deciding_;
    std::int64_t theoreticalCents_ = 0;

    // Widgets.
    QStackedWidget* stack_ = nullptr;
    QWidget* closedView_ = nullptr;
    QVBoxLayout* closedColumn_ = nullptr;
    QWidget* openView_ = nullptr;
    QVBoxLayout* openColumn_ = nullptr;
    QWidget* header_ = nullptr;
    QLabel* statusChip_ = nullptr;
    QLabel* cashFigure_ = nullptr;
    QLabel* dollarFigure_ = nullptr;
    QToolButton* eye_ = nullptr;
    QWidget* openerLine_ = nullptr;
    QLabel* openerLabel_ = nullptr;
    QWidget* banner_ = nullptr;
    QLabel* bannerAmount_ = nullptr;
    QPushButton* approve_ = nullptr;
    QPushButton* reject_ = nullptr;
    QLineEdit* openingEntry_ = nullptr;
    QLabel* openingDisplay_ = nullptr;
    QWidget* openingPad_ = nullptr;
    QPushButton* openButton_ = nullptr;
    QWidget* capturePanel_ = nullptr;
    QWidget* summaryPanel_ = nullptr;
    QBoxLayout* openingLayout_ = nullptr;
    QStackedWidget* movements_ = nullptr;
    QVBoxLayout* movementRows_ = nullptr;
    QPushButton* transferButton_ = nullptr;
};
