#pragma once
// A main window's seams for a test: every message box it asks for is recorded
// (caption, text, buttons) and answered from a queue, every modal dialog is
// shown and handed to the next step, and every "open" is recorded instead of
// reaching the desktop. Passed to the window, they answer for it alone.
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
  void Clear() {
    asked.clear();
    answers_.clear();
    unanswered = 0;
  }

  std::vector<Prompt::Request> asked;
  int unanswered = 0;      // questions with no answer queued (answered Cancel/No)
  int dialogs = 0;         // dialogs run
  std::vector<std::string> opened;
  // How the desktop's "open" goes: handed over (true) or not; and, handed
  // over, whether the desktop then tells that it failed.
  bool openHandedOver = true;
  bool openFailsLater = false;

  int Ask(const Prompt::Request& request) override;
  int RunDialog(QDialog& dialog) override;
  bool Open(const std::string& target, const std::function<void()>& failedLater) override;

 private:
  std::deque<int> answers_;
  std::deque<Step> steps_;
};
