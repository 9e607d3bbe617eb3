#include "features/auth/presentation/pages/form_styles.h"

#include "themes/app_style_sheet.h"

#include <QVBoxLayout>

namespace authform {

void styleDarkPage(QWidget* page) {
    page->setAttribute(Qt::WA_StyledBackground, true);
    setLook(page, "darkPage");
}

QWidget* makeCard(const QString& objectName) {
    auto* card = new QWidget;
    card->setObjectName(objectName);
    card->setAttribute(Qt::WA_StyledBackground, true);
    setLook(card, "darkCard");
    card->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Maximum);
    return card;
}

QPushButton* makeLink(const QString& text, const QString& objectName, std::function<void()> onTap) {
    auto* link = new QPushButton(text);
    link->setObjectName(objectName);
    link->setFlat(true);
    link->setFocusPolicy(Qt::NoFocus);
    link->setAutoDefault(false);
    link->setCursor(Qt::PointingHandCursor);
    setLook(link, "goldLink");
    QObject::connect(link, &QPushButton::clicked, link, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return link;
}

}  // namespace authform
