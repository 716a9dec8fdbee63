#pragma once

// Keeps a dialog open on Escape: the program's dialogs end only through their own buttons and
// the window's close.

class QDialog;

namespace tunelet {

// Escape, pressed anywhere in `dialog`, does nothing; the filter goes with the dialog.
void KeepOpenOnEscape(QDialog& dialog);

} // namespace tunelet
