#include "features/cajas/presentation/pages/register_details_widget.h"

#include "app/app_scope.h"
#include "cloud/firestore.h"
#include "common/form_palette.h"
#include "common/money.h"
#include "common/painted_icon.h"
#include "components/pos_numpad_widget.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/cajas/presentation/widgets/panel_widgets.h"
#include "features/cajas/presentation/pages/cash_close_widget.h"
#include "features/cajas/presentation/dialogs/transfer_dialog.h"
#include "features/cajas/domain/register_ledger.h"
#include "services/register_orchestrator.h"
#include "themes/app_style_sheet.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/progress.h"
#include "viewkit/responsive.h"
#include "viewkit/snack_bar.h"

#include <QBoxLayout>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>

#include <unordered_set>

using corvane::money::fromCents;
using registers::label;
using registers::money;

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

const char* kBullets = "••••••";

// The text of a failure other than the register function's own sentence, without its first "Exception: ".
QString failureText(const std::exception& e) {
    QString text = QString::fromUtf8(e.what());
    const int at = text.indexOf(QStringLiteral("Exception: "));
    if (at >= 0) text.remove(at, 11);
    return text;
}

enum class Operation { update, transfer };

// Posts one register operation with a new orchestrator; the text to show when it fails, none when it went
// through.
QCoro::Task<std::optional<QString>> runOperation(Operation operation, cloud::Map payload) {
    std::optional<QString> error;
    try {
        RegisterOrchestrator orchestrator;
        if (operation == Operation::transfer) co_await orchestrator.transfer(std::move(payload));
        else co_await orchestrator.update(std::move(payload));
    } catch (const RegisterOrchestratorException& e) {
        error = QString::fromStdString(e.message);
    } catch (const std::exception& e) {
        error = failureText(e);
    }
    co_return error;
}

// An eye drawn with the painter, crossed out while the balances are hidden.
QIcon eyeIcon(bool crossed) {
    QPixmap pm(48, 48);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    QPen pen(Qt::white, 3.5);
    p.setPen(pen);
    QPainterPath eye;
    eye.moveTo(6, 24);
    eye.quadTo(24, 6, 42, 24);
    eye.quadTo(24, 42, 6, 24);
    p.drawPath(eye);
    p.setBrush(Qt::white);
    p.drawEllipse(QPointF(24, 24), 6, 6);
    if (crossed) p.drawLine(10, 40, 38, 8);
    return QIcon(pm);
}

}  // namespace

struct RegisterDetailsWidget::Live {
    cloud::ListenerRegistration sessions;
    cloud::ListenerRegistration transactions;
    cloud::ListenerRegistration sessionTransactions;
    cloud::ListenerRegistration transfers;
    std::string transactionsKey;  // the session the movement query was made for
    // The session's movements come from two queries: by time from the opening on, and by the session's id
    // for those the time query cannot see (no stored time, or one stored as text). Each holds its last
    // result; the second is not asked for when the time query already reads every movement.
    std::optional<std::vector<cloud::DocumentSnapshot>> byTime, bySession;
    bool bySessionAsked = false;
};

RegisterDetailsWidget::RegisterDetailsWidget(RegisterDetailsConfig config, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), live_(std::make_unique<Live>()) {
    setObjectName("RegisterDetailsWidget");
    setAttribute(Qt::WA_StyledBackground, true);
    buildChrome();

    QPointer<RegisterDetailsWidget> self(this);
    try {
        auto& db = cloud::Firestore::instance();
        live_->sessions = db.collection("register-sessions")
                              .where("registerId", cloud::Op::Eq, config_.registerId)
                              .onSnapshot(
                                  [self](const cloud::QuerySnapshot& s) {
                                      if (self) self->onSessions(registers::openSessionOf(s.docs()));
                                  },
                                  [self](const cloud::Exception&) {
                                      if (self) self->onSessionsError();
                                  });
        live_->transfers = db.collection("register-transfers")
                               .where("destinationCajaId", cloud::Op::Eq, config_.registerId)
                               .where("status", cloud::Op::Eq, "pending")
                               .onSnapshot(
                                   [self](const cloud::QuerySnapshot& s) {
                                       if (!self) return;
                                       std::vector<cloud::Map> list;
                                       for (const auto& d : s.docs()) {
                                           cloud::Map data = d.data();
                                           data.set("id", d.id());
                                           list.push_back(std::move(data));
                                       }
                                       self->onPendingTransfers(std::move(list));
                                   },
                                   [self](const cloud::Exception&) {
                                       if (self) self->onPendingTransfers({});
                                   });
    } catch (const std::exception&) {
        onSessionsError();
    }
}

RegisterDetailsWidget::~RegisterDetailsWidget() = default;

// ---- layout ---------------------------------------------------------------------------------------------

void RegisterDetailsWidget::buildChrome() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(registers::makeTitleBar(QStringLiteral("Panel de caja"), QStringLiteral("RegisterDetails"),
                                              [this] { _goBack(); }, this));

    stack_ = new QStackedWidget(this);
    column->addWidget(stack_, 1);

    auto* loading = new QWidget(stack_);
    loading->setObjectName("RegisterLoading");
    auto* ll = new QVBoxLayout(loading);
    ll->addWidget(new viewkit::CircularProgressIndicator(48, registers::kBlue, loading), 0, Qt::AlignCenter);
    stack_->addWidget(loading);

    auto* error = label(QStringLiteral("No se pudo consultar el estado de la caja."),
                        nullptr, stack_, "RegisterSessionError");
    error->setAlignment(Qt::AlignCenter);
    stack_->addWidget(error);

    // Both stand in whichever view is shown; until then they are kept hidden here.
    header_ = buildHeader();
    header_->setParent(this);
    header_->hide();
    banner_ = buildBanner();
    banner_->setParent(this);
    closedView_ = buildClosedView();
    openView_ = buildOpenView();
    stack_->addWidget(closedView_);
    stack_->addWidget(openView_);
    stack_->setCurrentIndex(0);
}

QWidget* RegisterDetailsWidget::buildHeader() {
    auto* header = new QFrame;
    header->setObjectName("RegisterHeader");
    auto* col = new QVBoxLayout(header);
    col->setContentsMargins(24, 18, 24, 18);
    col->setSpacing(6);

    auto* top = new QHBoxLayout;
    top->addWidget(label(QStringLiteral("Caja"), nullptr, header,
                         "RegisterHeaderTitle"));
    statusChip_ = label({}, {}, header, "RegisterStatusChip");
    top->addWidget(statusChip_);
    top->addStretch(1);
    eye_ = new QToolButton(header);
    eye_->setObjectName("RegisterMaskToggle");
    eye_->setFixedSize(52, 52);
    eye_->setIconSize(QSize(30, 30));
    eye_->setAutoRaise(true);
    connect(eye_, &QToolButton::clicked, this, [this] {
        hidden_ = !hidden_;
        refreshHeader();
    });
    top->addWidget(eye_);
    col->addLayout(top);

    col->addWidget(label(QStringLiteral("Saldo teórico en efectivo"), "registerHeaderCaption", header));
    auto* figures = new QHBoxLayout;
    figures->setSpacing(14);
    cashFigure_ = label({}, nullptr, header, "RegisterCashFigure");
    dollarFigure_ = label({}, nullptr, header, "RegisterDollarFigure");
    figures->addWidget(cashFigure_, 0, Qt::AlignBottom);
    figures->addWidget(dollarFigure_, 0, Qt::AlignBottom);
    figures->addStretch(1);
    col->addLayout(figures);

    openerLine_ = new QWidget(header);
    auto* opener = new QHBoxLayout(openerLine_);
    opener->setContentsMargins(0, 4, 0, 0);
    opener->setSpacing(8);
    opener->addWidget(new PaintedIcon(IconKind::Person, 20, Qt::white, openerLine_));
    openerLabel_ = label({}, nullptr, openerLine_, "RegisterOpenedBy");
    opener->addWidget(openerLabel_, 1);
    col->addWidget(openerLine_);
    return header;
}

QWidget* RegisterDetailsWidget::buildBanner() {
    auto* banner = new QFrame;
    banner->setObjectName("PendingTransferBanner");
    auto* row = new QHBoxLayout(banner);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);
    row->addWidget(new PaintedIcon(IconKind::Bell, 28, formpalette::kAmberDark, banner));
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(label(QStringLiteral("Transferencia pendiente de autorización"),
                          "registerBannerTitle", banner));
    bannerAmount_ = label({}, nullptr, banner, "PendingTransferAmount");
    text->addWidget(bannerAmount_);
    row->addLayout(text, 1);
    approve_ = new registers::BusyButton(QStringLiteral("✓"), QStringLiteral("Aprobar"), registers::Tone::Green, false, banner);
    approve_->setObjectName("PendingTransferApprove");
    reject_ = new registers::BusyButton(QStringLiteral("✕"), QStringLiteral("Rechazar"), registers::Tone::Red, false, banner);
    reject_->setObjectName("PendingTransferReject");
    connect(approve_, &QPushButton::clicked, this, [this] { _approveTransfer(); });
    connect(reject_, &QPushButton::clicked, this, [this] { _rejectTransfer(); });
    row->addWidget(approve_);
    row->addWidget(reject_);
    banner->hide();
    return banner;
}

QWidget* RegisterDetailsWidget::buildClosedView() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("RegisterClosedView");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* body = new QWidget;
    body->setObjectName("RegisterClosedBody");
    closedColumn_ = new QVBoxLayout(body);
    closedColumn_->setContentsMargins(24, 20, 24, 24);
    closedColumn_->setSpacing(16);

    // The opening area: capture and summary side by side from 760 px, one above the other below.
    auto* area = new viewkit::WidthSwitch(kWideBreakpoint, [this](bool wide) { arrangeOpening(wide); }, body);
    area->setObjectName("RegisterOpeningArea");
    openingLayout_ = new QBoxLayout(QBoxLayout::TopToBottom, area);
    openingLayout_->setContentsMargins(0, 0, 0, 0);
    openingLayout_->setSpacing(16);

    capturePanel_ = new QFrame(area);
    capturePanel_->setObjectName("RegisterCapturePanel");
    setLook(capturePanel_, "registerCard");
    auto* cap = new QVBoxLayout(capturePanel_);
    cap->setContentsMargins(20, 16, 20, 20);
    cap->setSpacing(12);
    cap->addWidget(label(QStringLiteral("Fondo inicial (MXN)"), "registerCaption", capturePanel_));
    openingDisplay_ = label({}, nullptr, capturePanel_, "RegisterOpeningDisplay");
    cap->addWidget(openingDisplay_);
    // The entry the pad edits; the amount display above shows it.
    openingEntry_ = new QLineEdit(capturePanel_);
    openingEntry_->setObjectName("RegisterOpeningEntry");
    openingEntry_->hide();
    connect(openingEntry_, &QLineEdit::textChanged, this, [this] { refreshOpeningDisplay(); });
    PosNumpadOptions pad;
    pad.controller = openingEntry_;
    pad.onSubmit = [this] { _openRegister(); };
    pad.allowDecimal = true;
    openingPad_ = new PosNumpadWidget(pad, capturePanel_);
    cap->addWidget(openingPad_);
    cap->addStretch(1);

    summaryPanel_ = new QFrame(area);
    summaryPanel_->setObjectName("RegisterSummaryPanel");
    setLook(summaryPanel_, "registerCard");
    auto* sum = new QVBoxLayout(summaryPanel_);
    sum->setContentsMargins(24, 20, 24, 24);
    sum->setSpacing(12);
    sum->addWidget(new PaintedIcon(IconKind::Lock, 72, registers::kGrey, summaryPanel_), 0, Qt::AlignHCenter);
    auto* closedText = label(QStringLiteral("La caja está cerrada"),
                             "registerClosedTitle", summaryPanel_);
    closedText->setAlignment(Qt::AlignCenter);
    sum->addWidget(closedText);
    auto* hint = label(QStringLiteral("Captura el fondo inicial para comenzar la jornada."),
                       "registerCaption", summaryPanel_);
    hint->setAlignment(Qt::AlignCenter);
    hint->setWordWrap(true);
    sum->addWidget(hint);
    sum->addStretch(1);
    openButton_ = new registers::BusyButton(QStringLiteral("⌂"), QStringLiteral("Abrir Caja"), registers::Tone::Green, false, summaryPanel_);
    openButton_->setObjectName("RegisterOpenButton");
    connect(openButton_, &QPushButton::clicked, this, [this] { _openRegister(); });
    sum->addWidget(openButton_);
    auto* back = new registers::BusyButton(QStringLiteral("←"), QStringLiteral("Regresar"), registers::Tone::Grey, true, summaryPanel_);
    back->setObjectName("RegisterClosedBack");
    connect(back, &QPushButton::clicked, this, [this] { _goBack(); });
    sum->addWidget(back);

    openingLayout_->addWidget(capturePanel_, 1);
    openingLayout_->addWidget(summaryPanel_, 1);
    closedColumn_->addWidget(area);
    closedColumn_->addStretch(1);
    scroll->setWidget(body);
    refreshOpeningDisplay();
    return scroll;
}

void RegisterDetailsWidget::arrangeOpening(bool wide) {
    openingLayout_->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
}

QWidget* RegisterDetailsWidget::buildOpenView() {
    auto* view = new QWidget;
    view->setObjectName("RegisterOpenView");
    openColumn_ = new QVBoxLayout(view);
    openColumn_->setContentsMargins(24, 20, 24, 16);
    openColumn_->setSpacing(14);

    auto* listCard = new QFrame(view);
    listCard->setObjectName("RegisterMovementsCard");
    setLook(listCard, "registerCard");
    auto* lc = new QVBoxLayout(listCard);
    lc->setContentsMargins(0, 6, 0, 6);
    movements_ = new QStackedWidget(listCard);
    lc->addWidget(movements_);

    auto* waiting = new QWidget(movements_);
    auto* wl = new QVBoxLayout(waiting);
    wl->addWidget(new viewkit::CircularProgressIndicator(40, registers::kBlue, waiting), 0, Qt::AlignCenter);
    movements_->addWidget(waiting);
    auto* failed = label(QStringLiteral("No se pudieron cargar las transacciones."), nullptr, movements_,
                         "RegisterMovementsError");
    failed->setAlignment(Qt::AlignCenter);
    movements_->addWidget(failed);
    auto* empty = new QWidget(movements_);
    empty->setObjectName("RegisterMovementsEmpty");
    auto* el = new QVBoxLayout(empty);
    el->addStretch(1);
    auto* receipt = label(QStringLiteral("▤"), "registerEmptyIcon", empty);
    receipt->setAlignment(Qt::AlignCenter);
    el->addWidget(receipt);
    auto* none = label(QStringLiteral("Sin transacciones en esta sesión"), "registerEmptyText", empty);
    none->setAlignment(Qt::AlignCenter);
    el->addWidget(none);
    el->addStretch(1);
    movements_->addWidget(empty);
    auto* scroll = new QScrollArea(movements_);
    scroll->setObjectName("RegisterMovementsList");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    setLook(scroll, "registerMovementList");
    auto* rows = new QWidget;
    rows->setObjectName("RegisterMovementRows");
    movementRows_ = new QVBoxLayout(rows);
    movementRows_->setContentsMargins(0, 0, 0, 0);
    movementRows_->setSpacing(0);
    movementRows_->addStretch(1);
    scroll->setWidget(rows);
    movements_->addWidget(scroll);

    openColumn_->addWidget(listCard, 1);

    // Footer: three buttons in a row, one under another when narrow.
    auto* footer = new viewkit::WidthSwitch(560, [view](bool wide) {
        if (auto* f = view->findChild<QWidget*>("RegisterFooter"))
            static_cast<QBoxLayout*>(f->layout())->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
    }, view);
    footer->setObjectName("RegisterFooter");
    auto* fl = new QBoxLayout(QBoxLayout::LeftToRight, footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(12);
    auto* back = new registers::BusyButton(QStringLiteral("←"), QStringLiteral("Regresar"), registers::Tone::Grey, true, footer);
    back->setObjectName("RegisterOpenBack");
    connect(back, &QPushButton::clicked, this, [this] { _goBack(); });
    transferButton_ = new registers::BusyButton(QStringLiteral("⇄"), QStringLiteral("Transferencia"), registers::Tone::Blue, false, footer);
    transferButton_->setObjectName("RegisterTransferButton");
    connect(transferButton_, &QPushButton::clicked, this, [this] { _openTransferDialog(); });
    auto* count = new registers::BusyButton(QStringLiteral("▦"), QStringLiteral("Arqueo y cierre"), registers::Tone::Ink, false, footer);
    count->setObjectName("RegisterCashCloseButton");
    connect(count, &QPushButton::clicked, this, [this] { _openCashClose(); });
    fl->addWidget(back, 1);
    fl->addWidget(transferButton_, 1);
    fl->addWidget(count, 1);
    openColumn_->addWidget(footer);
    return view;
}

// ---- live data ------------------------------------------------------------------------------------------

void RegisterDetailsWidget::onSessions(std::optional<cloud::Map> session) {
    sessionKnown_ = true;
    session_ = std::move(session);
    if (session_) {
        subscribeTransactions();
        showView(QStringLiteral("open"));
    } else {
        live_->transactions.remove();
        live_->sessionTransactions.remove();
        live_->transactionsKey.clear();
        scoped_.clear();
        transactionsKnown_ = false;
        showView(QStringLiteral("closed"));
    }
    refreshHeader();
}

void RegisterDetailsWidget::onSessionsError() {
    sessionKnown_ = true;
    session_.reset();
    stack_->setCurrentIndex(1);
}

void RegisterDetailsWidget::subscribeTransactions() {
    const cloud::Value& openedAt = session_->get("openedAt");
    const std::string key = session_->get("id").toDisplayString() + "|" + openedAt.toDisplayString();
    if (live_->transactions.active() && key == live_->transactionsKey) return;  // same session: same movements
    live_->transactionsKey = key;
    transactionsKnown_ = false;
    transactionsFailed_ = false;
    scoped_.clear();
    live_->sessionTransactions.remove();
    live_->byTime.reset();
    live_->bySession.reset();
    QPointer<RegisterDetailsWidget> self(this);
    const cloud::Value opened = openedAt;
    // Both result sets, each movement once, scoped to the session as before.
    auto deliver = [self, opened] {
        if (!self) return;
        Live& l = *self->live_;
        if (!l.byTime || (l.bySessionAsked && !l.bySession)) return;
        std::vector<cloud::DocumentSnapshot> rows = *l.byTime;
        if (l.bySession) {
            std::unordered_set<std::string> seen;
            for (const auto& r : rows) seen.insert(r.id());
            for (const auto& d : *l.bySession)
                if (seen.insert(d.id()).second) rows.push_back(d);
        }
        self->onTransactions(registers::scopeToSession(registers::transactionsNewestFirst(rows), opened));
    };
    auto failed = [self](const cloud::Exception&) {
        if (self) self->onTransactionsError();
    };
    try {
        const auto movements = cloud::Firestore::instance()
                                   .collection("register-transactions")
                                   .where("registerId", cloud::Op::Eq, config_.registerId);
        auto query = movements;
        // The session's movements, straight from the index on register and time. Without a stored opening
        // time the whole history is read and scoped below.
        const std::string sessionId = session_->get("id").stringOr("");
        if (openedAt.isTimestamp()) query = query.where("timestamp", cloud::Op::Ge, openedAt);
        live_->bySessionAsked = openedAt.isTimestamp() && !sessionId.empty();
        live_->transactions = query.onSnapshot(
            [self, deliver](const cloud::QuerySnapshot& s) {
                if (!self) return;
                self->live_->byTime = s.docs();
                deliver();
            },
            failed);
        if (live_->bySessionAsked)
            live_->sessionTransactions = movements.where("sessionId", cloud::Op::Eq, sessionId)
                                             .onSnapshot(
                                                 [self, deliver](const cloud::QuerySnapshot& s) {
                                                     if (!self) return;
                                                     self->live_->bySession = s.docs();
                                                     deliver();
                                                 },
                                                 failed);
    } catch (const std::exception&) {
        onTransactionsError();
    }
    refreshMovements();
}

void RegisterDetailsWidget::onTransactions(std::vector<cloud::Map> rows) {
    transactionsKnown_ = true;
    transactionsFailed_ = false;
    scoped_ = std::move(rows);
    refreshHeader();
    refreshMovements();
}

void RegisterDetailsWidget::onTransactionsError() {
    transactionsKnown_ = true;
    transactionsFailed_ = true;
    refreshMovements();
}

void RegisterDetailsWidget::onPendingTransfers(std::vector<cloud::Map> transfers) {
    if (transfers.empty()) pending_.reset();
    else pending_ = std::move(transfers.front());
    refreshBanner();
}

// ---- views ----------------------------------------------------------------------------------------------

QString RegisterDetailsWidget::currentView() const {
    switch (stack_->currentIndex()) {
        case 0: return QStringLiteral("loading");
        case 1: return QStringLiteral("error");
        case 2: return QStringLiteral("closed");
        default: return QStringLiteral("open");
    }
}

bool RegisterDetailsWidget::figuresShown() const {
    if (!sessionKnown_) return false;
    return !session_ || transactionsKnown_;
}

std::int64_t RegisterDetailsWidget::availableCents() const { return registers::availableCents(theoreticalCents_); }

void RegisterDetailsWidget::showView(const QString& which) {
    const bool open = which == QLatin1String("open");
    QVBoxLayout* column = open ? openColumn_ : closedColumn_;
    // The banner and the header stand at the top of whichever view is shown.
    column->insertWidget(0, banner_);
    column->insertWidget(1, header_);
    header_->show();
    placed_ = true;
    refreshBanner();
    stack_->setCurrentWidget(open ? openView_ : closedView_);
}

void RegisterDetailsWidget::refreshHeader() {
    const bool open = session_.has_value();
    theoreticalCents_ = open ? registers::theoreticalCashCents(*session_, scoped_) : 0;
    const double dollars = open ? session_->get("baseCashUSD").numberOr(0) : 0.0;
    if (header_->property("open") != QVariant(open)) {
        header_->setProperty("open", open);
        restyle(header_);
    }
    statusChip_->setText(open ? QStringLiteral("🟢 Caja Abierta") : QStringLiteral("🔒 Caja Cerrada"));
    const QString cash = hidden_ ? QString::fromUtf8(kBullets) : q(money(fromCents(theoreticalCents_)));
    const QString usd = hidden_ ? QString::fromUtf8(kBullets) : q(money(dollars));
    cashFigure_->setText(cash + QStringLiteral(" MXN"));
    dollarFigure_->setText(usd + QStringLiteral(" USD"));
    eye_->setIcon(eyeIcon(hidden_));
    eye_->setToolTip(hidden_ ? QStringLiteral("Mostrar saldos") : QStringLiteral("Ocultar saldos"));
    openerLine_->setVisible(open);
    if (open)
        openerLabel_->setText(q("Abierta por " + registers::openedByLabel(session_->get("openedBy")) + " · " +
                                registers::formatDateTime(registers::toDate(session_->get("openedAt")))));
}

void RegisterDetailsWidget::refreshMovements() {
    if (!transactionsKnown_ && scoped_.empty()) return movements_->setCurrentIndex(0);
    if (transactionsFailed_) return movements_->setCurrentIndex(1);
    if (scoped_.empty()) return movements_->setCurrentIndex(2);

    // Rebuild the rows (a session's movements are a screenful or two).
    while (movementRows_->count() > 1) {
        QLayoutItem* item = movementRows_->takeAt(0);
        if (QWidget* w = item->widget()) w->deleteLater();
        delete item;
    }
    QWidget* parent = movementRows_->parentWidget();
    int index = 0;
    for (const auto& t : scoped_) {
        const registers::MovementRow row = registers::movementRow(t);
        const QString glyph = row.kind == registers::MovementKind::Transfer ? QStringLiteral("⇄")
                              : row.kind == registers::MovementKind::Inflow ? QStringLiteral("↓")
                                                                            : QStringLiteral("↑");
        auto* w = new QFrame(parent);
        w->setObjectName("MovementRow");
        w->setProperty("kind", row.kind == registers::MovementKind::Transfer ? "transfer"
                               : row.kind == registers::MovementKind::Inflow ? "inflow"
                                                                             : "outflow");
        w->setProperty("divided", index > 0);  // a rule above every row but the first
        auto* r = new QHBoxLayout(w);
        r->setContentsMargins(18, 10, 18, 10);
        r->setSpacing(14);
        auto* badge = label(glyph, nullptr, w, "MovementBadge");
        badge->setFixedSize(40, 40);
        badge->setAlignment(Qt::AlignCenter);
        r->addWidget(badge);
        auto* text = new QVBoxLayout;
        text->setSpacing(2);
        text->addWidget(label(q(row.title), nullptr, w, "MovementTitle"));
        text->addWidget(label(q(row.subtitle), nullptr, w, "MovementSubtitle"));
        r->addLayout(text, 1);
        r->addWidget(label(q(row.amount), nullptr, w, "MovementAmount"));
        movementRows_->insertWidget(index++, w);
    }
    movements_->setCurrentIndex(3);
}

void RegisterDetailsWidget::refreshBanner() {
    if (!pending_ || !placed_) {
        banner_->hide();
        return;
    }
    const cloud::Map& t = *pending_;
    std::string origin;
    const cloud::Value& from = t.get("fromRegister");
    if (from.isMap()) {
        const cloud::Value& name = from.asMap().get("name");
        if (!name.isNull()) origin = name.isString() ? name.asString() : name.toDisplayString();
    } else {
        const cloud::Value& id = t.get("originCajaId");
        if (!id.isNull()) origin = id.isString() ? id.asString() : id.toDisplayString();
    }
    std::string text = money(t.get("amount").numberOr(0)) + " MXN";
    if (!origin.empty()) text += " · Origen: " + origin;
    bannerAmount_->setText(q(text));
    const bool deciding = !deciding_.empty() && deciding_ == t.get("id").stringOr("");
    static_cast<registers::BusyButton*>(approve_)->setBusy(deciding);
    reject_->setEnabled(!deciding);
    banner_->show();
}

void RegisterDetailsWidget::refreshOpeningDisplay() {
    const QString text = openingEntry_->text();
    openingDisplay_->setText(QStringLiteral("$ ") + (text.trimmed().isEmpty() ? QStringLiteral("0.00") : text));
}

// ---- operations -----------------------------------------------------------------------------------------

void RegisterDetailsWidget::_showMessage(const QString& text, bool isError) {
    if (!isVisible()) return;
    viewkit::showSnackBar(this, {.message = text, .background = isError ? viewkit::kRed : viewkit::kGreen});
}

void RegisterDetailsWidget::_goBack() {
    if (auto* nav = viewkit::Navigator::of(this); nav && nav->top() == this) nav->pop();
}

void RegisterDetailsWidget::_openRegister() {
    if (opening_) return;
    const auto amount = registers::parseAmount(openingEntry_->text());
    if (!amount || *amount < 0) return _showMessage(QStringLiteral("Ingresa un monto inicial válido."), true);
    opening_ = true;
    static_cast<registers::BusyButton*>(openButton_)->setBusy(true);
    openingPad_->setEnabled(false);

    cloud::Map payload{{"action", "open"},
                       {"orgId", config_.orgId},
                       {"branchId", config_.branchId},
                       {"registerId", config_.registerId},
                       {"createdBy", cloud::Map{{"employeeId", config_.employeeId}}},
                       {"baseCashMXN", corvane::money::roundToCents(*amount)},
                       {"baseCashUSD", config_.baseCashUSD},
                       {"exchangeRateUsed", config_.exchangeRate.value_or(1.0)},
                       {"deviceLocation", cloud::Map{{"latitude", config_.latitude}, {"longitude", config_.longitude}}}};
    [](QPointer<RegisterDetailsWidget> self, cloud::Map payload) -> QCoro::Task<void> {
        const std::optional<QString> error = co_await runOperation(Operation::update, std::move(payload));
        if (!self) co_return;
        if (error) {
            self->_showMessage(*error, true);
        } else {
            self->openingEntry_->clear();
            self->_showMessage(QStringLiteral("Caja abierta correctamente."));
        }
        self->opening_ = false;
        static_cast<registers::BusyButton*>(self->openButton_)->setBusy(false);
        self->openingPad_->setEnabled(true);
    }(QPointer<RegisterDetailsWidget>(this), std::move(payload));
}

void RegisterDetailsWidget::_openCashClose() {
    CashCloseConfig c;
    c.registerId = config_.registerId;
    c.orgId = config_.orgId;
    c.branchId = config_.branchId;
    c.employeeId = config_.employeeId;
    // The dollar price as the organisation holds it now; without a loaded organisation dollars are not
    // counted at a made-up rate.
    c.exchangeRate = config_.exchangeRate;
    if (auto* scope = AppScope::maybeOf(this); scope && scope->knows<OrganizationCubit>()) {
        const auto* org = scope->get<OrganizationCubit>().as<OrganizationLoaded>();
        c.exchangeRate = org ? std::optional<double>(org->organization.dollarPrice) : std::nullopt;
    }
    c.latitude = config_.latitude;
    c.longitude = config_.longitude;
    if (auto* nav = viewkit::Navigator::of(this)) nav->push(new CashCloseWidget(c));
}

void RegisterDetailsWidget::_openTransferDialog() {
    if (transferring_) return;
    const std::int64_t available = availableCents();
    const std::string orgId = config_.orgId;
    const std::string registerId = config_.registerId;
    TransferDialog::HubLoader loader = [orgId, registerId]() -> QCoro::Task<std::vector<cloud::Map>> {
        auto query = cloud::Firestore::instance().collection("registers").where("orgId", cloud::Op::Eq, orgId).where(
            "isHub", cloud::Op::Eq, true);
        const cloud::QuerySnapshot snapshot = co_await query.get();
        std::vector<cloud::Map> hubs;
        for (const auto& d : snapshot.docs()) {
            if (d.id() == registerId) continue;
            cloud::Map data = d.data();
            data.set("id", d.id());
            hubs.push_back(std::move(data));
        }
        co_return hubs;
    };
    [](QPointer<RegisterDetailsWidget> self, std::int64_t available, TransferDialog::HubLoader loader) -> QCoro::Task<void> {
        auto* dialog = new TransferDialog(available, std::move(loader), self);
        const std::optional<TransferRequest> request = co_await viewkit::showDialog<TransferRequest>(dialog);
        if (!self || !request) co_return;
        self->startTransfer(*request);
    }(QPointer<RegisterDetailsWidget>(this), available, std::move(loader));
}

void RegisterDetailsWidget::startTransfer(const TransferRequest& request) {
    if (transferring_) return;
    transferring_ = true;
    static_cast<registers::BusyButton*>(transferButton_)->setBusy(true);
    const std::int64_t cents = corvane::money::toCents(request.amount);
    cloud::Map payload{{"action", "transfer-create"},
                       {"orgId", config_.orgId},
                       {"branchId", config_.branchId},
                       {"registerId", config_.registerId},
                       {"originCajaId", config_.registerId},
                       {"destinationCajaId", request.hubId},
                       {"amount", fromCents(cents)},
                       {"notes", "Corte parcial acumulado hacia caja concentradora"},
                       {"cashBreakdown", registers::breakdownForCents(cents)},
                       {"createdBy", cloud::Map{{"employeeId", config_.employeeId}}}};
    const QString done = q("✅ Transferencia de " + money(fromCents(cents)) + " MXN sometida a " + request.hubDescription +
                           ". Queda pendiente de autorización; el saldo se actualizará cuando sea aprobada.");
    [](QPointer<RegisterDetailsWidget> self, cloud::Map payload, QString done) -> QCoro::Task<void> {
        const std::optional<QString> error = co_await runOperation(Operation::transfer, std::move(payload));
        if (!self) co_return;
        self->_showMessage(error ? *error : done, error.has_value());
        self->transferring_ = false;
        static_cast<registers::BusyButton*>(self->transferButton_)->setBusy(false);
    }(QPointer<RegisterDetailsWidget>(this), std::move(payload), done);
}

void RegisterDetailsWidget::_approveTransfer() { decideTransfer(true); }
void RegisterDetailsWidget::_rejectTransfer() { decideTransfer(false); }

void RegisterDetailsWidget::decideTransfer(bool approve) {
    if (!pending_) return;
    const std::string transferId = pending_->get("id").stringOr("");
    if (transferId.empty() || deciding_ == transferId) return;
    deciding_ = transferId;
    refreshBanner();
    cloud::Map payload{{"action", approve ? "transfer-post" : "transfer-reject"},
                       {"orgId", config_.orgId},
                       {"branchId", config_.branchId},
                       {"registerId", config_.registerId},
                       {"transferId", transferId},
                       {"createdBy", cloud::Map{{"employeeId", config_.employeeId}}}};
    const QString done = approve ? QStringLiteral("Transferencia aprobada correctamente.")
                                 : QStringLiteral("Transferencia rechazada correctamente.");
    [](QPointer<RegisterDetailsWidget> self, cloud::Map payload, QString done) -> QCoro::Task<void> {
        const std::optional<QString> error = co_await runOperation(Operation::update, std::move(payload));
        if (!self) co_return;
        self->_showMessage(error ? *error : done, error.has_value());
        self->deciding_.clear();
        self->refreshBanner();
    }(QPointer<RegisterDetailsWidget>(this), std::move(payload), done);
}
