/*
 * Draws one order as a card: a header with the order's facts and its main buttons, optional lines
 * for client, table and notes, the products, and a footer with the amounts and further buttons.
 * The constructor stores the model and the actions, then assembles the parts from the builder
 * methods, which read them. Built widgets are not refreshed from the model, and clicks only call
 * the functions in the actions. The builders also leave pointers to the header and footer parts,
 * which resizeEvent uses to switch each between one row and a stack.
 */
#include "features/orders/presentation/pages/order_card.h"

#include "common/form_palette.h"
#include "common/money.h"
#include "components/elided_label.h"
#include "components/flow_layout.h"
#include "components/label.h"
#include "components/line_icons.h"
#include "components/network_image.h"
#include "themes/app_style_sheet.h"
#include "viewkit/progress.h"

#include <QAbstractScrollArea>
#include <QBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

using ordersview::Column;

namespace {

namespace fp = formpalette;
const QColor& kOrange = fp::kOrange700;
const QColor& kGreen = fp::kGreen800;
const QColor& kRed = fp::kRed700;
const QColor& kMuted = fp::kGrey700;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Cuts spaces, tabs and line ends from both ends. Text made only of these gives an empty string,
// and the early return keeps npos from being used as a start position. For a space, "4", a space
// and a newline, both searches find index 1, so the length is 1 - 1 + 1 = 1 and "4" remains.
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    return s.substr(b, s.find_last_not_of(" \t\r\n") - b + 1);
}

// A row that runs an action when tapped.
class TapRow : public QWidget {
public:
    explicit TapRow(std::function<void()> onTap) : onTap_(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // Only a left release inside the row counts, so a press dragged off the row before letting
        // go does nothing. The position is relative to the row, as rect() is. An empty action is
        // ignored.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

QToolButton* iconButton(const char* name, LineIcon icon, const QColor& colour, const QString& tooltip,
                        const std::function<void()>& action) {
    auto* b = new QToolButton;
    b->setObjectName(name);
    b->setIcon(lineIcon(icon, 24, colour));
    b->setIconSize(QSize(24, 24));
    b->setFixedSize(44, 44);
    b->setToolTip(tooltip);
    b->setAutoRaise(true);
    b->setCursor(Qt::PointingHandCursor);
    setLook(b, "orderIconButton");
    // The action is copied into the handler, so the button does not depend on the caller's
    // reference staying alive. An unset action leaves a button that can be pressed without effect.
    QObject::connect(b, &QToolButton::clicked, b, [action] {
        if (action) action();
    });
    return b;
}

// The button's action is in hand: a small ring in place of its icon, and no second press.
void showWorking(QToolButton* b, const char* ringName) {
    // Nothing here enables the button again or brings its icon back: the normal look returns with
    // a card built while the working flag is off.
    b->setEnabled(false);
    b->setIcon(QIcon());
    auto* spin = new viewkit::CircularProgressIndicator(b);
    spin->setFixedSize(22, 22);
    spin->setObjectName(ringName);
    // Centres the ring by hand, as no layout places it: (44 - 22) / 2 = 11. A change to the
    // button's size in iconButton or to the ring's size needs a new offset here.
    spin->move(11, 11);
}

QLabel* iconLabel(LineIcon icon, int size, const QColor& colour) {
    auto* l = new QLabel;
    l->setPixmap(linePixmap(icon, size, colour));
    l->setFixedSize(size, size);
    return l;
}

QFrame* rule() {
    auto* f = new QFrame;
    f->setFrameShape(QFrame::HLine);
    setLook(f, "orderRule");
    f->setFixedHeight(1);
    return f;
}

}  // namespace

OrderCard::OrderCard(OrderCardModel model, OrderCardActions actions, QWidget* parent)
    : QFrame(parent), model_(std::move(model)), actions_(std::move(actions)) {
    // Refers to the stored model; the constructor's own parameter has been moved from by now and
    // must not be read.
    const SaleOrder& o = model_.order;
    setObjectName(q("orderCard_" + o.id));
    setProperty("orderId", q(o.id));
    setProperty("orderCard", true);
    setProperty("takeaway", o.isTakeaway);
    // As tall as its contents at the width it is given: a card capped at its preferred height (computed for a
    // wider card) would squeeze its own lines in a narrow column. The column's trailing stretch takes the rest.
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(14, 10, 14, 12);
    col->setSpacing(6);
    col->addWidget(buildHeader());

    // The client id decides whether the line shows, while its text is the model's clientName. The
    // footer tests the id the same way, so a completed card has either this line or the button
    // that assigns a client.
    if (o.clientId && !o.clientId->empty()) {
        auto* client = new ElidedLabel(q("Cliente: " + model_.clientName));
        client->setObjectName("orderClient");
        col->addWidget(client);
    }
    auto* source = new ElidedLabel(q("Source: " + o.source));
    source->setObjectName("orderSource");
    col->addWidget(source);

    // Trimmed for the test as well as for the text, so a name made only of blanks adds no empty
    // line. The kitchen notes below follow the same rule.
    if (o.tableOrCustomerName && !trimmed(*o.tableOrCustomerName).empty()) {
        auto* box = new QLabel(q("Mesa / Cliente: " + trimmed(*o.tableOrCustomerName)));
        box->setObjectName("orderTable");
        box->setWordWrap(true);
        col->addWidget(box);
    }
    if (o.notes && !trimmed(*o.notes).empty()) {
        auto* notes = new QLabel(q("Notas de cocina: " + trimmed(*o.notes)));
        notes->setObjectName("orderNotes");
        notes->setWordWrap(true);
        col->addWidget(notes);
    }

    col->addWidget(rule());
    // Completed orders get a row that can be tapped. The tap only calls the action and changes
    // nothing on this card: the arrow follows the model's expanded and the lines follow
    // linesShown, so the owner of the model has to keep the two in step.
    if (model_.isCompleted()) {
        auto* row = new TapRow(actions_.toggleExpanded);
        row->setObjectName("productsToggle");
        row->setMinimumHeight(36);
        auto* h = new QHBoxLayout(row);
        h->setContentsMargins(0, 0, 0, 0);
        // Counts the entries of the order, not the units: a single entry with quantity 3 adds one.
        auto* label = components::label(QStringLiteral("Productos (%1)").arg(o.products.size()), "orderProductsCount");
        label->setObjectName("productsCount");
        h->addWidget(label);
        h->addStretch();
        h->addWidget(iconLabel(model_.expanded ? LineIcon::ArrowUp : LineIcon::ArrowDown, 22, kMuted));
        col->addWidget(row);
    }
    if (model_.linesShown) col->addWidget(buildLines());

    col->addWidget(rule());
    col->addWidget(buildFooter());
}

// Sets headerLayout_, headerInfo_ and headerButtons_, which resizeEvent measures and rearranges.
// The info block is added before the buttons, so stacking the row puts the buttons underneath.
QWidget* OrderCard::buildHeader() {
    const SaleOrder& o = model_.order;
    auto* w = new QWidget;
    auto* row = new QBoxLayout(QBoxLayout::LeftToRight, w);
    headerLayout_ = row;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Number, service, status and time wrap onto a second line on a narrow card; the buttons stay right,
    // under them when even that leaves them no room (see resizeEvent).
    auto* info = new QWidget;
    headerInfo_ = info;
    auto* h = new FlowLayout(info, 8, 4);
    row->addWidget(info, 1, Qt::AlignVCenter);

    auto* number = components::label(q(ordersview::orderNumberText(o)), "orderNumber");
    number->setObjectName("orderNumber");
    h->addWidget(number);

    LineIcon serviceIcon = LineIcon::Restaurant;
    QString service = "En sitio";
    // Drive-through is tested first, so an order flagged both as drive-through and as takeaway
    // reads "Ventanilla".
    if (o.isDriveThru) {
        serviceIcon = LineIcon::Truck;
        service = "Ventanilla";
    } else if (o.isTakeaway) {
        serviceIcon = LineIcon::Bag;
        service = "Para llevar";
    }
    auto* serviceBox = new QWidget;
    serviceBox->setObjectName("orderService");
    serviceBox->setProperty("serviceText", service);
    auto* sh = new QHBoxLayout(serviceBox);
    sh->setContentsMargins(0, 0, 0, 0);
    sh->setSpacing(4);
    sh->addWidget(iconLabel(serviceIcon, 20, kMuted));
    // In the paid column the icon stands alone and its wording moves to the tooltip. The
    // serviceText property holds the wording in either case.
    if (model_.column == Column::paid) {
        serviceBox->setToolTip(service);
    } else {
        sh->addWidget(components::label(service, "orderMeta"));
    }
    h->addWidget(serviceBox);

    auto* status = new QLabel(q(o.status).toUpper());
    status->setObjectName("orderStatus");
    status->setProperty("inProgress", model_.column == Column::inProgress);
    status->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    h->addWidget(status);

    auto* timeBox = new QWidget;
    auto* th = new QHBoxLayout(timeBox);
    th->setContentsMargins(0, 0, 0, 0);
    th->setSpacing(4);
    th->addWidget(iconLabel(LineIcon::Clock, 16, kMuted));
    auto* time = components::label(o.timestamp.toQDateTime().toLocalTime().toString("HH:mm"), "orderMeta");
    time->setObjectName("orderTime");
    th->addWidget(time);
    h->addWidget(timeBox);
    auto* buttonBox = new QWidget;
    headerButtons_ = buttonBox;
    auto* buttons = new QHBoxLayout(buttonBox);
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(0);
    row->addWidget(buttonBox, 0, Qt::AlignRight);

    const double outstanding = o.outstandingBalance();
    // The column picks the buttons. A paid order gets none here, as its cancel button is in the
    // footer; the button box then stays empty but is still measured by resizeEvent.
    if (model_.column == Column::inProgress) {
        buttons->addWidget(iconButton("kitchenTicketButton", LineIcon::Kitchen, fp::kBrown700,
                                      "Imprimir ticket de cocina", actions_.printKitchen));
        buttons->addWidget(iconButton("cancelOrderButton", LineIcon::Close, kRed, "Cancelar orden", actions_.cancel));
        auto* finish =
            iconButton("finishOrderButton", LineIcon::CheckCircle, kGreen, "Finalizar orden", actions_.finish);
        // The ring goes on after the button is built, so it replaces the icon iconButton has just
        // set and blocks further clicks while the order is being finished. The pay button below is
        // treated alike.
        if (model_.finishing) showWorking(finish, "finishProgress");
        buttons->addWidget(finish);
    } else if (model_.column == Column::toPay) {
        buttons->addWidget(iconButton("cancelOrderButton", LineIcon::Close, kRed, "Cancelar orden", actions_.cancel));
        auto* pay = iconButton("payOrderButton", LineIcon::CreditCard, fp::kBlue800,
                               q("Pagar Orden: $" + corvane::money::twoDecimals(outstanding)), actions_.pay);
        if (model_.paying) showWorking(pay, "payProgress");
        buttons->addWidget(pay);
    }
    return w;
}

QWidget* OrderCard::buildLines() {
    auto* w = new QWidget;
    w->setObjectName("orderLines");
    auto* col = new QVBoxLayout(w);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(4);
    // Until the categories are loaded the lines cannot be shown under their headings, so a ring
    // takes their place and the groups are not read.
    if (!model_.categoriesLoaded) {
        auto* spin = new viewkit::CircularProgressIndicator;
        spin->setFixedSize(24, 24);
        spin->setObjectName("linesProgress");
        col->addWidget(spin, 0, Qt::AlignHCenter);
        return w;
    }
    // Counts on across the headings, so the shading alternates down the whole card instead of
    // starting over in each group. With groups of three and two lines, the second group starts at
    // index 3, which is shaded.
    int index = 0;
    for (const auto& [heading, lines] : model_.groups) {
        auto* head = components::label(q(heading), "orderCategoryHeading");
        head->setObjectName("categoryHeading");
        col->addWidget(head);
        for (const SaleProduct& line : lines) col->addWidget(buildLine(line, index++ % 2 == 1));
    }
    return w;
}

QWidget* OrderCard::buildLine(const SaleProduct& line, bool shaded) {
    auto* w = new QFrame;
    w->setObjectName("orderLine");
    w->setProperty("shaded", shaded);
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(8, 6, 8, 6);
    h->setSpacing(8);
    auto* qty = components::label(QStringLiteral("x%1").arg(line.quantity), "orderLineQuantity");
    qty->setObjectName("lineQuantity");
    h->addWidget(qty, 0, Qt::AlignTop);
    // The product of a line may be missing. The picture and the options are then left out, while
    // the quantity, name, unit price and total are still shown from the line itself.
    if (line.product && !line.product->imageUrl.empty()) {
        auto* fallback = new QLabel;
        fallback->setAlignment(Qt::AlignCenter);
        fallback->setPixmap(linePixmap(LineIcon::ImageMissing, 22, fp::kGrey500));
        setLook(fallback, "orderLineImageFallback");
        auto* img = new NetworkImage(q(line.product->imageUrl), QSize(45, 45), fallback, NetworkImage::Cover);
        img->setObjectName("lineImage");
        h->addWidget(img, 0, Qt::AlignTop);
    }
    auto* info = new QVBoxLayout;
    info->setSpacing(2);
    auto* nameRow = new QHBoxLayout;
    auto* name = new ElidedLabel(q(line.name));
    name->setObjectName("lineName");
    nameRow->addWidget(name, 1);
    nameRow->addWidget(components::label(q(corvane::money::formatPesos(ordersview::unitPrice(line))), "orderMeta"));
    info->addLayout(nameRow);
    if (line.product)
        for (const Product& option : line.product->toppings) {
            auto* row = new QHBoxLayout;
            auto* o = new ElidedLabel(q(ordersview::optionText(option)));
            o->setObjectName("lineOption");
            row->addWidget(o, 1);
            row->addWidget(
                components::label(q(corvane::money::formatPesos(ordersview::optionAmount(option))), "orderSmall"));
            info->addLayout(row);
        }
    auto* total =
        components::label(q("Total: " + corvane::money::formatPesos(ordersview::lineTotal(line))), "orderLineTotal");
    total->setObjectName("lineTotal");
    total->setAlignment(Qt::AlignRight);
    info->addWidget(total);
    h->addLayout(info, 1);
    return w;
}

// Sets footerLayout_ for resizeEvent, and footerButtons_ only for a completed order. The amounts
// go in first, so they stay above the buttons when the footer is stacked.
QWidget* OrderCard::buildFooter() {
    const SaleOrder& o = model_.order;
    auto* w = new QWidget;
    w->setObjectName("orderFooter");
    footerLayout_ = new QBoxLayout(QBoxLayout::LeftToRight, w);
    footerLayout_->setContentsMargins(0, 0, 0, 0);
    footerLayout_->setSpacing(6);

    auto* amounts = new QVBoxLayout;
    amounts->setSpacing(2);
    auto* total = components::label(q("Total: " + corvane::money::formatPesos(o.total)), "orderTotal");
    total->setObjectName("orderTotal");
    amounts->addWidget(total);
    const double outstanding = o.outstandingBalance();
    // Decided by the balance alone, not by the column: a balance of zero or below reads "Pagada",
    // anything above it shows what is still owed, worded with the model's dollar price.
    if (outstanding > 0) {
        auto* pending = components::label(q(ordersview::pendingText(outstanding, model_.dollarPrice)), "orderPending");
        pending->setObjectName("orderPending");
        pending->setWordWrap(true);  // a narrow card wraps it rather than growing wider than its column
        amounts->addWidget(pending);
    } else {
        auto* paid = components::label("Pagada", "orderPaid");
        paid->setObjectName("orderPaid");
        amounts->addWidget(paid);
    }
    // Change still due to the customer is shown only while the order is in progress, whatever the
    // balance line above says.
    if (model_.column == Column::inProgress && o.changeRemaining > 0) {
        auto* change = components::label(q("Cambio: " + corvane::money::formatPesos(o.changeRemaining)), "orderChange");
        change->setObjectName("orderChange");
        amounts->addWidget(change);
    }
    footerLayout_->addLayout(amounts, 1);

    if (model_.isCompleted()) {
        footerButtons_ = new QWidget;
        footerButtons_->setObjectName("footerButtons");
        auto* h = new QHBoxLayout(footerButtons_);
        h->setContentsMargins(0, 0, 0, 0);
        h->setSpacing(2);
        h->addStretch();
        const bool hasClient = o.clientId && !o.clientId->empty();
        if (model_.column == Column::paid)
            h->addWidget(
                iconButton("cancelPaidOrderButton", LineIcon::Cancel, kRed, "Cancelar orden", actions_.cancel));
        if (!hasClient)
            h->addWidget(iconButton("assignClientButton", LineIcon::PersonAdd, fp::kBlueGrey700, "Asignar Cliente",
                                    actions_.assignClient));
        if (model_.column == Column::paid) {
            // The invoice id chooses between viewing the invoice and requesting one, so a paid
            // card shows exactly one of the two buttons.
            if (o.invoiceId)
                h->addWidget(iconButton("viewInvoiceButton", LineIcon::Receipt, fp::kPurple800, "Ver Factura",
                                        actions_.showInvoice));
            else
                h->addWidget(iconButton("invoiceButton", LineIcon::ReceiptOutline, fp::kPurple800, "Facturar",
                                        actions_.requestInvoice));
        }
        h->addWidget(
            iconButton("printOrderButton", LineIcon::Printer, fp::kBlueGrey800, "Imprimir", actions_.printReceipt));
        // This kitchen button runs printKitchenPlain, a separate action from the printKitchen that
        // the header offers for orders in progress.
        if (model_.column == Column::toPay)
            h->addWidget(
                iconButton("kitchenButton", LineIcon::Kitchen, fp::kBrown700, "Cocina", actions_.printKitchenPlain));
        footerLayout_->addWidget(footerButtons_, 0, Qt::AlignBottom);
    }
    return w;
}

void OrderCard::resizeEvent(QResizeEvent* e) {
    QFrame::resizeEvent(e);
    if (headerLayout_ && headerInfo_ && headerButtons_) {
        // The room the column gives the card (its scroll area's width less what stands left and right of
        // the card in its list): a card whose header is wider than that would push its own buttons out of
        // sight, or grow wider than the column.
        int room = width();
        // Walks up to the nearest scroll area. Without one the card's own width counts as the
        // room.
        for (QWidget* p = parentWidget(); p; p = p->parentWidget())
            if (auto* area = qobject_cast<QAbstractScrollArea*>(p)) {
                const int left = mapTo(area->viewport(), QPoint(0, 0)).x();
                // QRect's right() is the last column inside the card, hence the extra 1. In a 400
                // wide parent, a card at x 10 and 380 wide has right() 389, which leaves 10. A
                // card that overflows its parent gives a negative number, and the max() below
                // turns it into 0 so that the overflow is not counted as room.
                const int right = parentWidget()->width() - geometry().right() - 1;
                room = area->viewport()->width() - left - std::max(0, right);
                break;
            }
        const QMargins m = layout() ? layout()->contentsMargins() : QMargins();
        const int frame = width() - contentsRect().width();  // the card's border
        // The info block counts with its minimum width, since its items can wrap, and the buttons
        // with their full preferred width. Spacing and side margins add 4 + 14 + 14 = 32, and the
        // border comes on top.
        const int needed = headerInfo_->minimumSizeHint().width() + headerButtons_->sizeHint().width() +
                           headerLayout_->spacing() + m.left() + m.right() + frame;
        const auto wanted = room >= needed ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
        // The direction is set only when it differs, so a resize that does not cross the limit
        // leaves the layout alone.
        if (headerLayout_->direction() != wanted) headerLayout_->setDirection(wanted);
    }
    // Comes after the header's part because a card without footer buttons still needs its header
    // arranged.
    if (!footerLayout_ || !footerButtons_) return;
    // The buttons stand beside the amounts on a wide footer and under them on a narrow one.
    const int footerWidth = width() - 32;  // the card's side margins and border
    // A card 372 wide leaves 340 and keeps the buttons beside the amounts; at 371 they move
    // underneath.
    const auto wanted = footerWidth >= 340 ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (footerLayout_->direction() != wanted) footerLayout_->setDirection(wanted);
}
