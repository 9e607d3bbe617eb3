/*
 * Builds the painted badge, the clickable card and the intro column that onboarding pages are put
 * together from. The two widget classes stay private to this namespace block; callers get plain
 * QWidget pointers and reach the behaviour through the callback they pass and the object names
 * they choose. Backgrounds of pages and cards come from the style sheet through setLook, while the
 * badge and the arrow are painted in code. Both the card and the intro column get their badge from
 * makeBadge.
 */
#include "features/organization/presentation/pages/onboarding_widgets.h"

#include "components/form_text.h"
#include "themes/app_style_sheet.h"

#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace onboarding {

namespace {

class Badge : public QWidget {
public:
    Badge(IconKind icon, QColor colour, int size) : icon_(icon), colour_(colour) { setFixedSize(size, size); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(colour_);
        p.drawEllipse(rect());
        // The icon keeps 27% of the width free on each side: a 48-pixel badge insets by 12.96 and
        // leaves an icon square of about 22 pixels.
        const qreal inset = width() * 0.27;
        PaintedIcon::paint(p, QRectF(rect()).adjusted(inset, inset, -inset, -inset), icon_, Qt::white);
    }

private:
    IconKind icon_;
    QColor colour_;
};

class OptionCard : public QWidget {
public:
    OptionCard(std::function<void()> onTap) : onTap_(std::move(onTap)) {
        setCursor(Qt::PointingHandCursor);
        // A QWidget subclass does not paint a style sheet background by itself; without this
        // attribute the look set in makeOptionCard would not show.
        setAttribute(Qt::WA_StyledBackground, true);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* e) override {
        // The tap counts on release and only inside the card, so dragging off before letting go
        // cancels it. An empty callback is skipped, because calling one throws
        // std::bad_function_call.
        if (e->button() == Qt::LeftButton && rect().contains(e->position().toPoint()) && onTap_) onTap_();
        QWidget::mouseReleaseEvent(e);
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

void styleLightPage(QWidget* page, formpalette::Accent accent) {
    page->setAttribute(Qt::WA_StyledBackground, true);
    setLook(page, accent == formpalette::Accent::Amber ? "lightPageAmber" : "lightPageBlue");
}

QWidget* makeBadge(IconKind icon, const QColor& colour, int size, const QString& objectName) {
    // Created without a parent: the caller has to put it in a layout or delete it.
    auto* badge = new Badge(icon, colour, size);
    badge->setObjectName(objectName);
    return badge;
}

QWidget* makeOptionCard(const QString& objectName, IconKind icon, formpalette::Accent accent, const QString& title,
                        const QString& text, std::function<void()> onTap) {
    auto* card = new OptionCard(std::move(onTap));
    card->setObjectName(objectName);
    setLook(card, accent == formpalette::Accent::Amber ? "optionCardAmber" : "optionCardBlue");
    const QColor colour = formpalette::accentColour(accent);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(18, 16, 16, 16);
    row->setSpacing(14);
    auto* iconBox = makeBadge(icon, colour, 48, objectName + "Icon");
    row->addWidget(iconBox, 0, Qt::AlignVCenter);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(4);
    auto* titleLabel = components::makeText(title, 17, true, colour.darker(135), objectName + "Title");
    titleLabel->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    auto* body = components::makeText(text, 13, false, formpalette::kMutedDark, objectName + "Text");
    body->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    texts->addWidget(titleLabel);
    texts->addWidget(body);
    row->addLayout(texts, 1);
    row->addWidget(new PaintedIcon(IconKind::ArrowForward, 22, colour.darker(120)), 0, Qt::AlignVCenter);
    // Runs last because findChildren sees only widgets already parented to the card, which the
    // layouts do as they are filled. With the attribute set, mouse events over the badge, texts
    // and arrow go to the card itself.
    for (auto* child : card->findChildren<QWidget*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
    return card;
}

QVBoxLayout* makeIntroColumn(QWidget* body, const Intro& intro) {
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(20, 32, 20, 32);
    column->setSpacing(14);
    // Half of the vertical centring: the page has to add a matching stretch after its own parts,
    // otherwise the content is pushed to the bottom.
    column->addStretch(1);
    column->addWidget(makeBadge(IconKind::Briefcase, formpalette::accentColour(intro.accent), 96, intro.badgeName), 0,
                      Qt::AlignHCenter);
    column->addSpacing(intro.gapAfterBadge);
    column->addWidget(components::makeText(intro.greeting, 26, true, formpalette::kTextDark, intro.greetingName));
    column->addWidget(components::makeText(intro.text, 15, false, formpalette::kMutedDark, intro.textName));
    return column;
}

// The opening must bring its own trailing space: "¡Bienvenido " and "Ana" give "¡Bienvenido Ana!".
// The names are read as UTF-8.
QString greeting(const QString& opening, const std::string& names) {
    return opening + QString::fromStdString(names) + "!";
}

}  // namespace onboarding
