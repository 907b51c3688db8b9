/*
 * Loads a branch down to a wanted path, then reads folders from disk again as the selection
 * reaches them.
 */
#include "tree/ClassQLTreeCtrl.h"

ClassQLTreeCtrl::ClassQLTreeCtrl(QWidget* parent) : NoteTreeWidget(parent) {}

void ClassQLTreeCtrl::LoadTree(std::string_view rootPath, std::string_view pathToSelect,
                               bool withDocuments) {
  TreeNode top = AddRootNode(rootPath);
  TreeNode selected = top.SyncWithDisk(pathToSelect, withDocuments, false);
  // A path not found selects nothing: the top item stays unread until chosen.
  if (selected.IsNull()) return;
  SelectItem(selected.Item());
  selected.Refresh(true, withDocuments);
}

TreeNode ClassQLTreeCtrl::TakeSelection(bool withDocuments) {
  const TreeNode node = SelectedNode();
  if (node.IsFolder()) {
    if (!IsSelectionByCollapse()) node.Refresh(true, withDocuments);
    // The collapse mark is spent on one folder selection; left set, it would keep the next chosen
    // folder from being read again.
    ClearSelectionByCollapse();
  }
  return node;
}
