/*
 * Builds a dialog from a Message value and awaits its answer. The constructor reads the message
 * once and keeps nothing of it; each button closes the dialog with its own position in the list,
 * and showMessage passes that number on to the awaiting caller.
 */
#include "components/message_dialog.h"

#include "components/label.h"
#include "viewkit/dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace components {

MessageDialog::MessageDialog(const Message& message, QWidget* parent) : QDialog(parent) {
    if (!message.name.isEmpty()) setObjectName(message.name);
    setWindowTitle(message.title);
    if (message.minWidth > 0) setMinimumWidth(message.minWidth);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(message.margins);
    col->setSpacing(message.spacing);
    col->addWidget(label(message.title, message.titleLook, this, message.titleName));
    QLabel* text = label(message.text, message.textLook, this, message.textName);
    text->setWordWrap(message.wrap);
    if (message.textMinWidth > 0) text->setMinimumWidth(message.textMinWidth);
    col->addWidget(text);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (std::size_t i = 0; i < message.buttons.size(); ++i) {
        const MessageButton& wanted = message.buttons[i];
        QPushButton* b = wanted.tone ? new BusyButton(QString(), wanted.text, *wanted.tone, wanted.outlined, this)
                                     : new QPushButton(wanted.text, this);
        if (!wanted.name.isEmpty()) b->setObjectName(wanted.name);
        // A default QSize is -1 by -1 and so not valid, which leaves the button's natural size; a
        // button with a tone ignores the minimum.
        if (!wanted.tone && wanted.minimum.isValid()) b->setMinimumSize(wanted.minimum);
        const int index = static_cast<int>(i);
        // The index is captured by value, as the loop is long over when the click comes.
        connect(b, &QPushButton::clicked, this, [this, index] { viewkit::closeDialog(this, index); });
        buttons->addWidget(b);
    }
    col->addLayout(buttons);
}

// The message is taken by value, so the coroutine holds its own copy while the caller's may go.
QCoro::Task<std::optional<int>> showMessage(QWidget* opener, Message message) {
    co_return co_await viewkit::showDialog<int>(new MessageDialog(message, opener));
}

}  // namespace components
