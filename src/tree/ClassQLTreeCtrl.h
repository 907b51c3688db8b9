#pragma once
// The tree inside the folder and path selection dialogs. The dialog connects to
// currentItemChanged; when the new item is a folder it refreshes it unless
// IsSelectionByCollapse() is true, then calls ClearSelectionByCollapse().
#include <string_view>

#include "tree/TreeControl.h"

class ClassQLTreeCtrl : public TreeControl {
  Q_OBJECT

 public:
  explicit ClassQLTreeCtrl(QWidget* parent = nullptr);

  // On an empty control: the top item, the branch down to pathToSelect; only
  // when that path is found is it selected and refreshed.
  void LoadTree(std::string_view rootPath, std::string_view pathToSelect, bool withDocuments);
};
