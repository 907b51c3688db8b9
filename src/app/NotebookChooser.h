#pragma once
// The folder dialog of --choose: which folder to open as the notebook.
#include <string>

class QWidget;

namespace NotebookChooser {
// Qt's own dialog (Japanese with Qt's translation), folders only, starting in
// startFolder. Empty when cancelled.
std::string Ask(QWidget* parent, const std::string& startFolder);
}  // namespace NotebookChooser
