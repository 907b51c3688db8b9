/*
 * Forwards calls to one CQLTreeView and keeps no state but a pointer to it, so copies are cheap
 * and act on the same view. The methods are const because they change the view, not the handle.
 */
#pragma once
// The handle through which the main window, the note operations, the manuscript
// and link opening reach the note tree. It holds only the view; make one for each
// use and drop it.
#include <QIcon>
#include <QList>
#include <string>
#include <string_view>

#include "tree/CQLTreeView.h"
#include "tree/TreeNode.h"

class TreeOwnerFrame;

class TreeViewRef {
 public:
  // A null view is stored unchecked; only View and MakeNewDocumentName may then be called.
  explicit TreeViewRef(CQLTreeView* view) : view_(view) {}
  explicit TreeViewRef(CQLTreeView& view) : view_(&view) {}

  CQLTreeView* View() const { return view_; }

  TreeNode RootNode() const { return view_->RootNode(); }
  TreeNode SelectedNode() const { return view_->SelectedNode(); }
  void SelectNode(const TreeNode& node) const { view_->SelectNode(node); }
  // By the owner frame's contract, a restored selection is not reported through
  // OnTreeSelectionChanged.
  void RestoreSelection(const TreeNode& node) const { view_->RestoreSelection(node); }
  void RemoveNode(const TreeNode& node) const { view_->RemoveNode(node); }
  TreeNode TargetNode() const { return view_->TargetNode(); }
  bool IsTargetRoot() const { return view_->IsTargetRoot(); }
  void ForgetPointer() const { view_->ForgetPointer(); }
  bool HasFocus() const { return view_->HasFocus(); }
  bool IsEditingLabel() const { return view_->IsEditingLabel(); }
  void SetOwnerFrame(TreeOwnerFrame* frame) const { view_->SetOwnerFrame(frame); }
  void SetImageList(const QList<QIcon>& images) const { view_->SetImageList(images); }
  void LoadTree(std::string_view rootPath, std::string_view pathToSelect,
                bool withDocuments) const {
    view_->LoadTree(rootPath, pathToSelect, withDocuments);
  }
  void ShowPath(std::string_view path, bool withDocuments, bool ignoreCase) const {
    view_->ShowPath(path, withDocuments, ignoreCase);
  }
  void NewFolder() const { view_->NewFolder(); }
  void NewDocument() const { view_->NewDocument(); }
  std::string MakeNewDocumentName(std::string_view directory) const {
    // Static in the view class, so it gets the directory but no view, selection or target node.
    return CQLTreeView::MakeNewDocumentName(directory);
  }
  void Rename() const { view_->Rename(); }

 private:
  // Not owned: the handle never deletes the view, which must outlive every copy that is still
  // used.
  CQLTreeView* view_;
};
