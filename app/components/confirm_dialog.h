#pragma once
// A question with two answers, awaited: "yes" only from the confirming button; the other button, Escape
// and closing the dialog all answer no.
//
//   bool yes = co_await askConfirmation(this, "Cerrar sucursal", "¿Estás seguro...?", "Cancelar", "Cerrar Sucursal",
//   kRed); if (!self) co_return;

#include <QColor>
#include <QString>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

class QDialog;
class QWidget;

// The dialog itself (objectName "ConfirmDialog"; buttons "ConfirmDialogCancel" and "ConfirmDialogAccept").
QDialog* makeConfirmDialog(QWidget* parent, const QString& title, const QString& text, const QString& cancelLabel,
                           const QString& acceptLabel, const QColor& acceptColour);

QCoro::Task<bool> askConfirmation(QWidget* parent, QString title, QString text, QString cancelLabel,
                                  QString acceptLabel, QColor acceptColour);
