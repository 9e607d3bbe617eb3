#pragma once
// The dialog that offers a newer release: "Actualización disponible" (dismissible) or "Actualización
// requerida" (mandatory: no "Más tarde", Escape does nothing, and it stays after "Descargar").
// "Descargar" hands the address to the desktop's URL handler; the terminal downloads nothing itself.
//
//   co_await showWindowsUpdateDialog(this, release);   // completes when the dialog closes

#include "services/windows_update_service.h"

#include <QDialog>

#include <functional>

class QWidget;

QCoro::Task<void> showWindowsUpdateDialog(QWidget* context, WindowsRelease release);

// How "Descargar" opens an address (the desktop's URL handler); tests put a recorder in its place.
using UrlOpener = std::function<bool(const QUrl&)>;
void setUrlOpenerForTesting(UrlOpener opener);

// The check as the signed-in wrapper runs it: fetch, log any failure, and show the dialog while
// `context` is still alive.
QCoro::Task<void> checkForWindowsUpdates(QWidget* context);
