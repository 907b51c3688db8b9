/*
 * Carries out the tree's new-folder, new-document and rename commands on the handle it is given;
 * Run returns false for other ids.
 */
#include "tree/TreeViewRef.h"

namespace TreeCommands {

void OnNewFolder(TreeViewRef tree) {
  tree.NewFolder();
  // After a right click the pointer position names the clicked item, so it is dropped only
  // afterwards.
  tree.ForgetPointer();
}

void OnNewDocument(TreeViewRef tree) {
  tree.NewDocument();
  tree.ForgetPointer();
}

void OnRename(TreeViewRef tree) {
  // The pointer position stays: the edit that follows uses it.
  tree.Rename();
}

bool CanActOnTarget(TreeViewRef tree) { return !tree.IsTargetRoot(); }

bool Handles(int commandId) {
  return commandId == kNewFolder || commandId == kNewDocument || commandId == kRename;
}

// Relies on the ids' numeric order.
bool HasTargetRule(int commandId) { return commandId >= kRename && commandId <= kMoveToFolder; }

bool Run(int commandId, TreeViewRef tree) {
  switch (commandId) {
    case kNewFolder: OnNewFolder(tree); return true;
    case kNewDocument: OnNewDocument(tree); return true;
    case kRename: OnRename(tree); return true;
    default: return false;
  }
}

}  // namespace TreeCommands
