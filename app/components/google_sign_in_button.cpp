#include "components/google_sign_in_button.h"

#include "common/assets.h"
#include "common/form_palette.h"

#include <QFrame>
#include <QGraphicsDropShadowEffect>
#include <QImageReader>
#include <QKeyEvent>
#include <QVBoxLayout>

namespace {

// A push button that also answers Enter and Return while focused (Space it answers already).
class KeyPushButton : public QPushButton {
public:
    using QPushButton::QPushButton;

protected:
    void keyPressEvent(QKeyEvent* e) override {
        if (e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter) {
            e->accept();
            animateClick();
            return;
        }
        QPushButton::keyPressEvent(e);
    }
};

// The logo, read by Qt's own PNG reader. Read by file name, an image first goes to every image-format
// plug-in (SVG, TIFF, WebP, ...), each loaded for the question, in case one of them claims PNG files: on
// the sign-in page, the program's first view, that loading took a third of the page's build time.
QIcon googleLogo() {
    QImageReader reader(appassets::path("assets/google_logo.png"), "png");
    reader.setAutoDetectImageFormat(false);
    return QIcon(QPixmap::fromImage(reader.read()));
}

}  // namespace

GoogleSignInButton::GoogleSignInButton(std::function<void()> onPressed, QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(25, 4, 25, 4);
    layout->setSpacing(14);

    auto* divider = new QFrame(this);
    divider->setObjectName("GoogleDivider");
    divider->setFixedHeight(1);
    layout->addWidget(divider);

    button_ = new KeyPushButton(QStringLiteral("Sign In with Google"), this);
    button_->setObjectName("GoogleSignInButtonButton");
    button_->setAutoDefault(false);
    button_->setCursor(Qt::PointingHandCursor);
    button_->setFocusPolicy(Qt::StrongFocus);
    button_->setMinimumHeight(46);
    button_->setIcon(googleLogo());
    button_->setIconSize(QSize(22, 22));
    auto* shadow = new QGraphicsDropShadowEffect(button_);
    shadow->setBlurRadius(12);
    shadow->setOffset(0, 3);
    shadow->setColor(QColor(0, 0, 0, 90));
    button_->setGraphicsEffect(shadow);
    layout->addWidget(button_);
    setFocusProxy(button_);

    connect(button_, &QPushButton::clicked, this, [onPressed = std::move(onPressed)] {
        if (onPressed) onPressed();
    });
}
