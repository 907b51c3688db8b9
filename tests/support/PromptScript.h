#pragma once
// The message boxes of one window (and of the widgets and dialogs in it) for
// the lifetime of the object: every box asked for is recorded (caption, text,
// buttons, icon, window) and answered from a queue of answers. A box asked for
// with no answer queued counts in `Unanswered()` and is answered with
// Cancel/No (OK where OK is all it offers).
#include <string>
#include <vector>

#include "prompts/Prompt.h"
#include "support/ScriptedSeams.h"

class PromptScript {
 public:
  explicit PromptScript(QWidget* window) : window_(window), seams_(ScriptedSeams::Acquire(window)) {}
  ~PromptScript() { ScriptedSeams::Release(window_); }
  PromptScript(const PromptScript&) = delete;
  PromptScript& operator=(const PromptScript&) = delete;

  PromptScript& Answer(int result) {
    seams_.Answer(result);
    return *this;
  }
  const std::vector<Prompt::Request>& Asked() const { return seams_.asked; }
  int Unanswered() const { return seams_.unanswered; }
  int Pending() const { return seams_.PendingAnswers(); }
  void Clear() { seams_.Clear(); }

 private:
  QWidget* window_;
  ScriptedSeams& seams_;
};
