#pragma once
// The terminal's one message dialog: a title, a text and a row of buttons at its right end. It is shown
// through viewkit::showDialog (so the dialogs' key rule holds: Enter presses no button, Escape dismisses)
// and awaited; the answer is the index of the button pressed.
//
//   const std::optional<int> answer = co_await components::showMessage(this, {
//       .name = "CashCloseConfirm", .title = "Confirmar arqueo", .text = summary,
//       .buttons = {{.text = "Revisar", .name = "CashCloseReview"}, {.text = "Arqueo y cerrar", .name = "Go"}}});
//   if (!self || answer != 1) co_return;   // the opener may be gone by now

#include "components/busy_button.h"

#include <QDialog>
#include <QMargins>
#include <QSize>
#include <QString>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

#include <optional>
#include <vector>

namespace components {

struct MessageButton {
    QString text;
    QString name;              // objectName
    std::optional<Tone> tone;  // a busy button in this tone (outlined or filled); none: a plain button
    bool outlined = false;
    QSize minimum;  // a plain button's least size
};

struct Message {
    QString name;   // the dialog's objectName
    QString title;  // the window's title and the heading
    QString text;
    std::vector<MessageButton> buttons;  // left to right, at the right end of the last row
    const char* titleLook = nullptr;     // looks and objectNames of the heading and the text
    QString titleName;
    const char* textLook = nullptr;
    QString textName;
    bool wrap = false;     // the text breaks over lines
    int textMinWidth = 0;  // the text's least width
    int minWidth = 0;      // the dialog's least width
    QMargins margins{24, 20, 24, 20};
    int spacing = 16;
};

class MessageDialog : public QDialog {
public:
    MessageDialog(const Message& message, QWidget* parent);
};

// Shows the message over `opener` and gives the index of the button pressed; none when it was dismissed
// (Escape, a tap outside, closed with its opener).
QCoro::Task<std::optional<int>> showMessage(QWidget* opener, Message message);

}  // namespace components
