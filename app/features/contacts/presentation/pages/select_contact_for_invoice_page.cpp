/*
 * Lets the user pick a customer with fiscal data for an order, requests the invoice, prints its
 * ticket and closes the page. The contact state drives the display: each change rebuilds the body,
 * and typing filters the loaded contacts again. Choosing a customer opens the options dialog,
 * whose codes go to the cubit; the reply comes back through the state listener, which starts the
 * printing. One 800 ms animation, started with the page, feeds the poses of the sliding body and
 * of the fading panels and cards.
 */
#include "features/contacts/presentation/pages/select_contact_for_invoice_page.h"

#include "common/app_scope.h"
#include "common/form_palette.h"
#include "common/money.h"
#include "common/text.h"
#include "components/elided_label.h"
#include "components/line_icons.h"
#include "components/network_image.h"
#include "components/title_bar.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/contacts/presentation/cubits/contact_cubit.h"
#include "features/contacts/presentation/pages/invoice_options_dialog.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/services/ticket_printing.h"
#include "platform/log.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/completer.h"
#include "viewkit/dialog.h"
#include "viewkit/navigator.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QComboBox>
#include <QDialog>
#include <QEasingCurve>
#include <QGraphicsEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QStackedWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>

namespace {

// Longest wait for the ticket before the page closes. It is not constant because
// setTicketWaitForTests replaces it for the whole process.
std::chrono::milliseconds gTicketWait{5000};
constexpr int kEntranceMs = 800;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Draws its widget faded and lowered: the entrance of the panel, the count line, the empty notice and the
// cards (one effect each; effects do not nest).
class EntranceEffect : public QGraphicsEffect {
public:
    explicit EntranceEffect(QObject* parent) : QGraphicsEffect(parent) {}
    // Called for every effect on each animation step; an unchanged pose returns early and causes
    // no repaint.
    void set(invoiceentrance::Pose pose) {
        if (pose.opacity == pose_.opacity && pose.lowered == pose_.lowered) return;
        pose_ = pose;
        // The bounding rectangle depends on the pose, so Qt has to be told before the repaint or
        // it would go on using the old area.
        updateBoundingRect();
        update();
    }
    // Extends the area downwards by the shift; without it the lower edge of the moved picture
    // would be cut off.
    QRectF boundingRectFor(const QRectF& rect) const override { return rect.adjusted(0, 0, 0, pose_.lowered); }

protected:
    void draw(QPainter* painter) override {
        // At rest the widget is drawn directly, without the detour through a pixmap.
        if (pose_.opacity >= 1.0 && pose_.lowered <= 0.0) {
            drawSource(painter);
            return;
        }
        if (pose_.opacity <= 0.0) return;
        QPoint offset;
        // The widget is rendered to one picture first, so the opacity applies to it as a whole and
        // overlapping children do not show through each other.
        const QPixmap picture = sourcePixmap(Qt::LogicalCoordinates, &offset);
        painter->save();
        painter->setOpacity(pose_.opacity);
        painter->drawPixmap(QPointF(offset) + QPointF(0, pose_.lowered), picture);
        painter->restore();
    }

private:
    // Starts at rest, so an effect that has not been given a pose draws its widget normally.
    invoiceentrance::Pose pose_{1.0, 0.0};
};

// Holds the page's body and lowers it while the content slides in.
class SlideHolder : public QWidget {
public:
    // Takes the child into its own widget tree, which makes the holder its owner. There is no
    // layout, because a layout would undo the manual offset.
    explicit SlideHolder(QWidget* child) : child_(child) { child_->setParent(this); }
    void setLowered(int px) {
        if (px == lowered_) return;
        lowered_ = px;
        place();
    }

protected:
    void resizeEvent(QResizeEvent*) override { place(); }

private:
    // The child keeps the full height and is moved, not shrunk: lowered by 60 in a holder 600
    // high, its last 60 pixels lie outside and are clipped.
    void place() { child_->setGeometry(0, lowered_, width(), height()); }
    QWidget* child_;
    int lowered_ = 0;
};

// A frame that acts as one large button. The action runs on release of the left button inside the
// frame, so dragging off the card before letting go cancels it.
class TapCard : public QFrame {
public:
    explicit TapCard(std::function<void()> onTap) : onTap_(std::move(onTap)) { setCursor(Qt::PointingHandCursor); }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// One detail line of a card: a small icon and a text that takes the remaining width. The returned
// widget has no parent yet; the caller's layout adopts it.
QWidget* iconRow(LineIcon icon, const QString& text, const QColor& colour, const char* objectName) {
    auto* w = new QWidget;
    auto* h = new QHBoxLayout(w);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(6);
    auto* i = new QLabel;
    i->setPixmap(linePixmap(icon, 16, colour));
    h->addWidget(i);
    // Long legal names and e-mails end with "…"; the whole text is in the tooltip.
    auto* t = new ElidedLabel(text);
    t->setObjectName(objectName);
    setLook(t, "invoiceDetail");
    // With the Ignored policy the text's own width has no say in the layout, so a long name is
    // shortened instead of widening the card.
    t->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    h->addWidget(t, 1);
    return w;
}

}  // namespace

namespace invoiceentrance {

namespace {
// The usual cubic easing curves: ease-in-out (0.42, 0, 0.58, 1) and ease-out (0, 0, 0.58, 1).
const QEasingCurve& curve(bool inOut) {
    // Built once, on first use. Entry 0 is ease-out and entry 1 ease-in-out, matching the index
    // chosen from `inOut` below; each segment names two control points and the end point, the
    // start being (0, 0).
    static const QEasingCurve curves[2] = {[] {
                                               QEasingCurve c(QEasingCurve::BezierSpline);
                                               c.addCubicBezierSegment(QPointF(0, 0), QPointF(0.58, 1), QPointF(1, 1));
                                               return c;
                                           }(),
                                           [] {
                                               QEasingCurve c(QEasingCurve::BezierSpline);
                                               c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1),
                                                                       QPointF(1, 1));
                                               return c;
                                           }()};
    return curves[inOut ? 1 : 0];
}
}  // namespace

// Pose of the whole content at progress t. The slide starts at 0.3 of the height: a holder 600
// high begins 180 pixels low and ends at 0, while the opacity rises from 0 to 1 on its own curve.
Pose content(double t, double height) {
    t = std::clamp(t, 0.0, 1.0);
    const double fade = curve(true).valueForProgress(t);
    const double slide = curve(false).valueForProgress(t);
    return {fade, (1.0 - slide) * 0.3 * height};
}

// Pose of one card at progress t, so that the cards arrive one after another.
Pose card(double t, int index) {
    // Card i moves over 0.1·i to 0.1·i + 0.3 of the entrance, the part past its end cut off.
    const double begin = 0.1 * index;
    // Card 2 runs from 0.2 to 0.5, so at t = 0.35 it is at (0.35 - 0.2) / 0.3 = 0.5 of its own
    // movement.
    const double end = begin + 0.3;
    // The default means finished. It also covers t = 1 for late cards: card 8 would end at 1.1, is
    // halfway at t = 0.95 and is put in place at 1. Cards from 10 on stay hidden until then.
    double x = 1.0;
    if (t < 1.0 && t < end) x = t <= begin ? 0.0 : (t - begin) / (end - begin);
    const double eased = curve(false).valueForProgress(x);
    // A card starts 20 pixels low and rises as it becomes opaque; both follow the same eased
    // value.
    return {eased, (1.0 - eased) * 20.0};
}

}  // namespace invoiceentrance

// The list order is the order in the dialog's combo box. The code is what the invoice request
// receives, and "01" is the dialog's default.
const std::vector<CfdiOption>& invoicePaymentForms() {
    static const std::vector<CfdiOption> rows{{"01", "Efectivo"},
                                              {"02", "Cheque nominativo"},
                                              {"03", "Transferencia electrónica"},
                                              {"04", "Tarjeta de crédito"},
                                              {"28", "Tarjeta de débito"}};
    return rows;
}

// Codes and labels for the CFDI use, again in display order; the dialog preselects "G03", so that
// row must remain.
const std::vector<CfdiOption>& invoiceUses() {
    static const std::vector<CfdiOption> rows{
        {"G01", "Adquisición de mercancías"},
        {"G02", "Devoluciones, descuentos o bonificaciones"},
        {"G03", "Gastos en general"},
        {"D01", "Honorarios médicos, dentales y gastos hospitalarios"},
        {"D02", "Gastos médicos por incapacidad o discapacidad"},
        {"D03", "Gastos funerales"},
        {"D04", "Donativos"},
        {"D05", "Intereses reales efectivamente pagados por créditos hipotecarios"},
        {"D06", "Aportaciones voluntarias al SAR"},
        {"D07", "Primas por seguros de gastos médicos"},
        {"D08", "Gastos de transportación escolar obligatoria"},
        {"D09", "Depósitos en cuentas para el ahorro"},
        {"D10", "Pagos por servicios educativos"}};
    return rows;
}

// Keeps the contacts that have fiscal data and match the search in name, legal name or tax id. The
// incoming order is preserved, and the results are copies.
std::vector<Contact> filterInvoiceContacts(const std::vector<Contact>& contacts, const std::string& search) {
    std::vector<Contact> out;
    using corvane::text::containsIgnoringCase;
    for (const Contact& c : contacts) {
        // Tested before the search, so a contact without fiscal data stays out even when its name
        // matches.
        if (!c.hasFiscalData) continue;
        if (containsIgnoringCase(c.name, search) || (c.legalName && containsIgnoringCase(*c.legalName, search)) ||
            (c.taxId && containsIgnoringCase(*c.taxId, search)))
            out.push_back(c);
    }
    return out;
}

// Affects pages that already exist as well, because the value is read when the ticket wait begins.
void SelectContactForInvoicePage::setTicketWaitForTests(std::chrono::milliseconds wait) { gTicketWait = wait; }

// Builds the fixed frame (search field, title bar, body holder), then the animation, and connects
// to the contact state last. That order matters: rebuilding the body reads the animation, the
// holder and the cubit, so they must exist before the first rebuild.
SelectContactForInvoicePage::SelectContactForInvoicePage(SaleOrder order, QWidget* parent)
    : QWidget(parent), order_(std::move(order)) {
    setObjectName("SelectContactForInvoicePage");
    setAutoFillBackground(true);
    // Owned by the page through a plain pointer and deleted in the destructor.
    filtered_ = new std::vector<Contact>;

    auto* root = new QVBoxLayout(this);
    root->setContentsMargins(0, 0, 0, 0);
    root->setSpacing(0);

    // Created before the title bar, which takes it as the widget placed below its row.
    searchField_ = new QLineEdit;
    searchField_->setObjectName("invoiceSearchField");
    searchField_->setPlaceholderText("🔍 Buscar por nombre, razón social o RFC...");
    searchField_->setMinimumHeight(44);
    auto* bar = new components::TitleBar("Seleccionar Cliente",
                                         [this] {
                                             if (auto* nav = viewkit::Navigator::of(this)) nav->pop();
                                         },
                                         {.bar = "invoiceTitleBar",
                                          .back = "invoiceBackButton",
                                          .titleLook = "invoiceTitle",
                                          .height = 0,
                                          .margins = {12, 8, 16, 12},
                                          .spacing = 8,
                                          .below = searchField_});
    root->addWidget(bar);

    body_ = new QStackedWidget;
    // The stack sits in the holder instead of directly in the layout, so that it can be shifted
    // while the page layout stays put.
    holder_ = new SlideHolder(body_);
    root->addWidget(holder_, 1);

    animation_ = new QVariantAnimation(this);
    animation_->setStartValue(0.0);
    animation_->setEndValue(1.0);
    animation_->setDuration(kEntranceMs);
    connect(animation_, &QVariantAnimation::valueChanged, this, [this] { showEntrance(); });
    // While the last value is being reported the animation still counts as running; this extra
    // call applies the final pose once it has stopped.
    connect(animation_, &QVariantAnimation::finished, this, [this] { showEntrance(); });

    contacts_ = &AppScope::of(this).get<ContactCubit>();
    connect(searchField_, &QLineEdit::textChanged, this, [this](const QString& text) {
        search_ = text.toStdString();
        // In other states the text is just remembered, and it is applied when contacts are loaded
        // next.
        if (auto* loaded = contacts_->as<ContactsLoaded>()) _filterContacts(loaded->contacts);
    });
    // Reacts to every contact state, including those caused by this page's own requests.
    viewkit::listen(this, *contacts_, [this](const ContactState& s) {
        if (auto* loaded = std::get_if<ContactsLoaded>(&s)) {
            _filterContacts(loaded->contacts);
            // Filtering has already rebuilt the body; falling through would build it a second
            // time.
            return;
        }
        // An error appears twice on purpose of the layout below: as a passing notice here and as a
        // body with a retry button from the rebuild.
        if (auto* error = std::get_if<ContactsError>(&s))
            viewkit::showSnackBar(this, {.message = "⚠ " + q(error->message), .kind = viewkit::Notice::Error});
        if (auto* success = std::get_if<ContactInvoiceSuccess>(&s)) (void)onInvoiceCreated(success->data);
        rebuild();
    });

    // The entrance runs from the opening of the page, not from the arrival of the data. Contacts
    // that arrive after 300 ms join at 300 / 800 = 0.375 of it, and those arriving after 800 ms
    // appear in place at once.
    animation_->start();
    (void)contacts_->fetchContactsByOrgId(order_.orgId);
    // Gives the page a first body for whatever state the cubit is in now.
    rebuild();
}

SelectContactForInvoicePage::~SelectContactForInvoicePage() { delete filtered_; }

const std::vector<Contact>& SelectContactForInvoicePage::filtered() const { return *filtered_; }

// Progress of the entrance from 0 to 1; a stopped animation counts as complete, so bodies built
// later are shown at rest.
double SelectContactForInvoicePage::entrance() const {
    return animation_->state() == QAbstractAnimation::Running ? animation_->currentValue().toDouble() : 1.0;
}

// Passes the current progress to the holder, to the fading parts and to the cards. It runs on each
// animation step and after each rebuild.
void SelectContactForInvoicePage::showEntrance() {
    // Only the loaded content (the list, or the notice that none is listed) enters; waiting and error
    // bodies stand still.
    const bool enters = current_ && current_->property("enters").toBool();
    const auto page = invoiceentrance::content(enters ? entrance() : 1.0, holder_->height());
    static_cast<SlideHolder*>(holder_)->setLowered(static_cast<int>(page.lowered));
    // These parts fade without a shift, because the holder already moves them. EntranceEffect has
    // no Q_OBJECT, so the lookup matches graphics effects by this name; keep the name for
    // EntranceEffect objects.
    for (auto* effect : findChildren<EntranceEffect*>("pageFade")) effect->set({page.opacity, 0.0});
    // Each card's pose is computed from the index stored on it when it was built.
    for (auto* card : findChildren<QWidget*>("invoiceContactCard"))
        if (auto* effect = dynamic_cast<EntranceEffect*>(card->graphicsEffect()))
            effect->set(invoiceentrance::card(entrance(), card->property("cardIndex").toInt()));
}

void SelectContactForInvoicePage::_filterContacts(const std::vector<Contact>& contacts) {
    *filtered_ = filterInvoiceContacts(contacts, search_);
    // Runs even if the filter result is the same, so each keystroke with loaded contacts makes a
    // new body.
    rebuild();
}

// Builds a new body for the current state and replaces the old one. Widgets in the body do not
// survive a state change, so anything that must last, such as the search text, is kept in the
// page.
void SelectContactForInvoicePage::rebuild() {
    QWidget* next = nullptr;
    const ContactState& s = contacts_->state();
    // Builds a waiting body and returns its spinner too, so that the invoice case can recolour it.
    auto message = [](const QString& text, const QString& sub = {}) {
        auto* w = new QWidget;
        auto* col = new QVBoxLayout(w);
        col->addStretch();
        auto* spin = new viewkit::CircularProgressIndicator;
        spin->setFixedSize(48, 48);
        col->addWidget(spin, 0, Qt::AlignHCenter);
        auto* l = new QLabel(text);
        l->setObjectName("invoiceBodyMessage");
        l->setAlignment(Qt::AlignCenter);
        col->addWidget(l);
        if (!sub.isEmpty()) {
            auto* s2 = new QLabel(sub);
            s2->setAlignment(Qt::AlignCenter);
            setLook(s2, "invoiceHint");
            col->addWidget(s2);
        }
        col->addStretch();
        return std::make_pair(w, spin);
    };
    if (std::holds_alternative<ContactsLoading>(s)) {
        next = message("Cargando contactos...").first;
    } else if (std::holds_alternative<ContactsLoaded>(s)) {
        // The filtered list decides, not the loaded one: contacts that are all without fiscal
        // data, or all filtered out, give the empty notice.
        next = filtered_->empty() ? buildEmpty() : buildList();
    } else if (std::holds_alternative<ContactUploading>(s)) {
        auto [w, spin] = message("Generando factura...", "Por favor espera un momento");
        QPalette green = spin->palette();
        green.setColor(QPalette::Highlight, formpalette::kGreen700);
        spin->setPalette(green);
        next = w;
    } else if (auto* error = std::get_if<ContactsError>(&s)) {
        auto* w = new QWidget;
        auto* col = new QVBoxLayout(w);
        col->addStretch();
        auto* icon = new QLabel;
        icon->setPixmap(linePixmap(LineIcon::Error, 56, formpalette::kRed700));
        col->addWidget(icon, 0, Qt::AlignHCenter);
        auto* text = new QLabel(q(error->message));
        text->setObjectName("invoiceErrorMessage");
        text->setWordWrap(true);
        text->setAlignment(Qt::AlignCenter);
        col->addWidget(text);
        auto* retry = new QPushButton("Reintentar");
        retry->setObjectName("invoiceRetryButton");
        retry->setMinimumSize(160, 44);
        // Reloads the contacts whichever operation failed. After a failed invoice the user returns
        // to the list and chooses the customer again.
        connect(retry, &QPushButton::clicked, this, [this] { (void)contacts_->fetchContactsByOrgId(order_.orgId); });
        col->addWidget(retry, 0, Qt::AlignHCenter);
        col->addStretch();
        next = w;
    } else {
        // Covers the initial state and a successful invoice; after a success this body stays up
        // while the ticket prints.
        next = message("Cargando contactos...").first;
    }
    if (current_) viewkit::discardWidget(current_);
    // Set before showEntrance, which reads the "enters" property of the current body.
    current_ = next;
    body_->addWidget(next);
    body_->setCurrentWidget(next);
    // New effects start at rest, so without this call a body built during the entrance would be
    // fully visible until the next animation step.
    showEntrance();
}

// Builds the scrolling body: the order panel, the number of listed customers and one card per
// filtered contact. It returns an unparented widget that the stack adopts.
QWidget* SelectContactForInvoicePage::buildList() {
    auto* scroll = new QScrollArea;
    scroll->setObjectName("invoiceContactList");
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget;
    auto* col = new QVBoxLayout(inner);
    col->setContentsMargins(24, 16, 24, 24);
    col->setSpacing(12);

    auto* panel = new QFrame;
    panel->setObjectName("invoiceOrderPanel");
    auto* ph = new QHBoxLayout(panel);
    ph->setContentsMargins(16, 12, 16, 12);
    ph->setSpacing(14);
    auto* receipt = new QLabel;
    receipt->setPixmap(linePixmap(LineIcon::Receipt, 36, formpalette::kGreen800));
    ph->addWidget(receipt);
    auto* info = new QVBoxLayout;
    // Without an order number the last four characters of the id stand in: "a1b2c3d4" gives
    // "c3d4", and an id of four characters or fewer is shown whole.
    const std::string number = order_.orderNumber
                                   ? std::to_string(*order_.orderNumber)
                                   : (order_.id.size() > 4 ? order_.id.substr(order_.id.size() - 4) : order_.id);
    auto* orderLabel = new QLabel(q("Orden #" + number));
    orderLabel->setObjectName("invoiceOrderNumber");
    info->addWidget(orderLabel);
    auto* totals = new QLabel(q("Total: " + corvane::money::formatPesos(order_.total)) +
                              QStringLiteral("    Productos: %1").arg(order_.products.size()));
    totals->setObjectName("invoiceOrderTotals");
    info->addWidget(totals);
    ph->addLayout(info, 1);
    col->addWidget(panel);

    auto* countLine = new QWidget;
    auto* countRow = new QHBoxLayout(countLine);
    countRow->setContentsMargins(0, 0, 0, 0);
    auto* verified = new QLabel;
    verified->setPixmap(linePixmap(LineIcon::Verified, 20, formpalette::kGreen700));
    countRow->addWidget(verified);
    auto* count = new QLabel(QStringLiteral("%1 clientes fiscales").arg(filtered_->size()));
    count->setObjectName("invoiceContactCount");
    countRow->addWidget(count, 1);
    col->addWidget(countLine);

    // The position in the filtered list becomes the card's turn in the entrance.
    for (int i = 0; i < static_cast<int>(filtered_->size()); ++i) col->addWidget(_buildContactCard((*filtered_)[i], i));
    col->addStretch();
    scroll->setWidget(inner);
    setLook(scroll, "clear");
    // The panel and the count fade in with the page; each card on its own share of the entrance.
    for (QWidget* w : {static_cast<QWidget*>(panel), countLine}) {
        // The effect is set on these two widgets and not on their common parent, because the cards
        // below carry effects of their own.
        auto* effect = new EntranceEffect(w);
        effect->setObjectName("pageFade");
        w->setGraphicsEffect(effect);
    }
    // Marks this body as one that slides and fades in; showEntrance leaves bodies without the
    // property still.
    scroll->setProperty("enters", true);
    return scroll;
}

// Body for an empty filtered list. The button just shows a notice and creates nothing.
QWidget* SelectContactForInvoicePage::buildEmpty() {
    auto* w = new QWidget;
    auto* col = new QVBoxLayout(w);
    col->addStretch();
    auto* icon = new QLabel;
    icon->setPixmap(linePixmap(LineIcon::ReceiptOutline, 64, formpalette::kBlueGrey300));
    col->addWidget(icon, 0, Qt::AlignHCenter);
    // The title depends on the search text: with none, no loaded contact has fiscal data;
    // otherwise the search may be what excluded them.
    auto* title = new QLabel(search_.empty() ? "No hay contactos con datos fiscales" : "No se encontraron contactos");
    title->setObjectName("invoiceEmptyTitle");
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* hint = new QLabel("Los contactos deben tener datos fiscales\npara poder generar facturas");
    hint->setAlignment(Qt::AlignCenter);
    setLook(hint, "invoiceEmptyHint");
    col->addWidget(hint);
    auto* create = new QPushButton("Crear Cliente Fiscal");
    create->setObjectName("createFiscalContactButton");
    create->setMinimumSize(200, 44);
    connect(create, &QPushButton::clicked, this, [this] {
        viewkit::showSnackBar(
            this, {.message = "ⓘ Función de crear contacto fiscal próximamente", .kind = viewkit::Notice::Warning});
    });
    col->addWidget(create, 0, Qt::AlignHCenter);
    col->addStretch();
    // One effect can cover the whole notice, since nothing inside it has its own.
    auto* effect = new EntranceEffect(w);
    effect->setObjectName("pageFade");
    w->setGraphicsEffect(effect);
    w->setProperty("enters", true);
    return w;
}

// Builds a card for one contact. The contact is copied into the handlers, because the filtered
// list it comes from is replaced on the next keystroke or load.
QWidget* SelectContactForInvoicePage::_buildContactCard(const Contact& contact, int index) {
    auto* card = new TapCard([this, contact] { _showInvoiceOptionsDialog(contact); });
    card->setObjectName("invoiceContactCard");
    card->setProperty("contactId", q(contact.id));
    card->setProperty("cardIndex", index);
    auto* h = new QHBoxLayout(card);
    h->setContentsMargins(14, 12, 14, 12);
    h->setSpacing(14);

    // The first character is taken after conversion to QString, so a name starting with "Á" keeps
    // that letter; cutting the first byte of the UTF-8 text would break it.
    auto* letter = new QLabel(contact.name.empty() ? QString("?") : q(contact.name).left(1).toUpper());
    letter->setAlignment(Qt::AlignCenter);
    letter->setObjectName("invoiceAvatarLetter");
    auto* avatar = new NetworkImage(q(contact.imageUrl), QSize(52, 52), letter, NetworkImage::Cover);
    avatar->setObjectName("invoiceContactAvatar");
    h->addWidget(avatar, 0, Qt::AlignTop);

    auto* info = new QVBoxLayout;
    info->setSpacing(3);
    auto* name = new QLabel(q(contact.name));
    name->setObjectName("invoiceContactName");
    info->addWidget(name);
    // Legal name, tax id and e-mail get a row only when they have text, so a card with gaps is
    // shorter instead of showing blank lines.
    if (contact.legalName && !contact.legalName->empty())
        info->addWidget(
            iconRow(LineIcon::Building, q(*contact.legalName), formpalette::kBlueGrey400, "invoiceContactLegalName"));
    if (contact.taxId && !contact.taxId->empty())
        info->addWidget(iconRow(LineIcon::ReceiptOutline, q("RFC: " + *contact.taxId), formpalette::kBlueGrey400,
                                "invoiceContactTaxId"));
    if (!contact.email.empty())
        info->addWidget(iconRow(LineIcon::Mail, q(contact.email), formpalette::kBlueGrey400, "invoiceContactEmail"));
    h->addLayout(info, 1);

    auto* right = new QVBoxLayout;
    auto* badge = new QLabel;
    badge->setPixmap(linePixmap(LineIcon::Verified, 22, formpalette::kGreen700));
    right->addWidget(badge, 0, Qt::AlignRight);
    auto* invoice = new QPushButton("Facturar");
    invoice->setObjectName("invoiceContactButton");
    invoice->setMinimumSize(110, 44);
    // The button leads to the same dialog as a tap on the rest of the card.
    connect(invoice, &QPushButton::clicked, this, [this, contact] { _showInvoiceOptionsDialog(contact); });
    right->addWidget(invoice);
    h->addLayout(right);

    // The effect finds its pose through the card's "cardIndex" and is owned by the card once set.
    card->setGraphicsEffect(new EntranceEffect(card));
    return card;
}

void SelectContactForInvoicePage::_showInvoiceOptionsDialog(const Contact& contact) {
    // The dialog's callback holds this guarded pointer, so a choice made after the page is
    // destroyed does nothing.
    QPointer<SelectContactForInvoicePage> self(this);
    auto generate = [self, contact](std::string paymentForm, std::string use) {
        if (self) (void)self->_createInvoice(contact, std::move(paymentForm), std::move(use));
    };
    (void)viewkit::showDialog(new InvoiceOptionsDialog(contact, this, std::move(generate)));
}

// Sends the invoice request for this page's order. The result is not read here: it reaches the
// page through the state listener, and no member is used after the wait, so the page may close in
// the meantime.
QCoro::Task<void> SelectContactForInvoicePage::_createInvoice(Contact contact, std::string paymentForm,
                                                              std::string use) {
    auto call = contacts_->createInvoice(contact.id, use, order_.id, paymentForm);
    co_await std::move(call);
}

// Prints the ticket for a created invoice and then leaves the page. What it needs from other
// cubits is copied before the first wait, while the page is known to exist.
QCoro::Task<void> SelectContactForInvoicePage::onInvoiceCreated(cloud::Map data) {
    if (printing_) co_return;
    // It is not set back in this function, so a second success on the same page prints no further
    // ticket.
    printing_ = true;
    QPointer<SelectContactForInvoicePage> self(this);
    auto& scope = AppScope::of(this);
    std::optional<std::string> location, branchName, logoUrl;
    // The first loaded branch supplies the ticket's location and name; with none loaded both stay
    // empty and printing goes ahead.
    if (auto* b = scope.get<BranchCubit>().as<BranchLoaded>(); b && !b->branches.empty()) {
        location = b->branches.front().location;
        branchName = b->branches.front().name;
    }
    if (auto* o = scope.get<OrganizationCubit>().as<OrganizationLoaded>()) logoUrl = o->organization.logoUrl;
    const auto& user = scope.get<AuthCubit>().currentUser();
    // Without a signed-in user, or with an empty user name, the ticket shows "Cajero".
    const std::string cashier = user && !user->name.empty() ? user->name : std::string("Cajero");

    // The ticket prints in its own task; the page waits for it a few seconds at most (the logo download
    // has no time-out of its own) and then closes, the ticket still printing behind it.
    auto done = std::make_shared<viewkit::Completer<bool>>();
    // The lambda captures nothing and takes its data as value parameters. Parameters live in the
    // coroutine's own frame, whereas captures would belong to the lambda object, which is gone
    // when this function ends while printing may still go on.
    auto print = [](SaleOrder order, cloud::Map data, std::optional<std::string> location,
                    std::optional<std::string> branchName, std::string cashier, std::optional<std::string> logoUrl,
                    std::shared_ptr<viewkit::Completer<bool>> done) -> QCoro::Task<void> {
        try {
            // Both flags are read before the order is moved away: the evaluation order of function
            // arguments is not fixed, so reading them inside the call could see a moved-from
            // order.
            const bool driveThru = order.isDriveThru;
            const bool takeaway = order.isTakeaway;
            std::optional<std::string> name = cashier;
            auto job = printInvoiceTicket(std::move(order), std::move(data), location, branchName, name, driveThru,
                                          takeaway, logoUrl);
            co_await std::move(job);
            corvane::log::console("✅ Ticket de factura impreso automáticamente");
        } catch (const std::exception& e) {
            // A printing failure is logged and goes no further; the invoice exists by now, so the
            // page still reports success.
            corvane::log::console(std::string("❌ Error al imprimir ticket de factura: ") + e.what());
        }
        // Means that printing has ended, well or badly. The waiting side does not look at the
        // value.
        done->complete(true);
    };
    (void)print(order_, std::move(data), location, branchName, cashier, logoUrl, done);
    // Tied to the application and not to the page, so the wait also ends if the page is closed
    // first. The shared pointer keeps the completer alive for whichever side finishes later.
    QTimer::singleShot(gTicketWait, qApp, [done] { done->complete(false); });
    co_await done->future();
    // The page may have been closed during the wait; members are not touched before this check.
    if (!self) co_return;
    // Looked up before the pop, since the page cannot be relied on afterwards. The notice is shown
    // in the surrounding window, which outlasts the page.
    QWidget* context = parentWidget() ? parentWidget()->window() : nullptr;
    if (auto* nav = viewkit::Navigator::of(this)) nav->pop();
    viewkit::showSnackBar(context ? context : nullptr,
                          {.message = "✔ Factura creada exitosamente", .kind = viewkit::Notice::Success});
}
