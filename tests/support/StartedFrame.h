#pragma once
// The main window of a test, shown and active, with its own seams: the
// questions it asks and the dialogs it runs go to them.
#include <QApplication>
#include <memory>
#include <string>

#include "app/CMainFrame.h"
#include "platform/Seams.h"

inline std::unique_ptr<CMainFrame> StartFrame(const std::string& root, Seams& seams) {
  auto frame = std::make_unique<CMainFrame>(root, "/", &seams);
  frame->show();
  QApplication::setActiveWindow(frame.get());
  return frame;
}

// A settings file that names only the selection.
inline std::string SelectionSettings(const std::string& selected) {
  return "[Directory]\nSelected=" + selected + "\n";
}
