#pragma once
// Small pieces shared by the register pages: the page's title bar with its back control, and a button
// whose icon gives way to a turning indicator while its operation is under way.

#include <QColor>
#include <QIcon>
#include <QPushButton>
#include <QString>

#include <functional>

namespace viewkit {
class CircularProgressIndicator;
}

namespace registers {

inline const QColor kGreen{0x2E, 0x7D, 0x32};
inline const QColor kRed{0xC6, 0x28, 0x28};
inline const QColor kBlue{0x15, 0x65, 0xC0};
inline const QColor kAmber{0xFF, 0xB3, 0x00};
inline const QColor kGrey{0x61, 0x61, 0x61};
inline const QColor kInk{0x1F, 0x29, 0x33};
inline const QColor kMuted{0x6B, 0x75, 0x80};

// A bar across the page: a back arrow (object name "<name>Back") and the title.
QWidget* makeTitleBar(const QString& title, const QString& name, std::function<void()> onBack, QWidget* parent = nullptr);

// A large touch button: an icon glyph and a label, filled (or outlined) in `colour`.
class BusyButton : public QPushButton {
public:
    BusyButton(const QString& glyph, const QString& label, QColor colour, bool outlined = false, QWidget* parent = nullptr);
    // Busy: disabled, with a turning indicator in place of the glyph.
    void setBusy(bool busy);
    // An icon in place of the glyph (hidden while busy, like the glyph).
    void setGlyphIcon(const QIcon& icon);
    bool isBusy() const { return busy_; }

protected:
    void resizeEvent(QResizeEvent* e) override;

private:
    void relabel();
    void placeSpinner();
    QString glyph_, label_;
    QIcon icon_;
    bool busy_ = false;
    viewkit::CircularProgressIndicator* spinner_;
};

// A grey, rounded card frame.
QString cardStyle(const QString& objectName, const QColor& background = QColor(0xFF, 0xFF, 0xFF));

}  // namespace registers
