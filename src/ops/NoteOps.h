#pragma once
// Deleting, copying and moving folders and documents of the note tree (commands
// ID_DELETE, ID_COPY_TO_FOLDER, ID_MOVE_TO_FOLDER). The main window routes the
// commands here; their enable rule is TreeCommands::CanActOnTarget (the target
// is not the top item).
#include <string>

#include "tree/TreeNode.h"

class OpsHost;

namespace NoteOps {

// ID_DELETE: deletes the tree's target node when the tree has the focus (never while
// a text box has it), then forgets the pointer position.
void OnDelete(OpsHost& host);
// ID_COPY_TO_FOLDER / ID_MOVE_TO_FOLDER: asks for the destination folder, then copies / moves the target
// node there; then forgets the pointer position.
void OnCopyToFolder(OpsHost& host);
void OnMoveToFolder(OpsHost& host);

// The operations themselves, for callers that already know the nodes.
void DeleteNode(OpsHost& host, const TreeNode& target, const TreeNode& selected);
void CopyToFolder(OpsHost& host, const TreeNode& target);
void MoveToFolder(OpsHost& host, const TreeNode& target, const TreeNode& selected);
// A tree entry (source) dropped on a folder: the move or copy above with that
// folder for the dialog's answer, the same questions and checks.
void DropOnFolder(OpsHost& host, const std::string& source, const std::string& folder,
                  bool copy);

}  // namespace NoteOps
