/*
 * Lays out the left column of the sales screen as a row of slots from top to bottom and fills them
 * on request. The constructor creates the slots, the clock and the cart list; each rebuild
 * function then reads the present state, builds a fresh widget and swaps it into its slot. Those
 * slots stay empty until their function is first called, and the owner must call it again when the
 * data changes. The cart list follows the cart by itself, but the totals need rebuildSummary().
 * Presses on the customer bar and the summary leave through the hooks.
 */
#include "features/pos/presentation/pages/home_pos_left_panel.h"

#include "common/app_scope.h"
#include "common/form_palette.h"
#include "components/elided_label.h"
#include "components/label.h"
#include "components/painted_icon.h"
#include "features/pos/domain/sales_rules.h"
#include "features/pos/presentation/cubits/cart_cubit.h"
#include "features/pos/presentation/pages/home_pos_cart.h"
#include "features/pos/presentation/pages/home_pos_slots.h"
#include "features/pos/presentation/widgets/live_clock.h"
#include "features/pos/presentation/widgets/pos_header.h"
#include "features/pos/services/terminal_context.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

namespace fp = formpalette;
using homepos::money;
using homepos::replaceIn;

HomePosLeftPanel::HomePosLeftPanel(Hooks hooks, QWidget* parent) : QWidget(parent), hooks_(std::move(hooks)) {
    setObjectName("HomePosLeftColumn");
    setMinimumWidth(280);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(8);
    // The order of these calls is the order on the screen. A slot keeps its place even while it is
    // empty, so a widget added later does not land at the end of the column.
    headerSlot_ = homepos::addSlot(col);
    col->addWidget(new LiveClock(this));
    scannerSlot_ = homepos::addSlot(col);
    customerSlot_ = homepos::addSlot(col);
    cart_ = new HomePosCartList(
        AppScope::of(this).get<CartCubit>(),
        {.editingLine = hooks_.editingLine, .editLine = hooks_.editLine, .cancelEdit = hooks_.cancelEdit}, this);
    // The stretch of 1 gives the cart the spare height; the other parts keep the height they need.
    homepos::addSlot(col, 1)->addWidget(cart_);
    summarySlot_ = homepos::addSlot(col);
}

void HomePosLeftPanel::refreshCart() {
    if (cart_) cart_->refresh();
}

// Does nothing before the first rebuildHeader(), which works out the width mode for itself.
void HomePosLeftPanel::setWide(bool wide) {
    if (header_) static_cast<PosHeader*>(header_)->setWide(wide);
}

void HomePosLeftPanel::rebuildHeader() {
    const TerminalContext ctx = TerminalContext::of(this);
    const std::optional<AppUser>& user = ctx.user;
    const QString branchName = ctx.branch ? QString::fromStdString(ctx.branch->name) : QStringLiteral("Sin nombre");
    QString registerName = "Sin nombre";
    std::optional<Caja> reg;
    if (ctx.registers && user && user->cajaId) {
        if (!ctx.registers->empty() && ctx.registers->front().description)
            registerName = QString::fromStdString(*ctx.registers->front().description);
        reg = salesrules::userRegister(*ctx.registers, *user);
    }
    // The drive-thru line is added only when a register was found for the user; otherwise the
    // header gets a null extra.
    QWidget* extra = nullptr;
    if (reg) {
        extra = new QWidget;
        auto* line = new QHBoxLayout(extra);
        line->setContentsMargins(0, 0, 0, 0);
        line->setSpacing(6);
        // A register that does not say whether it is a drive-thru counts as "No".
        const bool drive = reg->isDriveThru.value_or(false);
        line->addWidget(new PaintedIcon(IconKind::Car, 16, drive ? fp::kGreen400 : fp::kSlate400, extra));
        auto* driveThru = components::label(QString("DriveThru: ") + (drive ? "Sí" : "No"), "posDriveThru", nullptr,
                                            "PosHeaderDriveThru");
        driveThru->setProperty("state", drive ? "on" : "off");
        line->addWidget(driveThru);
        line->addStretch(1);
    }
    auto* header = new PosHeader("Hola " + QString::fromStdString(user ? user->name : std::string()) + "!",
                                 "Sucursal: " + branchName + " | Caja: " + registerName, extra);
    // Each new header has to be told the width mode again, since setWide() reached only the one
    // being replaced.
    header->setWide(PosHeader::wideScreen(window()->width()));
    // Nothing else here assigns header_, so setWide() relies on this call to store the new header
    // in it.
    replaceIn(headerSlot_, header_, header);
    // Called with an empty value too, so the owner also learns that there is no register now.
    if (hooks_.registerShown) hooks_.registerShown(reg);
}

void HomePosLeftPanel::rebuildScannerSlot() {
    // A missing hook counts as a closed branch.
    const bool open = hooks_.branchIsOpen && hooks_.branchIsOpen();
    if (scannerShownOpen_ == open) return;  // the scanner keeps its state while the branch stays open
    // Stored before the scanner is made, so a repeated call during makeScanner() returns early.
    // Going from open to closed passes null below and empties the slot; going back to open makes a
    // new scanner with the organisation id of that moment.
    scannerShownOpen_ = open;
    replaceIn(scannerSlot_, scanner_,
              open && hooks_.makeScanner ? hooks_.makeScanner(TerminalContext::of(this).orgId()) : nullptr);
}

// Shows the chosen customer, or empties the slot when there is none or no hook to ask.
void HomePosLeftPanel::rebuildCustomerBar() {
    const std::optional<Contact> contact = hooks_.customer ? hooks_.customer() : std::nullopt;
    if (!contact) {
        replaceIn(customerSlot_, customerBar_, nullptr);
        return;
    }
    auto* bar = new QFrame;
    bar->setObjectName("HomePosCustomerBar");
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 4, 4, 4);
    row->setSpacing(8);
    row->addWidget(new PaintedIcon(IconKind::Person, 18, fp::kBlue200, bar));
    auto* name = new ElidedLabel("Cliente: " + QString::fromStdString(contact->name), bar);
    name->setObjectName("HomePosCustomerName");
    // The name takes the spare width and is elided when too long, so the clear button stays in
    // view.
    row->addWidget(name, 1);
    auto* close = new QToolButton(bar);
    close->setObjectName("HomePosCustomerClear");
    close->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Close, 16, Qt::white)));
    close->setFixedSize(36, 36);
    close->setAutoRaise(true);
    close->setCursor(Qt::PointingHandCursor);
    // The press only tells the owner. The bar stays until rebuildCustomerBar() runs again and
    // finds no customer.
    connect(close, &QToolButton::clicked, this, [this] {
        if (hooks_.onClearCustomer) hooks_.onClearCustomer();
    });
    row->addWidget(close);
    replaceIn(customerSlot_, customerBar_, bar);
}

// The figures are a snapshot of the cart at this moment: the labels are not bound to the cubit, so
// each cart change needs another call.
void HomePosLeftPanel::rebuildSummary() {
    AppScope& scope = AppScope::of(this);
    const CartState& cart = scope.get<CartCubit>().state();
    auto* box = new QFrame;
    box->setObjectName("HomePosSummary");
    auto* col = new QVBoxLayout(box);
    col->setContentsMargins(14, 12, 14, 12);
    col->setSpacing(6);
    col->addWidget(components::label("Productos en carrito: " + QString::number(salesrules::unitCount(cart.items)),
                                     "posSummaryText", nullptr, "HomePosUnitCount"));
    auto* totalRow = new QHBoxLayout;
    totalRow->addWidget(components::label("Total:", "posSummaryTotalLabel"));
    totalRow->addStretch(1);
    totalRow->addWidget(
        components::label(money(salesrules::cartTotal(cart.items)), "posSummaryTotal", nullptr, "HomePosTotal"));
    col->addLayout(totalRow);
    // No made-up price while the organisation has not loaded: the payment dialogs take no dollars then.
    const std::optional<double> price = TerminalContext::of(this).dollarPrice();
    auto* dollar = components::label(price ? "Dólar: " + money(*price) : QStringLiteral("Dólar: —"), "posDollarChip",
                                     nullptr, "HomePosDollar");
    col->addWidget(dollar, 0, Qt::AlignLeft);
    auto* empty = new QPushButton("Vaciar carrito", box);
    empty->setObjectName("HomePosEmptyCart");
    empty->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Trash, 18, Qt::white)));
    empty->setMinimumHeight(46);
    empty->setCursor(Qt::PointingHandCursor);
    // The cart is not emptied here; the owner decides what the press does, and the figures above
    // change only with the next rebuildSummary().
    connect(empty, &QPushButton::clicked, this, [this] {
        if (hooks_.onEmptyCart) hooks_.onEmptyCart();
    });
    col->addWidget(empty);
    replaceIn(summarySlot_, summary_, box);
}
