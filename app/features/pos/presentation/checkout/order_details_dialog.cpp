/*
 * Builds the card where the cashier writes an order's reference and kitchen notes, and hands the
 * answer to the awaiting caller. Chip and keypad presses go through apply(), which passes prefix_
 * and the field's current text to applyReferenceAction() and writes the result back. The chosen
 * prefix lives in prefix_ and changes in apply() alone, so typing in the field never moves the
 * chip selection. askOrderDetails() opens the dialog, the send button closes it with an
 * OrderDetails and the cancel button rejects it.
 */
#include "features/pos/presentation/checkout/order_details_dialog.h"

#include "themes/app_style_sheet.h"
#include "viewkit/dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The code, the label and the chip in chips_ share one index, so the arrays must keep the same
// order. The codes must also be ones that isPrefixCode() accepts: a prefix it does not know would
// not be stripped and would pile up, as in "X-X-12".
constexpr char kCodes[4] = {'M', 'A', 'K', 'G'};
const char* kLabels[4] = {"Mesa", "Auto", "Kiosco", "Gafete"};

QString trimmed(const QString& s) { return s.trimmed(); }

QPushButton* key(const QString& label, const QString& name, const char* look = "refKey") {
    auto* b = new QPushButton(label);
    b->setObjectName(name);
    setLook(b, look);
    b->setMinimumHeight(50);
    // A press leaves the keyboard focus where it was, so the cashier can mix the keypad with
    // typing.
    b->setFocusPolicy(Qt::NoFocus);
    b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return b;
}

}  // namespace

OrderDetailsDialog::OrderDetailsDialog(QWidget* opener)
    : ModalCard(opener, /*barrierDismissible=*/true, QSize(340 + 48, 2000)) {
    setObjectName("OrderDetailsDialog");
    auto* outer = new QVBoxLayout(card());
    outer->setContentsMargins(24, 20, 24, 16);
    outer->setSpacing(12);
    auto* title = new QLabel("Enviar orden a cocina");
    title->setObjectName("OrderDetailsTitle");
    outer->addWidget(title);

    auto* content = new QWidget;
    content->setObjectName("OrderDetailsContent");
    auto* l = new QVBoxLayout(content);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(10);
    auto* refLabel = new QLabel("Cliente / Mesa / Auto / Gafete");
    setLook(refLabel, "orderDetailsCaption");
    l->addWidget(refLabel);
    reference_ = new QLineEdit;
    reference_->setObjectName("ReferenceField");
    reference_->setMinimumHeight(44);
    l->addWidget(reference_);

    auto* chipRow = new QHBoxLayout;
    chipRow->setSpacing(6);
    for (int i = 0; i < 4; ++i) {
        auto* chip = new QPushButton(kLabels[i]);
        chip->setObjectName(QString("PrefixChip_%1").arg(kCodes[i]));
        setLook(chip, "prefixChip");
        chip->setMinimumHeight(40);
        chip->setMinimumWidth(48);
        chip->setFocusPolicy(Qt::NoFocus);
        // Copied into the lambda, because the press comes long after the loop variable is gone.
        const char code = kCodes[i];
        connect(chip, &QPushButton::clicked, this, [this, code] { apply(RefAction::chip(code)); });
        chipRow->addWidget(chip, 1);
        chips_[i] = chip;
    }
    l->addLayout(chipRow);

    auto* pad = new QGridLayout;
    pad->setSpacing(8);
    for (int d = 1; d <= 9; ++d) {
        auto* b = key(QString::number(d), QString("RefKey_%1").arg(d));
        connect(b, &QPushButton::clicked, this, [this, d] { apply(RefAction::digit(static_cast<char>('0' + d))); });
        // Fills the rows from the top left: 7 goes to row (7 - 1) / 3 = 2, column (7 - 1) % 3 = 0.
        pad->addWidget(b, (d - 1) / 3, (d - 1) % 3);
    }
    auto* clear = key("⌧ Limpiar", "RefKey_clear", "refKeyWord");
    connect(clear, &QPushButton::clicked, this, [this] { apply(RefAction::clear()); });
    auto* zero = key("0", "RefKey_0");
    connect(zero, &QPushButton::clicked, this, [this] { apply(RefAction::digit('0')); });
    auto* erase = key("⌫ Borrar", "RefKey_erase", "refKeyWord");
    connect(erase, &QPushButton::clicked, this, [this] { apply(RefAction::erase()); });
    pad->addWidget(clear, 3, 0);
    pad->addWidget(zero, 3, 1);
    pad->addWidget(erase, 3, 2);
    l->addLayout(pad);

    auto* notesLabel = new QLabel("Notas de Cocina (opcional)");
    setLook(notesLabel, "orderDetailsCaption");
    l->addWidget(notesLabel);
    notes_ = new QPlainTextEdit;
    notes_->setObjectName("NotesField");
    // Tab leaves the notes instead of writing a tab into them.
    notes_->setTabChangesFocus(true);
    notes_->setFixedHeight(QFontMetrics(notes_->font()).lineSpacing() * 2 + 40);
    l->addWidget(notes_);

    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The scroll area takes ownership of the content, whose layout has to be in place by now for
    // Qt to show it.
    scroll->setWidget(content);
    outer->addWidget(scroll, 1);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    auto* cancel = new QPushButton("Cancelar");
    cancel->setObjectName("CancelButton");
    cancel->setMinimumHeight(48);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    auto* send = new QPushButton("➤ Enviar");
    send->setObjectName("SendButton");
    send->setMinimumHeight(48);
    connect(send, &QPushButton::clicked, this, [this] {
        viewkit::closeDialog(this, OrderDetails{trimmed(reference_->text()).toStdString(),
                                                trimmed(notes_->toPlainText()).toStdString()});
    });
    buttons->addWidget(cancel);
    buttons->addWidget(send);
    outer->addLayout(buttons);

    connect(reference_, &QLineEdit::returnPressed, this, [this] { notes_->setFocus(); });
    // prefix_ is still empty here, so the four chips start unselected.
    refreshChips();
    // The content takes at most 65 % of the window's height and scrolls inside.
    const int windowHeight = opener && opener->window() ? opener->window()->height() : 720;
    // Without an opener the window counts as 720 high, which allows 720 * 65 / 100 = 468. The
    // multiplication has to come first, since 65 / 100 is 0 in whole numbers.
    const int contentHeight = std::min(content->sizeHint().height(), windowHeight * 65 / 100);
    scroll->setMinimumHeight(contentHeight);
    // Adds up the outer layout: the content, the top and bottom margins (20 and 16), two gaps of
    // 12, the title and the 48 high buttons. A change to those sizes above has to be repeated
    // here.
    setPreferredCardHeight(contentHeight + 20 + 16 + 12 * 2 + title->sizeHint().height() + 48);
}

void OrderDetailsDialog::showEvent(QShowEvent* e) {
    ModalCard::showEvent(e);
    // Waits for the next turn of the event loop, so the focus is set once the show event has been
    // handled. With the field as its context, the timer is dropped if the field is destroyed
    // first.
    QTimer::singleShot(0, reference_, [f = QPointer<QLineEdit>(reference_)] {
        if (f) f->setFocus();
    });
}

void OrderDetailsDialog::apply(const RefAction& action) {
    // The field is read at the press, so text typed by hand counts too: with chip K chosen and "7"
    // typed, the key 2 gives "K-72".
    const OrderReference next = applyReferenceAction({prefix_, reference_->text().toStdString()}, action);
    prefix_ = next.prefix;
    reference_->setText(QString::fromStdString(next.text));
    // The position counts the QString's UTF-16 units, not the bytes of next.text, which differ as
    // soon as a name has an accented letter.
    reference_->setCursorPosition(action.kind == RefAction::Kind::clear ? 0
                                                                        : static_cast<int>(reference_->text().size()));
    refreshChips();
}

void OrderDetailsDialog::refreshChips() {
    for (int i = 0; i < 4; ++i) {
        const bool chosen = prefix_ && *prefix_ == kCodes[i];
        chips_[i]->setProperty("selected", chosen);
        // A Qt style sheet does not notice a changed property by itself, so the chip is restyled
        // after it.
        restyle(chips_[i]);
    }
}

QCoro::Task<std::optional<OrderDetails>> askOrderDetails(QWidget* context) {
    auto* dialog = new OrderDetailsDialog(context);
    std::optional<OrderDetails> r = co_await viewkit::showDialog<OrderDetails>(dialog);
    co_return r;
}
