#pragma once
// The host's top-level window: created hidden at a logical origin and size, shown when asked, with one
// child content widget filling its client area, which gets the keyboard when the window is activated
// (keeping the control inside it that has the focus). Subclasses hook creation and destruction.

#include <QPoint>
#include <QPointer>
#include <QRect>
#include <QSize>
#include <QString>
#include <QWidget>

namespace host {

class BaseWindow : public QWidget {
public:
    BaseWindow();
    ~BaseWindow() override;

    // Destroys an earlier native window first. The window is not visible yet. False when it (or what
    // OnWindowCreated makes) cannot be made.
    bool createNativeWindow(const QString& title, QPoint origin, QSize size);
    void destroyNativeWindow();

    QRect clientArea() const { return rect(); }
    // Makes `child` the content: re-parented, filling the client area, focused.
    void attachContent(QWidget* child);
    QWidget* content() const { return child_; }
    void setQuitWhenClosed(bool quit) { quitWhenClosed_ = quit; }
    // Shows the window; true when it was visible before.
    bool showNormalWindow();

protected:
    virtual bool onWindowCreated() { return true; }
    virtual void onWindowDestroyed() {}

    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    bool nativeEvent(const QByteArray& eventType, void* message, qintptr* result) override;

private:
    bool created_ = false;
    bool quitWhenClosed_ = false;
    QPointer<QWidget> child_;
};

}  // namespace host
