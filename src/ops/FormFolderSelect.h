#pragma once
// The dialog in which the destination folder of a copy or move is picked: the
// folders of the root directory (never documents), opened with a given folder
// selected.
#include "ops/TreePickerDialog.h"

class FormFolderSelect : public TreePickerDialog {
  Q_OBJECT

 public:
  explicit FormFolderSelect(QWidget* parent = nullptr);

  void SetSelectedPath(const std::string& path) { SetStartPath(path); }
};
