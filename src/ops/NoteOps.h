#pragma once
// Deleting, copying and moving folders and documents of the note tree (commands
// ID_DELETE, ID_COPY_TO_FOLDER, ID_MOVE_TO_FOLDER). The main window routes the
// commands here; their enable rule is TreeCommands::CanActOnTarget (the target
// is not the top item).
#include <string>

#include "tree/TreeNode.h"

struct OpsPanes;

namespace NoteOps {

// ID_DELETE: deletes the tree's target node when the tree has the focus (never while
// a text box has it), then forgets the pointer position.
void OnDelete(const OpsPanes& panes);
// ID_COPY_TO_FOLDER / ID_MOVE_TO_FOLDER: asks for the destination folder, then copies / moves the target
// node there; then forgets the pointer position.
void OnCopyToFolder(const OpsPanes& panes);
void OnMoveToFolder(const OpsPanes& panes);

// The operations themselves, for callers that already know the nodes.
void DeleteNode(const OpsPanes& panes, const TreeNode& target, const TreeNode& selected);
void CopyToFolder(const OpsPanes& panes, const TreeNode& target);
void MoveToFolder(const OpsPanes& panes, const TreeNode& target, const TreeNode& selected);
// A tree entry (source) dropped on a folder: the move or copy above with that
// folder for the dialog's answer, the same questions and checks.
void DropOnFolder(const OpsPanes& panes, const std::string& source, const std::string& folder,
                  bool copy);

}  // namespace NoteOps
