#pragma once
// Line icons drawn with the painter for the terminal's cards, buttons and dialogs (no icon font needed).
//
//   button->setIcon(lineIcon(LineIcon::Printer, 22, Qt::black));
//   label->setPixmap(linePixmap(LineIcon::Clock, 18, QColor("#1976D2")));
#include <QColor>
#include <QIcon>
#include <QPixmap>

enum class LineIcon {
    Clock,
    PointOfSale,
    Check,
    CheckCircle,
    Close,
    Cancel,
    Truck,
    Bag,
    Restaurant,
    Kitchen,
    CreditCard,
    PersonAdd,
    Receipt,
    ReceiptOutline,
    Printer,
    ArrowDown,
    ArrowUp,
    ImageMissing,
    Verified,
    Mail,
    Building,
    Search,
    Info,
    Error,
};

QPixmap linePixmap(LineIcon kind, int size, const QColor& colour);
QIcon lineIcon(LineIcon kind, int size, const QColor& colour);
