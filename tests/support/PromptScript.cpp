/*
 * Installs a Prompt handler that records each request and answers from the front of a queue, and
 * restores the previous handler on destruction.
 */
#include "support/PromptScript.h"

PromptScript::PromptScript() {
  previous_ = Prompt::SetHandler([this](const Prompt::Request& request) {
    asked_.push_back(request);
    if (answers_.empty()) {
      ++unanswered_;
      return request.buttons == Prompt::YesNo ? int(Prompt::IDNO) : int(Prompt::IDCANCEL);
    }
    int answer = answers_.front();
    answers_.pop_front();
    return answer;
  });
}

PromptScript::~PromptScript() { Prompt::SetHandler(std::move(previous_)); }
