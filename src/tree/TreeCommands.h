#pragma once
// The tree's own commands, as the window runs them: new folder, new document
// and rename at the target node (the item under the last right-click, else
// the selected one), and their enable rule.
class CQLTreeView;

namespace TreeCommands {

void OnNewFolder(CQLTreeView& tree);    // ID_NEW_FOLDER: NewFolder, then ForgetPointer
void OnNewDocument(CQLTreeView& tree);  // ID_NEW_DOCUMENT: NewDocument, then ForgetPointer
void OnRename(CQLTreeView& tree);       // ID_RENAME: Rename (the pointer stays for the edit)
// Enable rule of ID_RENAME to ID_MOVE_TO_FOLDER: the target is not the top item.
bool CanActOnTarget(const CQLTreeView& tree);

}  // namespace TreeCommands
