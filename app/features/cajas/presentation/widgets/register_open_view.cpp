/*
 * Shows the running session's movements and the three footer actions. The feed drives it by two
 * routes: the bound model turns an open state's movements into row changes that ModelWidgetList
 * mirrors as widgets, while showPage picks the card's page from the same state. Row widgets are
 * kept across changes, so markDividers corrects the rules between them afterwards. The footer
 * buttons just run the actions given at construction, and setTransferring lets the owner show a
 * transfer in progress. States without an open session alter neither rows nor page.
 */
#include "features/cajas/presentation/widgets/register_open_view.h"

#include "components/model_widget_list.h"
#include "features/cajas/domain/register_ledger.h"
#include "features/cajas/presentation/cubits/register_panel_feed.h"
#include "features/cajas/presentation/widgets/panel_widgets.h"
#include "themes/app_style_sheet.h"
#include "viewkit/progress.h"
#include "viewkit/responsive.h"

#include <QBoxLayout>
#include <QCoreApplication>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QScrollArea>
#include <QStackedWidget>

using registers::label;

namespace {

// The pages of the movements card.
enum Page { Waiting, Failed, Empty, Listed };

Page pageOf(const RegisterPanelOpen& open) {
    using M = RegisterPanelOpen::Movements;
    // Waiting counts just while there is nothing to show: with 3 rows already present the list
    // stays up instead of giving way to the spinner.
    if (open.movementsState == M::Waiting && open.movements.empty()) return Waiting;
    // A failure hides rows that had arrived, whatever their number, so this test stands before the
    // one for an empty list.
    if (open.movementsState == M::Failed) return Failed;
    return open.movements.empty() ? Empty : Listed;
}

const char* kindName(registers::MovementKind kind) {
    switch (kind) {
        case registers::MovementKind::Transfer: return "transfer";
        case registers::MovementKind::Inflow: return "inflow";
        case registers::MovementKind::Outflow: return "outflow";
    }
    // Reached just by a value outside the enum; with no default label, the compiler can still warn
    // about a kind the switch misses.
    return "outflow";
}

// One movement: a badge in the kind's colour, the title and subtitle, the signed amount; a rule above it
// when it is not the first.
QWidget* movementRow(const RegisterMovement& movement, bool divided, QWidget* parent) {
    // The registers:: prefix matters: it picks the domain function that works out the kind and the
    // texts, where the bare name means this function.
    const registers::MovementRow row = registers::movementRow(movement);
    const QString glyph = row.kind == registers::MovementKind::Transfer ? QStringLiteral("⇄")
                          : row.kind == registers::MovementKind::Inflow ? QStringLiteral("↓")
                                                                        : QStringLiteral("↑");
    auto* w = new QFrame(parent);
    w->setObjectName("MovementRow");
    w->setProperty("kind", kindName(row.kind));
    // Set while the row is being built, so its first styling already sees the value; markDividers
    // later compares this property with the row's position.
    w->setProperty("divided", divided);
    auto* r = new QHBoxLayout(w);
    r->setContentsMargins(18, 10, 18, 10);
    r->setSpacing(14);
    auto* badge = label(glyph, nullptr, w, "MovementBadge");
    badge->setFixedSize(40, 40);
    badge->setAlignment(Qt::AlignCenter);
    r->addWidget(badge);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(label(QString::fromStdString(row.title), nullptr, w, "MovementTitle"));
    text->addWidget(label(QString::fromStdString(row.subtitle), nullptr, w, "MovementSubtitle"));
    r->addLayout(text, 1);
    r->addWidget(label(QString::fromStdString(row.amount), nullptr, w, "MovementAmount"));
    return w;
}

}  // namespace

RegisterOpenView::RegisterOpenView(RegisterPanelFeed& feed, Actions actions, QWidget* parent) : QWidget(parent) {
    setObjectName("RegisterOpenView");
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(24, 20, 24, 16);
    column_->setSpacing(14);

    auto* listCard = new QFrame(this);
    listCard->setObjectName("RegisterMovementsCard");
    setLook(listCard, "registerCard");
    auto* lc = new QVBoxLayout(listCard);
    lc->setContentsMargins(0, 6, 0, 6);
    movements_ = new QStackedWidget(listCard);
    lc->addWidget(movements_);

    // The pages must be added in the order of the Page enum, since showPage uses its value as the
    // index: waiting 0, failed 1, empty 2, list 3.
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
    // The rows follow the session's movements row by row: a new movement adds its row, the others stay.
    model_ = new viewkit::ListModel<RegisterMovement>([](const RegisterMovement& m) { return m.id; }, nullptr, this);
    // The builder reads rows_ when it runs, so the model is bound further down, after rows_ has
    // been assigned.
    rows_ = new ModelWidgetList(
        model_, [this](int row) { return movementRow(model_->at(row), row > 0, rows_); }, nullptr, 0);
    rows_->setObjectName("RegisterMovementRows");
    // After the list has followed a change (it connected first), the rules between rows follow it too.
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { markDividers(); });
    connect(model_, &QAbstractItemModel::rowsRemoved, this, [this] { markDividers(); });
    connect(model_, &QAbstractItemModel::rowsMoved, this, [this] { markDividers(); });
    connect(model_, &QAbstractItemModel::dataChanged, this, [this] { markDividers(); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { markDividers(); });
    scroll->setWidget(rows_);
    movements_->addWidget(scroll);

    column_->addWidget(listCard, 1);

    // Footer: three buttons in a row, one under another when narrow.
    auto* footer = new viewkit::WidthSwitch(
        560,
        [this](bool wide) {
            // The lookup gives null until the footer gets its name below, so an earlier call does
            // nothing. Both names must stay the same, and the footer's layout must be a
            // QBoxLayout, as the cast isn't checked.
            if (auto* f = findChild<QWidget*>("RegisterFooter"))
                static_cast<QBoxLayout*>(f->layout())
                    ->setDirection(wide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom);
        },
        this);
    footer->setObjectName("RegisterFooter");
    auto* fl = new QBoxLayout(QBoxLayout::LeftToRight, footer);
    fl->setContentsMargins(0, 0, 0, 0);
    fl->setSpacing(12);
    auto* back =
        new registers::BusyButton(QStringLiteral("←"), QStringLiteral("Regresar"), registers::Tone::Grey, true, footer);
    back->setObjectName("RegisterOpenBack");
    // `actions` is the constructor's own object, so its callbacks can be moved out one by one;
    // each must hold a function, as an empty one throws when called.
    connect(back, &QPushButton::clicked, this, [f = std::move(actions.back)] { f(); });
    transferButton_ = new registers::BusyButton(QStringLiteral("⇄"), QStringLiteral("Transferencia"),
                                                registers::Tone::Blue, false, footer);
    transferButton_->setObjectName("RegisterTransferButton");
    connect(transferButton_, &QPushButton::clicked, this, [f = std::move(actions.transfer)] { f(); });
    auto* count = new registers::BusyButton(QStringLiteral("▦"), QStringLiteral("Arqueo y cierre"),
                                            registers::Tone::Ink, false, footer);
    count->setObjectName("RegisterCashCloseButton");
    connect(count, &QPushButton::clicked, this, [f = std::move(actions.cashClose)] { f(); });
    fl->addWidget(back, 1);
    fl->addWidget(transferButton_, 1);
    fl->addWidget(count, 1);
    column_->addWidget(footer);

    // A state without an open session keeps the rows (the view is not shown then).
    model_->bind(feed, [](const RegisterPanelState& s) -> std::optional<std::vector<RegisterMovement>> {
        if (const auto* open = std::get_if<RegisterPanelOpen>(&s)) return open->movements;
        return std::nullopt;
    });
    auto showPage = [this](const RegisterPanelState& s) {
        if (const auto* open = std::get_if<RegisterPanelOpen>(&s)) movements_->setCurrentIndex(pageOf(*open));
    };
    showPage(feed.state());
    subscription_ = feed.listen(showPage);
}

void RegisterOpenView::setTransferring(bool transferring) { transferButton_->setBusy(transferring); }

void RegisterOpenView::markDividers() {
    // A rule above every row but the first: a row that moved to or from the top gains or loses it, and
    // its height follows.
    for (int row = 0; row < rows_->count(); ++row) {
        QWidget* w = rows_->widgetAt(row);
        // Rows already right are skipped, so an append at the end restyles nothing. With a new
        // movement at the top, the former first row, now row 1, still has divided false and is the
        // one row changed.
        if (w->property("divided") == QVariant(row > 0)) continue;
        w->setProperty("divided", row > 0);
        // Qt doesn't reapply property-based style rules when a property changes, so the row needs
        // an explicit restyle.
        restyle(w);
        // A frame takes its border's width from the style only when told its style changed.
        QEvent changed(QEvent::StyleChange);
        // sendEvent delivers before it returns, which is why an event on the stack will do;
        // postEvent would need one on the heap.
        QCoreApplication::sendEvent(w, &changed);
    }
}
