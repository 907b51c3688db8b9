#include "tree/TreeCommands.h"

#include "prompts/CommandIds.h"

namespace TreeCommands {

void OnNewFolder(TreeViewRef tree) {
  tree.NewFolder();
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
  return commandId == ID_NEW_FOLDER || commandId == ID_NEW_DOCUMENT || commandId == ID_RENAME;
}

bool HasTargetRule(int commandId) {
  return commandId >= ID_RENAME && commandId <= ID_MOVE_TO_FOLDER;
}

bool Run(int commandId, TreeViewRef tree) {
  switch (commandId) {
    case ID_NEW_FOLDER: OnNewFolder(tree); return true;
    case ID_NEW_DOCUMENT: OnNewDocument(tree); return true;
    case ID_RENAME: OnRename(tree); return true;
    default: return false;
  }
}

}  // namespace TreeCommands
