#include "ScriptedSeams.h"

#include <QCoreApplication>


int ScriptedSeams::Ask(const Prompt::Request& request) {
  asked.push_back(request);
  if (answers_.empty()) {
    ++unanswered;
    return request.buttons == Prompt::YesNo ? Prompt::IDNO
           : request.buttons == Prompt::OK  ? Prompt::IDOK
                                            : Prompt::IDCANCEL;
  }
  const int answer = answers_.front();
  answers_.pop_front();
  return answer;
}

int ScriptedSeams::RunDialog(QDialog& dialog) {
  ++dialogs;
  if (steps_.empty()) return QDialog::Rejected;
  Step step = std::move(steps_.front());
  steps_.pop_front();
  // The step fills the dialog as the user would (showing it first where the
  // dialog fills itself when it opens); its answer is the dialog's result.
  const int result = step(dialog);
  dialog.setResult(result);
  return result;
}

bool ScriptedSeams::Open(const std::string& target, const std::function<void()>& failedLater) {
  opened.push_back(target);
  if (openHandedOver && openFailsLater && failedLater)
    QMetaObject::invokeMethod(QCoreApplication::instance(), failedLater, Qt::QueuedConnection);
  return openHandedOver;
}
