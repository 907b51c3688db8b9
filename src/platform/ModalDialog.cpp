#include "platform/ModalDialog.h"

#include <QApplication>
#include <QDialog>
#include <QWidget>

namespace {
ModalDialog::Runner& Current() {
  static ModalDialog::Runner runner;
  return runner;
}
}  // namespace

ModalDialog::Runner ModalDialog::SetRunner(Runner runner) {
  Runner previous = std::move(Current());
  Current() = std::move(runner);
  return previous;
}

int ModalDialog::Run(QDialog& dialog) {
  if (Current()) return Current()(dialog);
  return dialog.exec();
}

void ModalDialog::RejectAll() {
  while (QWidget* popup = QApplication::activePopupWidget()) {
    if (!popup->close()) break;
  }
  for (QWidget* window : QApplication::topLevelWidgets())
    if (auto* dialog = qobject_cast<QDialog*>(window); dialog != nullptr && dialog->isVisible())
      dialog->reject();
}
