#pragma once
// Every modal dialog of the program is started through RunModal, so tests can
// answer it with a script (fill the dialog, then accept or reject) instead of a
// user.
#include <functional>

class QDialog;

namespace ModalDialog {

using Runner = std::function<int(QDialog& dialog)>;
Runner SetRunner(Runner runner);  // returns the one it replaces; empty = exec()
int Run(QDialog& dialog);         // QDialog::Accepted or QDialog::Rejected
// Closes every open dialog, message box and menu as if cancelled: the program
// is ending without questions, and a nested dialog must not keep it alive.
void RejectAll();

}  // namespace ModalDialog
