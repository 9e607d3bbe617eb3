/*
 * Builds the widgets that the sign-in and sign-up pages share; the dark surfaces and the link take
 * their look by name through setLook. The make functions return objects without a parent, so the
 * caller must put each one into a layout that gives it one. Art handed to makeSidePane or
 * makeMediumArt moves into the new box and is deleted with it.
 */
#include "features/auth/presentation/pages/form_styles.h"

#include "common/form_palette.h"
#include "components/form_text.h"
#include "themes/app_style_sheet.h"

#include <QVBoxLayout>

namespace authform {

void styleDarkPage(QWidget* page) {
    // A QWidget subclass such as the two pages paints no style sheet background without this
    // attribute.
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
    // The link is the connection's context, so the stored function goes when the link does. An
    // empty onTap makes a click do nothing.
    QObject::connect(link, &QPushButton::clicked, link, [onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return link;
}

QHBoxLayout* makeLinkRow(const QString& prompt, QPushButton* link) {
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addStretch(1);
    auto* question = components::makeText(prompt, 14, false, formpalette::kMuted);
    question->setWordWrap(false);
    row->addWidget(question);
    row->addWidget(link);
    row->addStretch(1);
    return row;
}

QWidget* makeSidePane(const SidePane& pane, QWidget* art) {
    auto* side = new QWidget;
    auto* column = new QVBoxLayout(side);
    column->setSpacing(12);
    column->addWidget(components::makeText(pane.title, 36, true, formpalette::kText, pane.titleName));
    column->addWidget(
        components::makeText(pane.subtitle, pane.subtitlePixels, false, formpalette::kMuted, pane.subtitleName));
    // The gap comes on top of the column's spacing: 12 + 12 = 24 pixels above the art for sign-in,
    // 16 + 12 = 28 for sign-up.
    column->addSpacing(pane.gap);
    column->addWidget(art, 0, Qt::AlignHCenter);
    return side;
}

QWidget* makeMediumArt(QWidget* art, const QString& title, const QString& titleName) {
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setSpacing(10);
    column->addWidget(art, 0, Qt::AlignHCenter);
    column->addWidget(components::makeText(title, 26, true, formpalette::kText, titleName));
    return box;
}

}  // namespace authform
