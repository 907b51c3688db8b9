#pragma once
// Answers the modal dialogs of one window (ModalDialog::Run) with steps given
// in order while it lives. Each dialog is shown first (so it fills itself as on
// screen), then handed to its step; the dialog's result is what Run returns. A
// dialog with no step left is rejected and counted.
#include <QDialog>
#include <functional>

#include "support/ScriptedSeams.h"

class DialogScript {
 public:
  using Step = std::function<void(QDialog&)>;
  explicit DialogScript(QWidget* window) : window_(window), seams_(ScriptedSeams::Acquire(window)) {}
  ~DialogScript() { ScriptedSeams::Release(window_); }
  DialogScript(const DialogScript&) = delete;
  DialogScript& operator=(const DialogScript&) = delete;

  DialogScript& Then(Step step);
  // A step that takes the dialog's place, unshown: what it returns is the
  // dialog's result.
  DialogScript& ThenAnswer(ScriptedSeams::Step step) {
    seams_.Then(std::move(step));
    return *this;
  }
  int Runs() const { return seams_.dialogs; }
  int Unanswered() const { return seams_.unansweredDialogs; }
  int Pending() const { return seams_.PendingSteps(); }

 private:
  QWidget* window_;
  ScriptedSeams& seams_;
};

// The desktop's "open" of one window recorded while it lives (and answered as
// handed over).
class OpenRecorder {
 public:
  explicit OpenRecorder(QWidget* window)
      : opened(ScriptedSeams::Acquire(window).opened), window_(window) {}
  ~OpenRecorder() { ScriptedSeams::Release(window_); }
  OpenRecorder(const OpenRecorder&) = delete;
  OpenRecorder& operator=(const OpenRecorder&) = delete;

  const std::vector<std::string>& opened;

 private:
  QWidget* window_;
};
