#include "platform/ModalDialog.h"

#include <QDialog>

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
