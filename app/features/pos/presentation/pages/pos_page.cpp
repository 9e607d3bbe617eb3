/*
 * Builds the terminal's shell: a fixed side menu on the left and one page at a time on the right.
 * The constructor lays out both, then start() joins the shared cubits and selectEntry() puts up
 * the first page. selected_ holds the name of the entry on show; selectEntry() sets it, makes the
 * matching page and lets moveHighlight() mark the button whose text equals it. Order states go
 * from OrderCubit to the badge for every user, and on to the automatic printing only for a user
 * with a branch and a register.
 */
#include "features/pos/presentation/pages/pos_page.h"

#include "common/app_scope.h"
#include "common/form_palette.h"
#include "components/painted_icon.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/orders/presentation/cubits/order_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/pages/home_pos_page.h"
#include "features/pos/presentation/pages/pos_sections.h"
#include "features/pos/presentation/widgets/printer_notice.h"
#include "features/pos/services/auto_printing.h"
#include "themes/app_style_sheet.h"
#include "viewkit/bindings.h"
#include "viewkit/frame.h"
#include "viewkit/snack_bar.h"

#include <QAbstractButton>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>
#include <string_view>

namespace {

// The name is at once the button's label, the suffix of its object name and the key makePage()
// matches, so a name changed only here falls through to the home page.
struct Entry {
    const char* name;
    IconKind icon;
};
const Entry kEntries[] = {{"Inicio", IconKind::Rocket},
                          {"Menu", IconKind::List},
                          {"Ordenes", IconKind::Clock},
                          {"Promos", IconKind::Discount},
                          {"Ajustes", IconKind::Settings}};

// One side-menu entry: the icon above the name, on a transparent ground (the highlight moves behind it).
class MenuEntry : public QAbstractButton {
public:
    MenuEntry(const QString& name, IconKind icon, QWidget* parent) : QAbstractButton(parent), icon_(icon) {
        setText(name);
        setObjectName("PosMenuEntry_" + name);
        setCursor(Qt::PointingHandCursor);
        setFixedSize(76, 68);
    }
    // Kept apart from QAbstractButton's own checked state. A button does not clear its neighbours;
    // moveHighlight() sets the flag on each of them in one pass.
    void setSelected(bool on) {
        selected_ = on;
        update();
    }
    bool isSelected() const { return selected_; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        const QColor c = selected_ ? Qt::white : formpalette::kMuted;
        // At the fixed size of 76 by 68 the icon covers x 25 to 51 and y 9 to 35, which leaves the
        // band from y 40 to 60 for the name.
        PaintedIcon::paint(p, QRectF(width() / 2.0 - 13, 9, 26, 26), icon_, c);
        QFont f = font();
        f.setPixelSize(12);
        f.setBold(selected_);
        p.setFont(f);
        p.setPen(c);
        p.drawText(QRect(0, 40, width(), 20), Qt::AlignCenter, text());
    }

private:
    IconKind icon_;
    bool selected_ = false;
};

}  // namespace

const QStringList& PosPage::entryNames() {
    // Built on the first call and kept, so the returned reference stays valid for later callers.
    static const QStringList names = [] {
        QStringList n;
        for (const auto& e : kEntries) n << e.name;
        return n;
    }();
    return names;
}

// Any state other than OrdersLoaded counts as 0, so the badge drops to 0 while no list is loaded.
int PosPage::openOrderCount(const OrdersStates& state) {
    const auto* loaded = std::get_if<OrdersLoaded>(&state);
    if (!loaded) return 0;
    // Run at every snapshot over the whole day: plain text is compared without making a QString of it.
    auto closed = [](const std::string& status) {
        // A byte of 0x80 or above belongs to a multi-byte UTF-8 character, which the byte-wise
        // folding below cannot lower-case; such a status takes the slower way through QString.
        const bool ascii =
            std::all_of(status.begin(), status.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (!ascii) {
            const QString lower = QString::fromStdString(status).toLower();
            return lower == QLatin1String("completed") || lower == QLatin1String("finished");
        }
        // Only the status is folded, so word must be given in lower case. The sizes are compared
        // first, which keeps std::equal inside word. "Completed" matches; "cancelled" is also nine
        // letters long but differs at the second, so that order counts as open.
        auto is = [&status](std::string_view word) {
            return status.size() == word.size() &&
                   std::equal(status.begin(), status.end(), word.begin(),
                              [](char a, char b) { return (a >= 'A' && a <= 'Z' ? char(a - 'A' + 'a') : a) == b; });
        };
        return is("completed") || is("finished");
    };
    int n = 0;
    for (const auto& order : loaded->orders)
        if (!closed(order.status)) ++n;
    return n;
}

// A missing id is spelled out and a present one is shown as it is: with branch "b1" and no
// register the lines end in "b1" and "NO ASIGNADA".
QString PosPage::configurationNotice(const std::optional<std::string>& branchId,
                                     const std::optional<std::string>& cajaId) {
    auto shown = [](const std::optional<std::string>& id) {
        return id ? QString::fromStdString(*id) : QStringLiteral("NO ASIGNADA");
    };
    return QStringLiteral("❌ Error de Configuración\n\nNo tienes sucursal o caja asignada:\n• Sucursal (branchId): ") +
           shown(branchId) + QStringLiteral("\n• Caja (cajaId): ") + shown(cajaId) +
           QStringLiteral("\n\nContacta al administrador para completar tu configuración.");
}

// The order matters: buildSideMenu() makes the badge label, the highlight and the buttons, and
// pageArea_ must exist too, before start() writes the badge and selectEntry() adds a page and
// moves the highlight.
PosPage::PosPage(QWidget* parent) : QWidget(parent) {
    setObjectName("PosPage");
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, formpalette::kBackground);
    setPalette(pal);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(buildSideMenu());
    auto* area = new QWidget(this);
    area->setObjectName("PosPageArea");
    pageArea_ = new QVBoxLayout(area);
    pageArea_->setContentsMargins(0, 0, 0, 0);
    row->addWidget(area, 1);

    start();
    selectEntry(selected_);
}

PosPage::~PosPage() {
    // Only the shell's own listener ends here; the live order list belongs to its state holder.
    orderSubscription_.reset();
}

void PosPage::start() {
    AppScope& scope = AppScope::of(this);
    auto& auth = scope.get<AuthCubit>();
    orderCubit_ = &scope.get<OrderCubit>();
    organizationCubit_ = &scope.get<OrganizationCubit>();

    // The badge is wired before the branch and register are checked, so it follows the orders for
    // a user without them as well. The direct call shows the state the cubit already holds.
    badgeSubscription_ = orderCubit_->listen([this](const OrdersStates& s) { updateBadge(s); });
    updateBadge(orderCubit_->state());

    const auto& user = auth.currentUser();
    const std::optional<std::string> branchId = user ? user->branchId : std::nullopt;
    const std::optional<std::string> cajaId = user ? user->cajaId : std::nullopt;
    // An id that is present but empty counts as missing, and one missing id is enough to take the
    // notice's path.
    const bool ready = branchId && !branchId->empty() && cajaId && !cajaId->empty();
    if (ready) {
        orderCubit_->watchOrdersByBranchId(*branchId);
        PosAutoPrinting::Sources sources = PosAutoPrinting::fromScope(scope);
        // The callback is handed to the printing service, so it holds a QPointer: once the page is
        // gone the pointer is null and the call does nothing.
        QPointer<PosPage> self(this);
        sources.ticketNotPrinted = [self](const SaleOrder& order) {
            if (self) tellTicketNotPrinted(self, order.id, order.orderNumber);
        };
        autoPrinting_ = new PosAutoPrinting(std::move(sources), this);
        autoPrinting_->prepare(*branchId);
        // Added last, when autoPrinting_ exists and is prepared, because onOrderStateChanged()
        // drops a state while that pointer is null. Holding this subscription is also what
        // started() reports.
        orderSubscription_ = orderCubit_->listen([this](const OrdersStates& s) { onOrderStateChanged(s); });
        return;
    }
    const QString text = configurationNotice(branchId, cajaId);
    // start() runs inside the constructor, before the page can be on screen, so the notice waits
    // for a later frame.
    viewkit::addPostFrameCallback(this, [this, text] {
        viewkit::showSnackBar(this, {.message = text,
                                     .kind = viewkit::Notice::Error,
                                     .duration = std::chrono::seconds(8),
                                     .actionLabel = "Cerrar",
                                     .onAction = [] {},
                                     .objectName = "PosConfigurationNotice"});
    });
}

const std::set<std::string>& PosPage::handledOrderIds() const {
    return autoPrinting_ ? autoPrinting_->handledOrderIds() : handledOrderIds_;
}

void PosPage::onOrderStateChanged(const OrdersStates& state) {
    if (autoPrinting_) (void)autoPrinting_->onOrderStateChanged(state);
}

void PosPage::updateBadge(const OrdersStates& state) {
    if (badgeCount_) badgeCount_->setText(QString::number(openOrderCount(state)));
}

// The width of 92 less the side margins of 8 leaves 76, exactly a MenuEntry's width; change one
// and the other must follow.
QWidget* PosPage::buildSideMenu() {
    auto* menu = new QFrame(this);
    menu->setObjectName("PosSideMenu");
    menu->setFixedWidth(92);
    menu->setAutoFillBackground(true);
    QPalette pal = menu->palette();
    pal.setColor(QPalette::Window, formpalette::kMenuGround);
    menu->setPalette(pal);
    auto* col = new QVBoxLayout(menu);
    col->setContentsMargins(8, 14, 8, 10);
    col->setSpacing(10);

    auto* emblem = new QFrame(menu);
    emblem->setObjectName("PosEmblem");
    emblem->setFixedSize(44, 44);
    auto* emblemIcon = new PaintedIcon(IconKind::FastFood, 26, Qt::white, emblem);
    emblemIcon->move(9, 9);
    col->addWidget(emblem, 0, Qt::AlignHCenter);

    auto* badge = new QWidget(menu);
    badge->setObjectName("PosOrdersBadge");
    auto* badgeRow = new QHBoxLayout(badge);
    badgeRow->setContentsMargins(0, 0, 0, 0);
    badgeRow->setSpacing(2);
    badgeRow->addWidget(new PaintedIcon(IconKind::Bell, 20, formpalette::kGold, badge));
    auto* colon = new QLabel(": ", badge);
    colon->setObjectName("PosOrdersBadgeColon");
    badgeRow->addWidget(colon);
    badgeCount_ = new QLabel("0", badge);
    badgeCount_->setObjectName("PosOrdersBadgeCount");
    badgeCount_->setAlignment(Qt::AlignCenter);
    badgeCount_->setMinimumWidth(26);
    badgeRow->addWidget(badgeCount_);
    col->addWidget(badge, 0, Qt::AlignHCenter);

    auto* scroll = new QScrollArea(menu);
    scroll->setObjectName("PosMenuEntries");
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidgetResizable(true);
    setLook(scroll, "clear");
    entriesBox_ = new QWidget;
    auto* entries = new QVBoxLayout(entriesBox_);
    entries->setContentsMargins(0, 6, 0, 6);
    entries->setSpacing(8);
    // The highlight is a child of the box but not in its layout, so moveHighlight() is free to
    // place and animate it. It stays lowest in the stack so that the entries paint over it.
    highlight_ = new QFrame(entriesBox_);
    highlight_->setObjectName("PosMenuHighlight");
    highlight_->lower();
    for (const auto& e : kEntries) {
        auto* button = new MenuEntry(e.name, e.icon, entriesBox_);
        const QString name = e.name;
        // The shown entry tapped again keeps its page as it is (the sale being made, the chosen customer).
        connect(button, &QAbstractButton::clicked, this, [this, name] {
            if (name != selected_ || !page_) selectEntry(name);
        });
        entries->addWidget(button, 0, Qt::AlignHCenter);
        entries_.push_back(button);
    }
    entries->addStretch(1);
    entriesBox_->installEventFilter(this);
    // The box was made without a parent; the scroll area takes ownership of it here.
    scroll->setWidget(entriesBox_);
    col->addWidget(scroll, 1);
    return menu;
}

// The queued call runs when control is back in the event loop, after the event in hand is dealt
// with, and it reads the entries' geometry then. It jumps without animation, since the entries
// moved and not the selection. The event itself is passed on as usual.
bool PosPage::eventFilter(QObject* watched, QEvent* e) {
    // The entries get their places only once laid out: keep the highlight under the selected one.
    if (watched == entriesBox_ && (e->type() == QEvent::Resize || e->type() == QEvent::LayoutRequest))
        QMetaObject::invokeMethod(
            this, [this] { moveHighlight(false); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, e);
}

void PosPage::moveHighlight(bool animate) {
    QAbstractButton* target = nullptr;
    for (auto* b : entries_) {
        // The cast holds because buildSideMenu() puts nothing but MenuEntry objects into entries_.
        auto* entry = static_cast<MenuEntry*>(b);
        entry->setSelected(entry->text() == selected_);
        if (entry->text() == selected_) target = entry;
    }
    if (!target) {
        highlight_->hide();
        return;
    }
    highlight_->show();
    highlight_->lower();
    const QRect goal = target->geometry();
    // Even after show(), isVisible() is false while a parent is hidden, as during the
    // constructor's selectEntry(). Then, or with no earlier place to start from, the highlight
    // goes straight to its goal.
    if (!animate || !highlight_->isVisible() || highlight_->geometry().isEmpty()) {
        highlight_->setGeometry(goal);
        return;
    }
    // From "Inicio" to "Menu" the highlight slides down 76 pixels, an entry's 68 plus the spacing
    // of 8. The animation deletes itself when it stops and, as a child of the highlight, cannot
    // outlive it.
    auto* anim = new QPropertyAnimation(highlight_, "geometry", highlight_);
    anim->setDuration(300);
    anim->setEasingCurve(QEasingCurve::InOutCubic);
    anim->setStartValue(highlight_->geometry());
    anim->setEndValue(goal);
    anim->start(QAbstractAnimation::DeleteWhenStopped);
}

// "Inicio" has no branch of its own: it and any unknown name get the home page. The page has no
// parent until selectEntry() adds it to the layout.
QWidget* PosPage::makePage(const QString& name) {
    if (name == "Menu") return makePosMenuPage();
    if (name == "Ordenes") return makeOrdersPosPage();
    if (name == "Promos") return makePromosPage();
    if (name == "Ajustes") {
        QPointer<PosPage> self(this);
        return makeSettingsPos([self] {
            if (self) self->selectEntry("Inicio");
        });
    }
    return new HomePosPage;
}

// selected_ is set first because moveHighlight() reads it. A call with the current name still
// replaces the page; only the menu's click handler skips that.
void PosPage::selectEntry(const QString& name) {
    selected_ = name;
    // page_ is a QPointer, so a page already destroyed elsewhere reads as null and is not
    // discarded twice.
    if (page_) viewkit::discardWidget(page_);
    page_ = makePage(name);
    pageArea_->addWidget(page_);
    page_->show();
    moveHighlight(true);
}
