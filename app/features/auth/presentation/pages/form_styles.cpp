#include "features/auth/presentation/pages/form_styles.h"

#include "common/form_palette.h"

#include <QVBoxLayout>

namespace authform {

void styleDarkPage(QWidget* page) {
    page->setAttribute(Qt::WA_StyledBackground, true);
    page->setStyleSheet(QString("#%1 { background: %2; }").arg(page->objectName(), formpalette::kBackground.name()));
}

QWidget* makeCard(const QString& objectName) {
    auto* card = new QWidget;
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setStyleSheet(QString("#%1 { background: %2; border-radius: 22px; border: 1px solid %3; }")
                            .arg(objectName, formpalette::kSurface.name(),
                                 QColor(255, 255, 255, 18).name(QColor::HexArgb)));
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return card;
}

QLabel* makeLabel(const QString& text, int pixelSize, bool bold, const QColor& colour, const QString& objectName) {
    auto* label = new QLabel(text);
    if (!objectName.isEmpty()) label->setObjectName(objectName);
    label->setWordWrap(true);
    label->setAlignment(Qt::AlignCenter);
    label->setStyleSheet(QString("color: %1; font-size: %2px; font-weight: %3; background: transparent;")
                             .arg(colour.name())
                             .arg(pixelSize)
                             .arg(bold ? 700 : 400));
    return label;
}

QPushButton* makeLink(const QString& text, const QString& objectName, std::function<void()> onTap) {
    auto* link = new QPushButton(text);
    link->setObjectName(objectName);
    link->setFlat(true);
    link->setFocusPolicy(Qt::NoFocus);
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    link->setStyleSheet(QString("QPushButton { color: %1; background: transparent; border: none; font-size: 14px;"
                                " font-weight: 700; padding: 0; }"
                                "QPushButton:hover { text-decoration: underline; }")
                            .arg(formpalette::kGold.name()));
    QObject::connect(link, &QPushButton::clicked, link, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return link;
}

}  // namespace authform
