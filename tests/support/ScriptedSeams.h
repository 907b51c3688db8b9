#pragma once
// A window's seams for a test: every message box it asks for is recorded
// (caption, text, buttons, window) and answered from a queue, every modal
// dialog is handed to the next step, and every "open" is recorded instead of
// reaching the desktop. Attached to one window, they answer for it alone.
//
// A test either gives a window its own (a main window takes them when made),
// or names the window to PromptScript, DialogScript or OpenRecorder, which
// share the one ScriptedSeams of that window while any of them lives.
#include <QDialog>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "platform/Seams.h"

class ScriptedSeams : public Seams {
 public:
  using Step = std::function<int(QDialog&)>;

  ScriptedSeams& Answer(int result) {
    answers_.push_back(result);
    return *this;
  }
  ScriptedSeams& Then(Step step) {
    steps_.push_back(std::move(step));
    return *this;
  }

  const std::vector<Prompt::Request>& Asked() const { return asked; }
  int Unanswered() const { return unanswered; }
  int PendingAnswers() const { return static_cast<int>(answers_.size()); }
  int PendingSteps() const { return static_cast<int>(steps_.size()); }
  void Clear() {
    asked.clear();
    answers_.clear();
    unanswered = 0;
  }

  std::vector<Prompt::Request> asked;
  int unanswered = 0;         // questions with no answer queued (answered Cancel/No)
  int dialogs = 0;            // dialogs run
  int unansweredDialogs = 0;  // dialogs run with no step left (rejected)
  std::vector<std::string> opened;
  // How the desktop's "open" goes: handed over (true) or not; and, handed
  // over, whether the desktop then tells that it failed.
  bool openHandedOver = true;
  bool openFailsLater = false;

  int Ask(const Prompt::Request& request) override;
  int RunDialog(QDialog& dialog) override;
  bool Open(const std::string& target, const std::function<void()>& failedLater) override;

  // The scripted seams of window, attached on the first call for it (or the
  // ScriptedSeams the window was given when made); Release undoes one
  // Acquire, and the last one detaches what Acquire attached.
  static ScriptedSeams& Acquire(QWidget* window);
  static void Release(QWidget* window);

 private:
  std::deque<int> answers_;
  std::deque<Step> steps_;
};
