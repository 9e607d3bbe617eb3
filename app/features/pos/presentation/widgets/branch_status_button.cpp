/*
 * Turns a press into an asynchronous write of the branch's state and shows it in progress, through
 * a button that works both ways and a panel that only opens. Both hand the write to a callback
 * given at construction, refuse a second press through pending_, and share showWorking() for the
 * indicator. A finished write does not change the button's state by itself: that comes in through
 * setOpen(). Either widget can be destroyed while its coroutine is suspended, so each holds a
 * QPointer to itself and tests it before touching its members again.
 */
#include "features/pos/presentation/widgets/branch_status_button.h"

#include "common/form_palette.h"
#include "components/confirm_dialog.h"
#include "components/painted_icon.h"
#include "themes/app_style_sheet.h"
#include "viewkit/progress.h"
#include "viewkit/snack_bar.h"

#include <QLabel>
#include <QPixmap>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// While the branch's flag is being written, a turning indicator stands where the button's icon was (the
// label stays put) and the button takes no press.
void showWorking(QPushButton* button, const QIcon& icon, bool working) {
    auto* spinner =
        button->findChild<viewkit::CircularProgressIndicator*>("BranchWriteIndicator", Qt::FindDirectChildrenOnly);
    // Made at the first write and found again by object name afterwards, so later writes reuse one
    // indicator; a button that never worked has none.
    if (working && !spinner) {
        spinner = new viewkit::CircularProgressIndicator(button->iconSize().width(), Qt::white, button);
        spinner->setObjectName("BranchWriteIndicator");
    }
    button->setEnabled(!working);
    if (working) {
        QPixmap blank(button->iconSize());
        blank.fill(Qt::transparent);
        button->setIcon(QIcon(blank));
        // Where the button draws its icon: icon and label centred together, 4 apart.
        const int textWidth = button->fontMetrics().horizontalAdvance(button->text());
        // A button 200 wide with an 18 wide icon and a 100 wide label gives (200 - 18 - 4 - 100) /
        // 2 = 39; a label too wide for the button gives 0, not a negative position.
        const int x = std::max(0, (button->width() - button->iconSize().width() - 4 - textWidth) / 2);
        spinner->move(x, (button->height() - spinner->height()) / 2);
    } else {
        button->setIcon(icon);
    }
    if (spinner) spinner->setVisible(working);
}

}  // namespace

BranchStatusButton::BranchStatusButton(std::optional<bool> isOpen, Toggle toggle, QWidget* parent)
    : QPushButton(parent), toggle_(std::move(toggle)) {
    setObjectName("BranchStatusButton");
    setIconSize(QSize(18, 18));
    setMinimumHeight(44);
    setCursor(Qt::PointingHandCursor);
    setOpen(isOpen);
    connect(this, &QPushButton::clicked, this, [this] { (void)handleBranchStatusAction(); });
}

// An unknown state counts as closed. During a write the new icon waits in icon_: passing working_
// on keeps the indicator up until setWorking(false) puts that icon in place.
void BranchStatusButton::setOpen(std::optional<bool> isOpen) {
    open_ = isOpen.value_or(false);
    setText(open_ ? "Cerrar Sucursal" : "Abrir Sucursal");
    icon_ = QIcon(PaintedIcon::pixmap(open_ ? IconKind::Lock : IconKind::Store, 18, Qt::white));
    showWorking(this, icon_, working_);
    // Qt does not re-evaluate style sheet rules when a dynamic property changes, hence the restyle
    // after it.
    setProperty("open", open_);
    restyle(this);
}

void BranchStatusButton::setWorking(bool working) {
    working_ = working;
    showWorking(this, icon_, working);
}

QCoro::Task<void> BranchStatusButton::handleBranchStatusAction() {
    // pending_ covers the question as well as the write, while working_ covers the write alone, so
    // a click during the question starts no second run.
    if (pending_) co_return;
    QPointer<BranchStatusButton> self(this);
    pending_ = true;
    // Fixed before the first suspension: setOpen() can change open_ while the question is up, and
    // the callback must get the state the question was about.
    const bool wasOpen = open_;
    if (wasOpen) {
        // Arguments built first: GCC 12 mishandles temporaries made inside a co_await expression.
        const QString title = "Cerrar sucursal";
        const QString question = "¿Estás seguro de que deseas cerrar la sucursal? No se podrán registrar más ventas.";
        const QString cancel = "Cancelar", accept = "Cerrar Sucursal";
        const bool yes = co_await askConfirmation(this, title, question, cancel, accept, viewkit::kRed);
        if (!self) co_return;
        if (!yes) {
            pending_ = false;
            co_return;
        }
    }
    setWorking(true);
    bool failed = false;
    try {
        // The copy lives in the coroutine's frame, so the callback and its captures outlast the
        // button if it is destroyed during the wait.
        Toggle toggle = toggle_;
        co_await toggle(wasOpen);
    } catch (...) {
        failed = true;
    }
    if (!self) co_return;
    pending_ = false;
    setWorking(false);
    if (failed)
        viewkit::showSnackBar(this, {.message = "No se pudo actualizar el estado de la sucursal.",
                                     .kind = viewkit::Notice::Error,
                                     .objectName = "BranchStatusNotice"});
}

BranchClosedState::BranchClosedState(OpenAction open, QWidget* parent) : QWidget(parent), open_(std::move(open)) {
    setObjectName("BranchClosedState");
    auto* outer = new QVBoxLayout(this);
    outer->addStretch(1);
    auto* panel = new QWidget(this);
    panel->setMaximumWidth(520);
    auto* col = new QVBoxLayout(panel);
    col->setSpacing(14);
    col->addWidget(new PaintedIcon(IconKind::Store, 96, formpalette::kSlate500, panel), 0, Qt::AlignHCenter);
    auto* title = new QLabel("Sucursal Cerrada", panel);
    title->setObjectName("BranchClosedTitle");
    title->setAlignment(Qt::AlignCenter);
    col->addWidget(title);
    auto* text = new QLabel("Abre la sucursal para comenzar a recibir y crear órdenes.", panel);
    text->setAlignment(Qt::AlignCenter);
    text->setWordWrap(true);
    text->setObjectName("BranchClosedText");
    col->addWidget(text);
    col->addSpacing(8);
    auto* button = new QPushButton("Abrir Sucursal Ahora", panel);
    button_ = button;
    button->setObjectName("BranchOpenNowButton");
    button->setIcon(QIcon(PaintedIcon::pixmap(IconKind::Store, 20, Qt::white)));
    button->setIconSize(QSize(20, 20));
    button->setMinimumHeight(54);
    button->setCursor(Qt::PointingHandCursor);
    connect(button, &QPushButton::clicked, this, [this] { (void)openBranch(); });
    col->addWidget(button, 0, Qt::AlignHCenter);
    outer->addWidget(panel, 0, Qt::AlignHCenter);
    outer->addStretch(1);
}

QCoro::Task<void> BranchClosedState::openBranch() {
    if (pending_) co_return;
    QPointer<BranchClosedState> self(this);
    // The open branch replaces this panel once written; a failure keeps it. The notice goes to the slot the
    // panel stands in, which outlives the panel either way.
    QPointer<QWidget> slot(parentWidget());
    pending_ = true;
    // Taken before showWorking() blanks it, since this class keeps no other copy to restore.
    const QIcon icon = button_->icon();
    showWorking(button_, icon, true);
    bool failed = false;
    try {
        OpenAction open = open_;
        co_await open();
    } catch (...) {
        failed = true;
    }
    // The panel and its slot are tested apart: a panel already gone has nothing to restore, but a
    // failure is still told if the slot stands.
    if (self) {
        pending_ = false;
        showWorking(button_, icon, false);
    }
    if (failed && slot)
        viewkit::showSnackBar(slot, {.message = "No se pudo abrir la sucursal. Intenta nuevamente.",
                                     .kind = viewkit::Notice::Error,
                                     .objectName = "BranchOpenNotice"});
}
