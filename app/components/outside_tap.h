#pragma once
// A tap outside a dialog closes it (as dismissed), the way touch dialogs behave; dialogs that must not
// close that way simply do not ask for it.
//
//   dismissOnOutsideTap(dialog);   // before showing it

class QDialog;

void dismissOnOutsideTap(QDialog* dialog);
