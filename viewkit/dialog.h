#pragma once
// Dialogs shown without a nested event loop and awaited. The dialog is opened modal; the awaiting
// coroutine resumes on a later turn of the event loop when it closes, and the dialog is deleted then
// (only hidden when it is marked reusable).
//
//   // a value: the dialog closes itself with viewkit::closeDialog(this, result)
//   std::optional<LightPaymentResult> r = co_await viewkit::showDialog<LightPaymentResult>(new LightPaymentModal(this,
//   ...)); if (!self) co_return;        // the opener may be gone by now
//
//   // a plain QDialog: its result code (QDialog::Accepted / Rejected)
//   int code = co_await viewkit::showDialog(new QMessageBox(...));
//
// Escape, the close button and reject() dismiss the dialog: nullopt / Rejected. A dialog destroyed
// before it closed (for instance with its parent) also counts as dismissed.
//
// Keys, the same in every dialog shown here: a cashier's Enter (typed, or the end of a scanned code) never
// presses a button. No button is a default (autoDefault off, also for buttons made while the dialog is
// open); Enter goes to the focused input alone (a count field takes its count, a field moves the focus on
// where its dialog says so) and otherwise does nothing, whichever button has the focus. Escape does what a
// tap outside does: it dismisses the dialog (reject()), unless the dialog is marked not dismissible.
//
// Taps (dialog_barrier.h): a tap outside a dismissible dialog dismisses it, and nothing below it is reached
// meanwhile; the second tap of a double tap whose first tap closed a dialog is never delivered to what the
// dialog uncovered.

#include <QDialog>
#include <QPointer>

#include <any>
#include <optional>

#ifndef Q_MOC_RUN
#include <QCoro/QCoroTask>
#endif

namespace viewkit {

struct DialogOutcome {
    int code = QDialog::Rejected;
    std::any value;  // what closeDialog() gave
};

// Closes `dialog` as accepted with `value`, the result of the showDialog<T> that shows it.
void closeDialog(QDialog* dialog, std::any value);

// Opens the dialog (modal, no nested loop) and resumes when it closes.
QCoro::Task<DialogOutcome> showDialogOutcome(QDialog* dialog);

inline QCoro::Task<int> showDialog(QDialog* dialog) {
    DialogOutcome o = co_await showDialogOutcome(dialog);
    co_return o.code;
}

template <typename T>
QCoro::Task<std::optional<T>> showDialog(QDialog* dialog) {
    DialogOutcome o = co_await showDialogOutcome(dialog);
    if (auto* v = std::any_cast<T>(&o.value)) co_return *v;
    co_return std::nullopt;
}

// Marks a dialog that is hidden, not deleted, when it closes: its owner keeps it and shows it again (a
// dialog that is costly to build, built once). What it closed with is not kept for the next showing.
void setReusable(QDialog* dialog, bool reusable);
bool isReusable(const QDialog* dialog);

// Marks a dialog that neither a tap outside nor Escape closes (it closes through its own buttons).
void setDismissible(QDialog* dialog, bool dismissible);
bool isDismissible(const QDialog* dialog);

// The dialogs open now, oldest first (tests find and drive them).
QList<QDialog*> openDialogs();

}  // namespace viewkit
