/*
 * Builds a modal-style question from plain widgets and turns its outcome into a bool.
 * makeConfirmDialog lays out the dialog and wires both buttons to viewkit::closeDialog, each with
 * its own answer. askConfirmation shows that dialog and suspends until it closes, so the result
 * travels from the clicked button through closeDialog and showDialog to the awaiting caller.
 */
#include "components/confirm_dialog.h"

#include "common/form_palette.h"
#include "viewkit/dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

// Returns the dialog without showing it. The labels and buttons are its children, so they are
// destroyed with it.
QDialog* makeConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& cancelLabel,
                           const QString& acceptLabel, const QColor& acceptColour) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("ConfirmDialog");
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(420);
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 22, 24, 18);
    col->setSpacing(14);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName("ConfirmDialogTitle");
    col->addWidget(heading);
    auto* body = new QLabel(text, dialog);
    body->setObjectName("ConfirmDialogText");
    body->setWordWrap(true);
    col->addWidget(body);
    // Made without a parent; col->addLayout(row) below takes ownership.
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(cancelLabel, dialog);
    cancel->setObjectName("ConfirmDialogCancel");
    cancel->setMinimumSize(120, 44);
    auto* accept = new QPushButton(acceptLabel, dialog);
    accept->setObjectName("ConfirmDialogAccept");
    accept->setMinimumSize(120, 44);
    // The rest of its look is in the style sheet; the colour is the caller's, any colour, which no rule can name.
    accept->setStyleSheet(QString("QPushButton { background: %1; }").arg(acceptColour.name()));
    row->addWidget(cancel);
    row->addWidget(accept);
    col->addLayout(row);
    // The dialog is the connection's context, so the lambda cannot run with a destroyed dialog.
    // std::any keeps the exact type, hence a real bool here.
    QObject::connect(cancel, &QPushButton::clicked, dialog,
                     [dialog] { viewkit::closeDialog(dialog, std::any(false)); });
    QObject::connect(accept, &QPushButton::clicked, dialog, [dialog] { viewkit::closeDialog(dialog, std::any(true)); });
    return dialog;
}

// The strings come by value because a coroutine outlives the caller's temporaries once it
// suspends.
QCoro::Task<bool> askConfirmation(QWidget* parent, QString title, QString text, QString cancelLabel,
                                  QString acceptLabel, QColor acceptColour) {
    QDialog* dialog = makeConfirmDialog(parent, title, text, cancelLabel, acceptLabel, acceptColour);
    std::optional<bool> answer = co_await viewkit::showDialog<bool>(dialog);
    // No value means the dialog closed without a button's answer, which counts as no.
    co_return answer.value_or(false);
}
