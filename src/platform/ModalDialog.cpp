/*
 * Starts dialogs through one gate: once EndAll sets the flag, Run rejects without showing anything
 * until EndAll(false) clears it.
 */
#include "platform/ModalDialog.h"

#include "platform/Seams.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace {
bool& EndingFlag() {
  static bool ending = false;
  return ending;
}
}  // namespace

int ModalDialog::Run(QDialog& dialog) {
  if (Ending()) return QDialog::Rejected;
  if (Seams* seams = Seams::Of(&dialog)) return seams->RunDialog(dialog);
  return dialog.exec();
}

bool ModalDialog::Ending() { return EndingFlag(); }

void ModalDialog::EndAll(bool ending) {
  // Set before the closing, so code that runs as a dialog closes cannot start another.
  EndingFlag() = ending;
  if (!ending) return;
  while (QWidget* popup = QApplication::activePopupWidget()) {
    // A popup that refuses to close would stay active and keep this loop going forever.
    if (!popup->close()) break;
  }
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
      dialog->reject();
}
