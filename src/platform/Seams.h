#pragma once
// What a window asks of the world around it: questions and messages answered,
// modal dialogs run, files and addresses opened by the desktop. Each main
// window is given its own (the desktop's in the program, a script in a test),
// so two windows, or a test and a window, never answer each other's questions.
// This is the one route of Prompt::Show, ModalDialog::Run and Shell::Open: the
// seams of the asking window (Seams::Of), else the desktop's own.
#include <functional>
#include <string>

#include "prompts/Prompt.h"

class QDialog;
class QWidget;

class Seams {
 public:
  virtual ~Seams() = default;
  // A message box: the button pressed (Prompt::IDOK, IDYES, ...).
  virtual int Ask(const Prompt::Request& request) = 0;
  // A modal dialog: QDialog::Accepted or QDialog::Rejected.
  virtual int RunDialog(QDialog& dialog) = 0;
  // The desktop's "open" of a local path or an address: false when it could
  // not be handed over; failedLater runs on the window's thread when the
  // desktop's handler tells afterwards that it could not open it.
  virtual bool Open(const std::string& target, const std::function<void()>& failedLater) = 0;

  // Gives a window its seams; nullptr takes them away (as does the window's
  // end). Attached to no window, they answer for every window that has none
  // and for requests made before any window: a test process uses that to
  // catch questions no script expects.
  static void Attach(QWidget* window, Seams* seams);
  // The seams of the window a widget is in, or nullptr.
  static Seams* Of(const QWidget* widget);
  // Makes Prompt::Show ask through the seams: done once, at start-up (and by
  // the first Attach); requests of a window without seams go to the desktop.
  static void Plug();
};

// The desktop's own: a Qt message box, the dialog's exec(), the desktop's
// handler of the file or address.
class DesktopSeams : public Seams {
 public:
  int Ask(const Prompt::Request& request) override;
  int RunDialog(QDialog& dialog) override;
  bool Open(const std::string& target, const std::function<void()>& failedLater) override;
};
