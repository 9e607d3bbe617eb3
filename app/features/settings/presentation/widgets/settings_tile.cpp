/*
 * Builds a push button whose face is a layout of labels instead of its own text: the title and the
 * explanation take the free width, and the symbol sits at the end.
 */
#include "features/settings/presentation/widgets/settings_tile.h"

#include "components/label.h"
#include "themes/app_style_sheet.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using components::wrappedLabel;

SettingsTile::SettingsTile(const QString& title, const QString& line, const QString& objectName, const QString& symbol,
                           QWidget* parent)
    : QPushButton(parent) {
    setObjectName(objectName);
    setCursor(Qt::PointingHandCursor);
    // QPushButton works out its size hint from its own text, which is empty here, so the minimum
    // height keeps room for the two lines of labels.
    setMinimumHeight(72);
    setLook(this, "settingsTile");
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(20, 10, 20, 10);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    // The labels let a tap through to the tile.
    auto* t = wrappedLabel(title, "tileTitle");
    t->setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* l = wrappedLabel(line, "sub");
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(t);
    texts->addWidget(l);
    h->addLayout(texts, 1);
    auto* arrow = wrappedLabel(symbol, "tileTitle");
    arrow->setAttribute(Qt::WA_TransparentForMouseEvents);
    h->addWidget(arrow);
}
