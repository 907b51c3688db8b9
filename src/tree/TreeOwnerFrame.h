#pragma once
// What the note tree view asks of the window that owns it. The main window
// implements it; tests use a recording double. Coordinates are global (screen)
// pixels.
#include <string>

#include "tree/TreeNode.h"

class TreeOwnerFrame {
 public:
  virtual ~TreeOwnerFrame() = default;

  // The selection moved to node (possibly the null node); a folder the view
  // reads again on selection has been read already. Not called when the
  // selection moved because an ancestor of the selected item was collapsed,
  // nor when the view restores a selection.
  virtual void OnTreeSelectionChanged(TreeNode node) = 0;
  // Right button pressed on an item: show the tree's context menu at (x, y) and
  // return the chosen command id, or 0 when the menu was dismissed. A chosen
  // command must run after this returns (queue it), while the view's pointer
  // position still names the right-clicked item.
  virtual int ShowTreeMenuAndPost(int x, int y) = 0;
  // Context-menu key: show the tree's context menu at (x, y); the chosen command
  // acts on the selected node.
  virtual void ShowTreeMenu(int x, int y) = 0;
  // A label edit ended. newName is the name now on disk, or "" when nothing was
  // renamed; node's FullPath already ends in the new name.
  virtual void OnTreeLabelEdited(TreeNode node, const std::string& oldLabel,
                                 const std::string& newName) = 0;
};
