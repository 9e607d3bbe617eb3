#pragma once
// Small line icons drawn with the painter, so that the forms need no icon font.

#include <QColor>
#include <QWidget>

enum class IconKind {
    Briefcase,
    Business,
    Person,
    ArrowForward,
    LockOpen,
    Logout,
    Login,
    Tag,
    Heart,
    // The terminal's icons (painted_icon_terminal.cpp).
    Home,
    Store,
    PointOfSale,
    Kiosk,
    Settings,
    Menu,
    Info,
    Rocket,
    List,
    Clock,
    Discount,
    Bell,
    FastFood,
    Refresh,
    Car,
    Lock,
    Dinner,
    Money,
    Delivery,
    PersonAdd,
    Trash,
    Close,
    Add,
    Remove,
    Phone,
    Mail,
    Verified,
    Search,
    People,
    Backspace,
    Return,
    ErrorMark,
    Back
};

class PaintedIcon : public QWidget {
public:
    PaintedIcon(IconKind kind, int size, QColor colour, QWidget* parent = nullptr);
    IconKind kind() const { return kind_; }
    void setColour(QColor c) {
        colour_ = c;
        update();
    }
    // The icon as a pixmap (for buttons).
    static QPixmap pixmap(IconKind kind, int size, QColor colour);
    static void paint(QPainter& p, const QRectF& box, IconKind kind, QColor colour);

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    IconKind kind_;
    QColor colour_;
};
