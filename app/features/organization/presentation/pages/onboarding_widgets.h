#pragma once
// Pieces of the light onboarding pages.

#include "common/form_palette.h"
#include "components/painted_icon.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace onboarding {

// A white page with a faint tint of the accent at the top.
void styleLightPage(QWidget* page, formpalette::Accent accent);
// A circular badge of `colour` holding a white icon.
QWidget* makeBadge(IconKind icon, const QColor& colour, int size, const QString& objectName);
// A clickable card: icon, title, text and a forward arrow, in the accent.
QWidget* makeOptionCard(const QString& objectName, IconKind icon, formpalette::Accent accent, const QString& title,
                        const QString& text, std::function<void()> onTap);
// The top of an onboarding page's column: the accent's badge, a greeting and a line of text. The column is
// laid in `body`; the page adds its own parts below.
struct Intro {
    formpalette::Accent accent;
    QString badgeName;
    int gapAfterBadge;
    QString greeting;
    QString greetingName;
    QString text;
    QString textName;
};
QVBoxLayout* makeIntroColumn(QWidget* body, const Intro& intro);
// "¡Bienvenido " + given names + "!" and the like (no names: the two parts meet).
QString greeting(const QString& opening, const std::string& names);

}  // namespace onboarding
