#pragma once
// The side menu of the dashboard: the organisation's logo, the user and the branch, then the entries
// "I N I C I O ", "K I O S K O  ·  EN DESARROLLO" (disabled), "P O S", "A J U S T E S" and "L O G O U T".
// Shown over the page from the title bar's menu button, and permanently at the left on wide windows.
//
//   auto* drawer = new MyDrawer([overlay] { overlay->close(); });   // over the page: entries close it first
//   auto* panel = new MyDrawer(nullptr);                            // part of the page: nothing to close

#include "components/painted_icon.h"

#include <QAbstractButton>
#include <QWidget>

#include <functional>

// One entry: an icon and a title; without an action it is disabled (dimmed, not-allowed cursor).
class MyDrawerTile : public QAbstractButton {
public:
    MyDrawerTile(const QString& title, IconKind icon, std::function<void()> onTap, QWidget* parent = nullptr);
    bool hasAction() const { return static_cast<bool>(onTap_); }
    QSize sizeHint() const override { return {260, 52}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override { update(); }
    void leaveEvent(QEvent*) override { update(); }

private:
    IconKind icon_;
    std::function<void()> onTap_;
};

class MyDrawer : public QWidget {
public:
    // closeMenu: closes the menu when it is shown over the page; null when it is part of the page.
    explicit MyDrawer(std::function<void()> closeMenu, QWidget* parent = nullptr);

private:
    void run(const std::function<void()>& action);
    void openPos();
    void openSettings();
    void logout();

    std::function<void()> closeMenu_;
};
