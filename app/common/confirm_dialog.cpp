/*
 * Asks a yes/no question in a dialog and gives the answer as a bool that a coroutine can await.
 * makeConfirmDialog lays out the widgets and has each button close the dialog with a bool wrapped
 * in std::any; askConfirmation shows that dialog and waits for the value. Both ends must keep to
 * bool, the type that showDialog is asked for.
 */
#include "common/confirm_dialog.h"

#include "common/form_palette.h"
#include "viewkit/dialog.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QDialog* makeConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& cancelLabel,
                           const QString& acceptLabel, const QColor& acceptColour) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName("ConfirmDialog");
    dialog->setWindowTitle(title);
    dialog->setMinimumWidth(420);
    // The selector names the dialog's object name, so the background does not spread to the child
    // widgets; the two names must change together.
    dialog->setStyleSheet(QString("QDialog#ConfirmDialog { background: %1; }").arg(formpalette::kSurface.name()));
    auto* col = new QVBoxLayout(dialog);
    col->setContentsMargins(24, 22, 24, 18);
    col->setSpacing(14);
    auto* heading = new QLabel(title, dialog);
    heading->setObjectName("ConfirmDialogTitle");
    heading->setStyleSheet("color: white; font-size: 20px; font-weight: bold;");
    col->addWidget(heading);
    auto* body = new QLabel(text, dialog);
    body->setObjectName("ConfirmDialogText");
    body->setWordWrap(true);
    body->setStyleSheet(QString("color: %1; font-size: 15px;").arg(formpalette::kMuted.name()));
    col->addWidget(body);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* cancel = new QPushButton(cancelLabel, dialog);
    cancel->setObjectName("ConfirmDialogCancel");
    cancel->setMinimumSize(120, 44);
    cancel->setStyleSheet("QPushButton { color: white; background: transparent; border: 1px solid #5A6B7D;"
                          " border-radius: 8px; font-size: 15px; padding: 0 16px; }");
    auto* accept = new QPushButton(acceptLabel, dialog);
    accept->setObjectName("ConfirmDialogAccept");
    accept->setMinimumSize(120, 44);
    // name() writes the colour as #rrggbb, so any transparency in acceptColour is dropped:
    // QColor(200, 0, 0, 128) becomes #c80000.
    accept->setStyleSheet(QString("QPushButton { color: white; background: %1; border: none; border-radius: 8px;"
                                  " font-size: 15px; font-weight: bold; padding: 0 16px; }")
                              .arg(acceptColour.name()));
    row->addWidget(cancel);
    row->addWidget(accept);
    col->addLayout(row);
    QObject::connect(cancel, &QPushButton::clicked, dialog, [dialog] { viewkit::closeDialog(dialog, std::any(false)); });
    QObject::connect(accept, &QPushButton::clicked, dialog, [dialog] { viewkit::closeDialog(dialog, std::any(true)); });
    return dialog;
}

QCoro::Task<bool> askConfirmation(QWidget* parent, QString title, QString text, QString cancelLabel, QString acceptLabel,
                                  QColor acceptColour) {
    QDialog* dialog = makeConfirmDialog(parent, title, text, cancelLabel, acceptLabel, acceptColour);
    std::optional<bool> answer = co_await viewkit::showDialog<bool>(dialog);
    // No value, as opposed to a false one, also counts as a refusal, so the caller goes ahead only
    // on an explicit acceptance.
    co_return answer.value_or(false);
}
