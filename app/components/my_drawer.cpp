/*
 * Builds the side menu: a logo, the user's name, the branch's name and a column of tiles painted
 * by hand. The upper part follows the organization, auth and branch cubits, so it changes with
 * their states while the tiles stay fixed. A tile's click goes through run, which closes the menu
 * before the tile's own action opens a page or signs out. Those actions reach the navigator and
 * the scope through the navigation service and not through the drawer's parents.
 */
#include "components/my_drawer.h"

#include "common/app_scope.h"
#include "common/form_palette.h"
#include "components/label.h"
#include "components/network_image.h"
#include "features/auth/presentation/cubits/auth_cubit.h"
#include "features/organization/presentation/cubits/branch_cubit.h"
#include "features/organization/presentation/cubits/organization_cubit.h"
#include "features/pos/presentation/pages/pos_page.h"
#include "features/pos/presentation/pages/pos_sections.h"
#include "features/pos/services/sign_out.h"
#include "services/navigation_service.h"
#include "viewkit/bindings.h"
#include "viewkit/navigator.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace fp = formpalette;

MyDrawerTile::MyDrawerTile(const QString& title, IconKind icon, std::function<void()> onTap, QWidget* parent)
    : QAbstractButton(parent), icon_(icon), onTap_(std::move(onTap)) {
    setText(title);
    // The member is tested here and not the parameter, which has been moved from. A tile without
    // an action is disabled and so sends no clicks.
    setEnabled(static_cast<bool>(onTap_));
    setCursor(onTap_ ? Qt::PointingHandCursor : Qt::ForbiddenCursor);
    // A disabled widget shows no cursor of its own; the parent's tells the cashier it does nothing.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this] {
        if (onTap_) onTap_();
    });
}

void MyDrawerTile::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool enabled = hasAction();
    // WA_Hover, set in the constructor, has Qt repaint the tile when the pointer enters or leaves;
    // without it this highlight could lag behind.
    if (enabled && underMouse()) {
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(255, 255, 255, 18));
        p.drawRoundedRect(QRectF(rect()).adjusted(6, 2, -6, -2), 8, 8);
    }
    const QColor iconColour = enabled ? fp::kGold : QColor(255, 255, 255, 70);
    const QColor textColour = enabled ? Qt::white : QColor(255, 255, 255, 90);
    PaintedIcon::paint(p, QRectF(22, (height() - 24) / 2.0, 24, 24), icon_, iconColour);
    QFont f = font();
    // Bold is set before the measuring below, as it changes the text's width.
    f.setBold(enabled);
    // Long titles ("K I O S K O  ·  EN DESARROLLO") step down in size until they fit.
    const int room = width() - 70;
    // In the drawer's 290 pixels the room is 220: the text starts at 62, right of the icon, and 8
    // pixels stay free at the end. A title that fits at no size is drawn at 11.
    for (int px = 15; px >= 11; --px) {
        f.setPixelSize(px);
        if (QFontMetrics(f).horizontalAdvance(text()) <= room) break;
    }
    p.setFont(f);
    p.setPen(textColour);
    p.drawText(QRect(62, 0, width() - 70, height()), Qt::AlignVCenter | Qt::AlignLeft, text());
}

namespace {

QWidget* storeBox(QWidget* parent, int size) {
    auto* box = new QFrame(parent);
    box->setObjectName("DrawerStoreIcon");
    box->setFixedSize(size, size);
    // The icon takes six tenths of the box in whole pixels, so 72 gives 43. No layout is used; the
    // icon is centred by hand.
    auto* icon = new PaintedIcon(IconKind::Store, size * 6 / 10, fp::kGold, box);
    icon->move((size - icon->width()) / 2, (size - icon->height()) / 2);
    return box;
}

QLabel* centred(const QString& t, const QString& name) {
    // The label is made without a parent and gets one when it goes into a layout.
    QLabel* l = components::label(t, nullptr, nullptr, name);
    l->setAlignment(Qt::AlignCenter);
    return l;
}

QFrame* divider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setObjectName("DrawerDivider");
    return line;
}

}  // namespace

MyDrawer::MyDrawer(std::function<void()> closeMenu, QWidget* parent)
    : QWidget(parent), closeMenu_(std::move(closeMenu)) {
    setObjectName("MyDrawer");
    setFixedWidth(290);
    setAutoFillBackground(true);
    // The background is filled from the palette's Window colour, which works only together with
    // the auto-fill set above.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, fp::kSurface);
    setPalette(pal);

    AppScope& scope = AppScope::of(this);
    auto& auth = scope.get<AuthCubit>();
    auto& branches = scope.get<BranchCubit>();
    auto& organizations = scope.get<OrganizationCubit>();

    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(0, 24, 0, 16);
    col->setSpacing(6);

    // The fixed width set above already holds, so this is 290 * 0.7 = 203, and the logo's box
    // becomes 203 by 81.
    const int logoWidth = static_cast<int>(width() * 0.7);
    const QSize logoBox(logoWidth, static_cast<int>(logoWidth / 2.5));
    // The builder returns a fresh holder for the state it is given. A loaded organization gets its
    // logo from the network, with the store box handed over as the fallback; in other states a 72
    // pixel store box stands alone.
    col->addWidget(new viewkit::BlocBuilder<OrganizationState>(
        organizations, [logoBox](const OrganizationState& s, QWidget*) -> QWidget* {
            auto* holder = new QWidget;
            auto* l = new QVBoxLayout(holder);
            l->setContentsMargins(0, 0, 0, 8);
            if (const auto* loaded = std::get_if<OrganizationLoaded>(&s)) {
                auto* fallback = new QWidget;
                auto* centre = new QHBoxLayout(fallback);
                centre->setContentsMargins(0, 0, 0, 0);
                centre->addWidget(storeBox(fallback, logoBox.height()), 0, Qt::AlignCenter);
                auto* logo = new NetworkImage(QString::fromStdString(loaded->organization.logoUrl), logoBox, fallback,
                                              NetworkImage::Contain, holder);
                logo->setObjectName("DrawerLogo");
                l->addWidget(logo, 0, Qt::AlignHCenter);
            } else {
                l->addWidget(storeBox(holder, 72), 0, Qt::AlignHCenter);
            }
            return holder;
        }));

    auto* userName = centred("", "DrawerUserName");
    // Reads the current user from the cubit and not from the state passed to the listener, so the
    // first call and the later ones share one path. No user and an empty name both show the
    // default word. The lambda holds a reference to auth, so the cubit must outlive the listener.
    auto showUser = [userName, &auth] {
        const auto& user = auth.currentUser();
        userName->setText(user && !user->name.empty() ? QString::fromStdString(user->name) : QStringLiteral("Usuario"));
    };
    showUser();
    viewkit::listen(userName, auth, [showUser](const AuthState&) { showUser(); });
    col->addWidget(userName);

    col->addWidget(new viewkit::BlocBuilder<BranchState>(branches, [](const BranchState& s, QWidget*) -> QWidget* {
        const auto* loaded = std::get_if<BranchLoaded>(&s);
        // The first branch in the list gives the name. The emptiness test has to come before
        // front(), which is undefined on an empty vector.
        const QString name = loaded && !loaded->branches.empty() ? QString::fromStdString(loaded->branches.front().name)
                                                                 : QStringLiteral("Sin Sucursal");
        return centred(name, "DrawerBranchName");
    }));
    col->addSpacing(10);
    col->addWidget(divider(this));
    col->addSpacing(6);

    QPointer<MyDrawer> self(this);
    // Adds tiles in call order, so the calls below fix the order in the menu. The action is moved
    // into the tile, and the object name is set for lookups and style rules.
    auto tile = [this, col](const QString& title, IconKind icon, std::function<void()> action, const QString& name) {
        auto* t = new MyDrawerTile(title, icon, std::move(action), this);
        t->setObjectName(name);
        col->addWidget(t);
        return t;
    };
    // The null action still makes a working tile, because the lambda around it is not empty: a
    // click closes the menu and does no more.
    tile(
        "I N I C I O ", IconKind::Home, [this] { run(nullptr); }, "DrawerTileInicio");
    // Here the null goes to the tile itself, which makes it disabled and dimmed.
    tile("K I O S K O  ·  EN DESARROLLO", IconKind::Kiosk, nullptr, "DrawerTileKiosko");
    tile(
        "P O S", IconKind::PointOfSale, [this] { run([this] { openPos(); }); }, "DrawerTilePos");
    tile(
        "A J U S T E S", IconKind::Settings, [this] { run([this] { openSettings(); }); }, "DrawerTileAjustes");
    col->addSpacing(6);
    col->addWidget(divider(this));
    tile(
        "L O G O U T", IconKind::Logout, [this] { run([this] { logout(); }); }, "DrawerTileLogout");
    // Takes the free height at the bottom, so the tiles stay together below the header.
    col->addStretch(1);
}

// Both functions may be empty. The actions given by the tiles capture this and run after the menu
// has closed, so closeMenu must not delete the drawer on the spot.
void MyDrawer::run(const std::function<void()>& action) {
    // The menu over the page closes first (it is hidden now and deleted later, so this call may finish).
    auto close = closeMenu_;
    if (close) close();
    if (action) action();
}

void MyDrawer::openPos() {
    // Without a current navigator the tap does nothing.
    if (auto* nav = navigationService().navigatorKey.currentState()) nav->push(new PosPage);
}

void MyDrawer::openSettings() {
    viewkit::Navigator* nav = navigationService().navigatorKey.currentState();
    if (!nav) return;
    // The callback below is handed to the settings page and may run much later, so it holds a
    // guarded pointer that turns null if the navigator is destroyed.
    QPointer<viewkit::Navigator> root(nav);
    // The callback pops before it pushes: with home and settings on the stack, the result is home
    // and the POS page, and going back from there does not lead to settings.
    nav->push(makeSettingsPos([root] {
        if (!root) return;
        root->pop();
        root->push(new PosPage);
    }));
}

// The order matters: the carts are emptied first, then the pages above the first are popped, and
// the auth cubit's logout is called last. The scope is held in a local pointer, so no step here
// needs the drawer itself.
void MyDrawer::logout() {
    AppScope* scope = navigationService().providersKey.current();
    if (!scope) return;
    emptyCartsForSignOut(*scope);
    navigationService().popToFirst();
    (void)scope->get<AuthCubit>().logout();
}
