#pragma once
// Shared pieces of the dark sign-in and sign-up pages.

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QString>
#include <QWidget>

#include <functional>

namespace authform {

// Paints the page in the dark blue-grey ground.
void styleDarkPage(QWidget* page);
// A card in the slightly lighter dark tone, rounded.
QWidget* makeCard(const QString& objectName);
// A gold text link; it takes no keyboard focus.
QPushButton* makeLink(const QString& text, const QString& objectName, std::function<void()> onTap);
// The centred line under the form: a muted question and the link that answers it.
QHBoxLayout* makeLinkRow(const QString& prompt, QPushButton* link);

// The side pane of the wide layout: the large title, a muted subtitle (`subtitlePixels` high), a gap and
// the page's art, in one column.
struct SidePane {
    QString title;
    QString titleName;
    QString subtitle;
    int subtitlePixels;
    QString subtitleName;
    int gap;
};
QWidget* makeSidePane(const SidePane& pane, QWidget* art);
// The art half of the medium layout: the page's art above a title.
QWidget* makeMediumArt(QWidget* art, const QString& title, const QString& titleName);

}  // namespace authform
