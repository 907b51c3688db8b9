#include "support/ScriptedSeams.h"

#include <QCoreApplication>
#include <QWidget>
#include <map>
#include <memory>

namespace {

struct Shared {
  std::unique_ptr<ScriptedSeams> own;  // null: the window's own seams
  ScriptedSeams* seams = nullptr;
  int users = 0;
};

std::map<const QWidget*, Shared>& Registry() {
  static std::map<const QWidget*, Shared> registry;
  return registry;
}

}  // namespace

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
  if (steps_.empty()) {
    ++unansweredDialogs;
    dialog.setResult(QDialog::Rejected);
    return QDialog::Rejected;
  }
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

ScriptedSeams& ScriptedSeams::Acquire(QWidget* window) {
  // Seams of no window would answer for every window.
  if (window == nullptr) qFatal("A script answers for a window; none was named.");
  Shared& shared = Registry()[window];
  if (shared.users++ == 0) {
    // A window made with scripted seams of its own keeps them.
    shared.seams = dynamic_cast<ScriptedSeams*>(Seams::Of(window));
    if (shared.seams == nullptr) {
      shared.own = std::make_unique<ScriptedSeams>();
      shared.seams = shared.own.get();
      Seams::Attach(window, shared.seams);
    }
  }
  return *shared.seams;
}

void ScriptedSeams::Release(QWidget* window) {
  const auto found = Registry().find(window);
  if (found == Registry().end() || --found->second.users > 0) return;
  // The window may be gone already; its seams went with it.
  if (found->second.own) Seams::Attach(window, nullptr);
  Registry().erase(found);
}
