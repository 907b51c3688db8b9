#pragma once
// Replaces the message-box display for the lifetime of the object: every box the
// program asks for is recorded (caption, text, buttons, icon) and answered from a
// queue of answers. A box asked for with no answer queued fails the check
// `Unanswered()` and is answered with Cancel/No.
#include <deque>
#include <string>
#include <vector>

#include "prompts/Prompt.h"

class PromptScript {
 public:
  PromptScript();
  ~PromptScript();
  PromptScript(const PromptScript&) = delete;
  PromptScript& operator=(const PromptScript&) = delete;

  PromptScript& Answer(int result) {
    answers_.push_back(result);
    return *this;
  }
  const std::vector<Prompt::Request>& Asked() const { return asked_; }
  int Unanswered() const { return unanswered_; }
  int Pending() const { return static_cast<int>(answers_.size()); }
  void Clear() {
    asked_.clear();
    answers_.clear();
    unanswered_ = 0;
  }

 private:
  std::vector<Prompt::Request> asked_;
  std::deque<int> answers_;
  int unanswered_ = 0;
  Prompt::Handler previous_;
};
