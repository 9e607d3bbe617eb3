/*
 * Builds the title bar and the button that shows progress in its own face. The button keeps glyph,
 * label and icon apart from the displayed text, and relabel() rebuilds that text from them and the
 * busy flag. Each rebuild and each resize ends in placeSpinner(), because the indicator is a free
 * child that no layout positions.
 */
#include "registers/panel_widgets.h"

#include "viewkit/progress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include <algorithm>
#include <QToolButton>

namespace registers {

QWidget* makeTitleBar(const QString& title, const QString& name, std::function<void()> onBack, QWidget* parent) {
    auto* bar = new QWidget(parent);
    bar->setObjectName(name + "Bar");
    // A plain QWidget paints a style sheet background only with this attribute. The "#" selector
    // below keeps the border off the arrow and the title.
    bar->setAttribute(Qt::WA_StyledBackground, true);
    bar->setStyleSheet(QStringLiteral("#%1Bar { background: #FFFFFF; border-bottom: 1px solid #DDE1E6; }").arg(name));
    bar->setFixedHeight(64);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(8, 0, 16, 0);
    row->setSpacing(8);
    auto* back = new QToolButton(bar);
    back->setObjectName(name + "BackButton");
    back->setText(QStringLiteral("←"));
    back->setToolTip(QStringLiteral("Regresar"));
    back->setFixedSize(52, 52);
    back->setAutoRaise(true);
    back->setStyleSheet(QStringLiteral("QToolButton { font-size: 26px; color: #1F2933; border-radius: 26px; }"
                                       "QToolButton:hover { background: #EEF1F4; }"));
    QObject::connect(back, &QToolButton::clicked, bar, [onBack] {
        if (onBack) onBack();
    });
    auto* label = new QLabel(title, bar);
    label->setObjectName(name + "Title");
    label->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: 600; color: #1F2933;"));
    row->addWidget(back);
    row->addWidget(label, 1);
    return bar;
}

// The indicator is white on a filled button and takes the button's colour on an outlined one, so
// that it stands out from the background.
BusyButton::BusyButton(const QString& glyph, const QString& label, QColor colour, bool outlined, QWidget* parent)
    : QPushButton(parent), glyph_(glyph), label_(label), spinner_(new viewkit::CircularProgressIndicator(20, outlined ? colour : Qt::white, this)) {
    setMinimumHeight(56);
    setCursor(Qt::PointingHandCursor);
    const QString c = colour.name();
    if (outlined) {
        setStyleSheet(QStringLiteral("QPushButton { background: #FFFFFF; color: %1; border: 2px solid %1; border-radius: 10px;"
                                     " font-size: 17px; font-weight: 600; padding: 0 18px; }"
                                     "QPushButton:hover { background: #F6F7F9; }"
                                     "QPushButton:disabled { color: #9AA5B1; border-color: #CBD2D9; }")
                          .arg(c));
    } else {
        setStyleSheet(QStringLiteral("QPushButton { background: %1; color: #FFFFFF; border: none; border-radius: 10px;"
                                     " font-size: 17px; font-weight: 600; padding: 0 18px; }"
                                     "QPushButton:hover { background: %2; }"
                                     "QPushButton:disabled { background: #B0BAC4; color: #F5F7FA; }")
                          .arg(c, colour.darker(112).name()));
    }
    spinner_->hide();
    relabel();
}

// Leaving the busy state enables the button even if the caller had disabled it before, so any
// other reason to disable it must be applied again afterwards.
void BusyButton::setBusy(bool busy) {
    busy_ = busy;
    setEnabled(!busy);
    spinner_->setVisible(busy);
    relabel();
}

// The icon is stored as well as shown, since relabel() removes it while busy and needs it to put
// it back.
void BusyButton::setGlyphIcon(const QIcon& icon) {
    icon_ = icon;
    setIconSize(QSize(22, 22));
    relabel();
}

void BusyButton::relabel() {
    setIcon(busy_ ? QIcon() : icon_);
    // The indicator takes the glyph's place, so the label does not move.
    setText((busy_ ? QStringLiteral("      ") : glyph_.isEmpty() ? QString() : glyph_ + QStringLiteral("  ")) + label_);
    placeSpinner();
}

// Centres the text as the button does and puts the indicator at its left end, over the blanks. The
// pixel size and weight must match the style sheets in the constructor, or the measured width is
// off. With a width of 200 and a text of 120, x is 40; a text wider than the button gives the
// minimum of 6.
void BusyButton::placeSpinner() {
    QFont f = font();
    f.setPixelSize(17);
    f.setWeight(QFont::DemiBold);
    const int textWidth = QFontMetrics(f).horizontalAdvance(text());
    spinner_->move(std::max(6, (width() - textWidth) / 2), (height() - spinner_->height()) / 2);
}

void BusyButton::resizeEvent(QResizeEvent* e) {
    QPushButton::resizeEvent(e);
    placeSpinner();
}

// The selector matches by object name, so the frame appears only on a widget named objectName and
// is not repeated on its children.
QString cardStyle(const QString& objectName, const QColor& background) {
    return QStringLiteral("#%1 { background: %2; border: 1px solid #DDE1E6; border-radius: 14px; }")
        .arg(objectName, background.name());
}

}  // namespace registers
