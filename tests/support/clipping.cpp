#include "support/clipping.h"

#include "support/screens.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTextDocument>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>

namespace testsupport {

QString screenName(const QString& page, QSize size) {
    return QStringLiteral("%1_%2x%3").arg(page).arg(size.width()).arg(size.height());
}

namespace {

std::string nameOf(const QWidget* w) {
    return w->objectName().isEmpty() ? std::string(w->metaObject()->className()) : w->objectName().toStdString();
}

// Parts of composite controls (a combo box's list, a scroll bar, a spin box's editor) are the control's
// own business: they are not the screen's labels or buttons.
bool insideControl(const QWidget* w, const QWidget* root) {
    for (const QWidget* p = w->parentWidget(); p && p != root->parentWidget(); p = p->parentWidget())
        if (qobject_cast<const QComboBox*>(p) || qobject_cast<const QAbstractSpinBox*>(p) ||
            qobject_cast<const QAbstractItemView*>(p) || qobject_cast<const QScrollBar*>(p) ||
            qobject_cast<const QLineEdit*>(p))
            return true;
    return false;
}

// The part of `w`'s rectangle (in its parent) that its parent does not show, ignoring the axes along
// which the parent scrolls its content. A list or page that scrolls down must fit across: on a touch
// screen nobody drags it sideways, so only a strip that scrolls sideways alone (a row of chips) may
// reach past its sides.
std::optional<std::string> outsideParent(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    if (!parent) return std::nullopt;
    bool scrollsX = false, scrollsY = false;
    if (auto* area = qobject_cast<const QAbstractScrollArea*>(parent->parentWidget());
        area && area->viewport() == parent) {
        scrollsY = area->verticalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
        scrollsX = !scrollsY && area->horizontalScrollBarPolicy() != Qt::ScrollBarAlwaysOff;
    }
    const QRect r = w->geometry();
    const QRect p = parent->rect();
    std::string why;
    if (!scrollsX && (r.left() < p.left() || r.right() > p.right()))
        why += "reaches " + std::to_string(std::max(p.left() - r.left(), r.right() - p.right())) + " px outside " +
               nameOf(parent) + " across";
    if (!scrollsY && (r.top() < p.top() || r.bottom() > p.bottom()))
        why += std::string(why.empty() ? "" : "; ") + "reaches " +
               std::to_string(std::max(p.top() - r.top(), r.bottom() - p.bottom())) + " px outside " + nameOf(parent) +
               " down";
    if (why.empty()) return std::nullopt;
    return why;
}

// The width of a wrapping label's longest unbreakable run of text: a line cannot wrap inside it, so a
// label narrower than that cuts it at the side.
int widestWord(const QLabel* label) {
    QTextDocument doc;
    doc.setDefaultFont(label->font());
    doc.setDocumentMargin(0);
    if (label->textFormat() == Qt::RichText ||
        (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(label->text())))
        doc.setHtml(label->text());
    else
        doc.setPlainText(label->text());
    doc.setTextWidth(0);  // every line as narrow as it can wrap
    return static_cast<int>(std::ceil(doc.idealWidth()));
}

}  // namespace

std::string clippedWidgets(QWidget* root, const ClipCheck& extra) {
    std::string out;
    auto note = [&](const QWidget* w, const QString& text, const std::string& why) {
        out += nameOf(w) + (text.isEmpty() ? std::string() : " \"" + text.toStdString() + "\"") + ": " + why + "\n";
    };
    QList<QWidget*> widgets = root->findChildren<QWidget*>();
    widgets.prepend(root);
    for (QWidget* w : widgets) {
        if (w != root && (!w->isVisibleTo(root) || w->isWindow() || insideControl(w, root))) continue;
        if (w->width() <= 0 || w->height() <= 0) continue;
        QString text;
        bool checked = false;
        if (auto* label = qobject_cast<QLabel*>(w); label && !label->text().isEmpty()) {
            checked = true;
            text = label->text();
            if (label->wordWrap()) {
                if (const int word = widestWord(label); word > label->contentsRect().width())
                    note(w, text,
                         "a word wider than the label (" + std::to_string(word) + " > " +
                             std::to_string(label->contentsRect().width()) + ")");
                else if (label->heightForWidth(label->width()) > label->height())
                    note(w, text, "wrapped text cut at the bottom");
            } else if (label->sizeHint().width() > label->width() && !label->property("elides").toBool()) {
                note(w, text,
                     "text wider than the label (" + std::to_string(label->sizeHint().width()) + " > " +
                         std::to_string(label->width()) + ")");
            } else if (label->minimumSizeHint().height() > label->height()) {
                note(w, text, "text taller than the label");
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            checked = true;
            text = button->text();
            if (auto custom = extra ? extra(w) : std::nullopt) {
                note(w, text, *custom);
            } else if (!text.isEmpty() || !button->icon().isNull()) {
                // Self-painted buttons (no style of a push or tool button) answer through `extra`.
                const bool styled = qobject_cast<QPushButton*>(w) || qobject_cast<QToolButton*>(w);
                const QSize hint = button->sizeHint();
                if (styled && hint.width() > button->width())
                    note(w, text,
                         "content wider than the button (" + std::to_string(hint.width()) + " > " +
                             std::to_string(button->width()) + ")");
                if (styled && hint.height() > button->height())
                    note(w, text,
                         "content taller than the button (" + std::to_string(hint.height()) + " > " +
                             std::to_string(button->height()) + ")");
            }
        } else if (extra) {
            if (auto custom = extra(w)) {
                checked = true;
                note(w, {}, *custom);
            }
        }
        if (!checked || w == root) continue;
        // Every ancestor up to the root must show the whole widget.
        for (const QWidget* c = w; c != root && c->parentWidget(); c = c->parentWidget()) {
            if (auto why = outsideParent(c)) {
                note(w, text, c == w ? *why : "inside " + nameOf(c) + ", which " + *why);
                break;
            }
        }
    }
    return out;
}

std::string windowOverflow(const QWidget* window, QSize screen) {
    if (window->width() <= screen.width() && window->height() <= screen.height()) return {};
    const QSize needs = window->minimumSizeHint().expandedTo(window->minimumSize());
    return "the window is " + std::to_string(window->width()) + "x" + std::to_string(window->height()) + " on a " +
           std::to_string(screen.width()) + "x" + std::to_string(screen.height()) + " screen (its content needs " +
           std::to_string(needs.width()) + "x" + std::to_string(needs.height()) + ")";
}

void expectWholeAtEverySize(QWidget* window, const std::function<QWidget*()>& page, const QString& name,
                            const ClipCheck& extra) {
    const QSize first = window->size();
    for (const QSize size : kScreenSizes) {
        window->resize(size);
        for (int i = 0; i < 5; ++i) QApplication::processEvents();
        EXPECT_EQ(windowOverflow(window, size), "") << name.toStdString();
        QWidget* shown = page();
        EXPECT_NE(shown, nullptr) << name.toStdString();
        if (!shown) continue;
        EXPECT_EQ(clippedWidgets(shown, extra), "")
            << name.toStdString() << " at " << size.width() << "x" << size.height();
        EXPECT_TRUE(saveScreen(window, screenName(name, size)));
    }
    window->resize(first);
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

}  // namespace testsupport
