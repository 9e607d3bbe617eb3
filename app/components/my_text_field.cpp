/*
 * Paints a rounded box by hand and lays a frameless line edit and a label over it, so that the
 * label can move. Focus changes, caught by the event filter, and text changes both lead to
 * updateState, which decides whether the label floats, passes the result to the style properties,
 * places the children and asks for a repaint. resizeEvent and paintEvent both take the box from
 * fieldRect, which keeps the children aligned with the outline.
 */
#include "components/my_text_field.h"

#include "common/form_palette.h"
#include "themes/app_style_sheet.h"

#include <QEvent>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>

namespace {
constexpr int kSideMargin = 25;
constexpr int kHeight = 58;
constexpr int kRadius = 10;
}  // namespace

MyTextField::MyTextField(const QString& hintText, bool obscureText, const QString& labelText, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit(this)), label_(new QLabel(labelText, this)), hint_(hintText) {
    setAttribute(Qt::WA_StyledBackground, false);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    edit_->setObjectName("input");
    edit_->setFrame(false);
    edit_->setAttribute(Qt::WA_MacShowFocusRect, false);
    if (obscureText) edit_->setEchoMode(QLineEdit::Password);
    label_->setObjectName("label");
    setLook(edit_, "fieldInput");
    setLook(label_, "fieldLabel");
    // The label is created after the line edit and so lies above it; without this it would take
    // the clicks meant for the input beneath.
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusProxy(edit_);
    setFocusPolicy(Qt::StrongFocus);
    edit_->installEventFilter(this);
    connect(edit_, &QLineEdit::textChanged, this, [this] { updateState(); });
    // Sets the first tone and runs the first updateState, so both children must exist by now.
    setLightTone(false);
}

QString MyTextField::labelText() const { return label_->text(); }

void MyTextField::setLightTone(bool light) {
    light_ = light;
    const QColor muted = light ? formpalette::kMutedDark : formpalette::kMuted;
    const char* tone = light ? "light" : "dark";
    edit_->setProperty("tone", tone);
    label_->setProperty("tone", tone);
    // The label is restyled later, in updateState, once its other two properties are set as well.
    restyle(edit_);
    QPalette p = edit_->palette();
    p.setColor(QPalette::PlaceholderText, muted);
    edit_->setPalette(p);
    updateState();
}

QSize MyTextField::sizeHint() const { return {320, kHeight}; }
QSize MyTextField::minimumSizeHint() const { return {120, kHeight}; }

QRect MyTextField::fieldRect() const { return rect().adjusted(kSideMargin, 0, -kSideMargin, 0); }

// Only listens: the base class gives the result, so the line edit still handles its own focus
// event.
bool MyTextField::eventFilter(QObject* watched, QEvent* e) {
    if (watched == edit_ && (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)) updateState();
    return QWidget::eventFilter(watched, e);
}

void MyTextField::updateState() {
    const bool focused = edit_->hasFocus();
    floating_ = focused || !edit_->text().isEmpty();
    // The hint belongs to the focused empty field only.
    edit_->setPlaceholderText(focused ? hint_ : QString());
    label_->setProperty("focused", focused);
    label_->setProperty("floating", floating_);
    restyle(label_);
    // Before it is first styled the field has neither its fonts nor its size: the first resize places it.
    if (testAttribute(Qt::WA_WState_Polished)) resizeEvent(nullptr);
    update();
}

// updateState also calls this with a null event, so the argument must stay unused. At a height of
// 58 the input ends at 52 in both states: 22 + 30 when floating, 16 + 36 at rest.
void MyTextField::resizeEvent(QResizeEvent*) {
    const QRect f = fieldRect();
    const int pad = 14;
    label_->adjustSize();
    if (floating_) {
        label_->move(f.left() + pad, f.top() + 7);
        edit_->setGeometry(f.left() + pad, f.top() + 22, f.width() - 2 * pad, f.height() - 28);
    } else {
        label_->move(f.left() + pad, f.top() + (f.height() - label_->height()) / 2);
        edit_->setGeometry(f.left() + pad, f.top() + 16, f.width() - 2 * pad, f.height() - 22);
    }
}

void MyTextField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1 px outline on whole pixels: centred on 0.5, it covers 0 to
    // 1.
    const QRectF f = QRectF(fieldRect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(f, kRadius, kRadius);
    p.fillPath(path, light_ ? formpalette::kFieldLight : formpalette::kField);
    const bool focused = edit_->hasFocus();
    QPen pen(focused ? formpalette::kGold : (light_ ? formpalette::kFieldLine : formpalette::kFieldLineDark),
             focused ? 2.0 : 1.0);
    p.setPen(pen);
    p.drawPath(path);
}
