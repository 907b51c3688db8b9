#pragma once
// The tree inside the folder and path selection dialogs. The dialog connects to
// currentItemChanged and calls TakeSelection.
#include <string_view>

#include "tree/NoteTreeWidget.h"

class ClassQLTreeCtrl : public NoteTreeWidget {
  Q_OBJECT

 public:
  explicit ClassQLTreeCtrl(QWidget* parent = nullptr);

  // On an empty control: the top item, the branch down to pathToSelect; only
  // when that path is found is it selected and refreshed.
  void LoadTree(std::string_view rootPath, std::string_view pathToSelect, bool withDocuments);

  // After a selection change: the selected node. A folder chosen is read again,
  // so what was added on disk meanwhile shows; not one selected because its
  // branch was collapsed.
  TreeNode TakeSelection(bool withDocuments);
};
