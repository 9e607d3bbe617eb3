#pragma once
// What stands between a dialog shown with showDialog (dialog.h) and the screen below it.
//
// A dismissible dialog has a barrier of its own, the way a touch dialog has one: the window system does not
// block the screen below (a press on a window it blocks reaches no one, so a tap outside could not close the
// dialog), and instead, while the dialog is on top, a press anywhere outside it dismisses it and goes no
// further, and no other press, release, wheel turn or key reaches the screen below. A dialog that is not
// dismissible is modal in the window system's own way.
//
// Whatever closed it: a press that lands where a dialog was, within the double-tap interval after the
// release that closed it, is the second tap of a double tap and is swallowed with its release (a double tap
// on "Confirmar pago" must not also press the button that lay under it).
//
// The rules live in one filter on the application, which sees each event on its way to a window and to a
// widget.

class QDialog;

namespace viewkit::dialogbarrier {

// Shows the dialog with its barrier (dismissible) or modal (not dismissible).
void show(QDialog* dialog);
// The dialog is closing (it is hidden, not yet deleted): the window below it becomes the active one again.
void closing(QDialog* dialog);

}  // namespace viewkit::dialogbarrier
