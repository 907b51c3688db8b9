#pragma once
// Every modal dialog of the program is started through Run: by the seams of
// the window it belongs to (platform/Seams.h), else by its own exec().
class QDialog;

namespace ModalDialog {

int Run(QDialog& dialog);  // QDialog::Accepted or QDialog::Rejected
// The program is ending without questions: every open dialog, message box and
// menu is closed as if cancelled, and none opens from now on (Run rejects at
// once), so no nested dialog keeps the program alive.
// EndAll(false) lets dialogs open again (the window that was ending is gone).
void EndAll(bool ending = true);
bool Ending();

}  // namespace ModalDialog
