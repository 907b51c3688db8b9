#pragma once
// Shown while a delete or copy of a folder runs: the wait cursor at once, and a
// progress window naming the entry at hand once the work has lasted longer than
// a moment. Between entries the window is repainted; no input is taken, so no
// command can start while the tree is being changed on disk.
#include <QElapsedTimer>
#include <memory>
#include <string>
#include <string_view>

#include "fs/FileOps.h"

class QProgressDialog;
class QWidget;

class BusyIndicator {
 public:
  BusyIndicator(QWidget* window, std::string caption);
  ~BusyIndicator();
  BusyIndicator(const BusyIndicator&) = delete;
  BusyIndicator& operator=(const BusyIndicator&) = delete;

  // Called for every entry handled.
  void Step(std::string_view name);
  // Step as the callback the recursive file operations take.
  Directory::Progress Callback() {
    return [this](std::string_view name) { Step(name); };
  }

  // How long the work runs before the progress window appears (milliseconds);
  // tests set 0. Returns the previous value.
  static int SetShowDelay(int milliseconds);
  // How many progress windows have been shown so far (for tests).
  static int WindowsShown();
  // Whether work is under way: its repaints handle events, and nothing may
  // change the tree meanwhile.
  static bool Active();

 private:
  QWidget* window_;
  std::string caption_;
  QElapsedTimer started_;
  QElapsedTimer lastPaint_;
  std::unique_ptr<QProgressDialog> dialog_;
};
