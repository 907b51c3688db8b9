#include "tree/TreeCommands.h"

#include "tree/CQLTreeView.h"

namespace TreeCommands {

void OnNewFolder(CQLTreeView& tree) {
  tree.NewFolder();
  tree.ForgetPointer();
}

void OnNewDocument(CQLTreeView& tree) {
  tree.NewDocument();
  tree.ForgetPointer();
}

void OnRename(CQLTreeView& tree) {
  // The pointer position stays: the edit that follows uses it.
  tree.Rename();
}

bool CanActOnTarget(const CQLTreeView& tree) { return !tree.IsTargetRoot(); }

}  // namespace TreeCommands
