#include "host/base_window.h"

#include "host/window_placement.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#ifdef _WIN32
#include "platform/win/desktop.h"
#endif

namespace host {

BaseWindow::BaseWindow() : QWidget(nullptr) {}

BaseWindow::~BaseWindow() {
    // The base's own (empty) OnWindowDestroyed runs here; subclasses clean up in their destructors.
    created_ = false;
}

bool BaseWindow::createNativeWindow(const QString& title, QPoint origin, QSize size) {
    destroyNativeWindow();
    setWindowTitle(title);
    // Logical pixels: Qt scales them to the monitor's DPI.
    setGeometry(QRect(origin, size));
    winId();  // the native window exists from here on, still hidden
    // A screen smaller than the window (a small counter screen): the window fits its free area instead of
    // running past the screen's edges.
    const QScreen* screen = QGuiApplication::screenAt(origin);
    if (!screen) screen = QGuiApplication::primaryScreen();
    const QRect placed = screen ? fitWindow(origin, size, screen->availableGeometry(),
                                            windowHandle() ? windowHandle()->frameMargins() : QMargins())
                                : QRect(origin, size);
    if (placed != geometry()) setGeometry(placed);
    origin = placed.topLeft();
    size = placed.size();
#ifdef _WIN32
    {
        // The frame at the origin and size times the DPI of the monitor nearest the origin, truncated,
        // and the title bar in the system's theme.
        void* hwnd = reinterpret_cast<void*>(winId());
        const unsigned dpi = corvane::win::monitorDpiNearest(origin.x(), origin.y());
        corvane::win::enableNonClientDpiScaling(hwnd);
        corvane::win::placeWindow(hwnd,
                                  corvane::win::scaleToDpi({origin.x(), origin.y(), size.width(), size.height()}, dpi));
        corvane::win::applySystemTheme(hwnd);
    }
#endif
    created_ = true;
    if (!onWindowCreated()) {
        destroyNativeWindow();
        return false;
    }
    return true;
}

void BaseWindow::destroyNativeWindow() {
    if (!created_) return;
    created_ = false;
    onWindowDestroyed();
    hide();
}

void BaseWindow::attachContent(QWidget* child) {
    child_ = child;
    child->setParent(this);
    child->setGeometry(clientArea());
    child->show();
    child->setFocus();
}

bool BaseWindow::showNormalWindow() {
    const bool wasVisible = isVisible();
    showNormal();
    return wasVisible;
}

void BaseWindow::closeEvent(QCloseEvent* e) {
    e->accept();
    // The window's content (and the engine behind it) goes first, outside whatever handler asked to close.
    QTimer::singleShot(0, this, [this] {
        destroyNativeWindow();
        if (quitWhenClosed_) QCoreApplication::quit();
    });
}

void BaseWindow::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    if (child_) child_->setGeometry(clientArea());
}

bool BaseWindow::nativeEvent(const QByteArray& eventType, void* message, qintptr* result) {
#ifdef _WIN32
    // The title bar follows the system's colours when they change (Qt 6.4 does not do it).
    if (eventType == "windows_generic_MSG") {
        if (corvane::win::handleThemeMessage(reinterpret_cast<void*>(winId()), message)) {
            *result = 0;
            return true;
        }
    }
#endif
    return QWidget::nativeEvent(eventType, message, result);
}

void BaseWindow::changeEvent(QEvent* e) {
    QWidget::changeEvent(e);
    // An activated window gives its content the keyboard, unless a control inside the content holds the
    // window's focus already: a tap that activates the window (the first one after a dialog closed, where
    // no window manager hands the focus back) has just put it on the field tapped, and the keys typed next
    // belong there.
    if (e->type() != QEvent::ActivationChange || !isActiveWindow() || !child_) return;
    QWidget* holder = focusWidget();
    if (holder && (holder == child_ || child_->isAncestorOf(holder))) return;
    child_->setFocus();
}

}  // namespace host
