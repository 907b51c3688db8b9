#pragma once
// The main window's handlers and enable rule for the tree commands: route the
// command ids here.
#include "tree/TreeViewRef.h"

namespace TreeCommands {

void OnNewFolder(TreeViewRef tree);    // ID_NEW_FOLDER: NewFolder, then ForgetPointer
void OnNewDocument(TreeViewRef tree);  // ID_NEW_DOCUMENT: NewDocument, then ForgetPointer
void OnRename(TreeViewRef tree);       // ID_RENAME: Rename (the pointer stays for the edit)
// Enable rule of ID_RENAME to ID_MOVE_TO_FOLDER: the target is not the top item.
bool CanActOnTarget(TreeViewRef tree);
// Whether the id is ID_NEW_FOLDER, ID_NEW_DOCUMENT or ID_RENAME (handled here) /
// one of ID_RENAME to ID_MOVE_TO_FOLDER (enable rule).
bool Handles(int commandId);
bool HasTargetRule(int commandId);
// Runs the handler of ID_NEW_FOLDER, ID_NEW_DOCUMENT or ID_RENAME; false for
// any other id.
bool Run(int commandId, TreeViewRef tree);

}  // namespace TreeCommands
