/*
 * Wraps each step so that its dialog is exposed on screen before the step runs.
 */
#include "support/DialogScript.h"

#include <QTest>

DialogScript& DialogScript::Then(Step step) {
  seams_.Then([step = std::move(step)](QDialog& dialog) {
    dialog.show();
    if (!QTest::qWaitForWindowExposed(&dialog)) return int(QDialog::Rejected);
    // Stands unless the step sets another result.
    dialog.setResult(QDialog::Rejected);
    step(dialog);
    dialog.hide();
    return dialog.result();
  });
  return *this;
}
