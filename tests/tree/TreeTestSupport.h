#pragma once
// Shared by the tree's widget tests: a recording owner frame and small helpers
// to reach nodes and points.
#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>
#include <functional>
#include <string>
#include <vector>

#include "tree/CQLTreeView.h"
#include "tree/TreeNode.h"
#include "tree/TreeOwnerFrame.h"

class RecordingOwner : public TreeOwnerFrame {
 public:
  struct MenuCall {
    int x, y;
    std::string target;  // full path of the drop-highlighted item while the menu was open
  };
  struct LabelEdit {
    std::string path, oldLabel, newName;
  };

  explicit RecordingOwner(CQLTreeView* view) : view_(view) {}

  void OnTreeSelectionChanged(TreeNode node) override {
    selections.push_back(node.FullPath());
    if (onSelection) onSelection(node);
  }
  int ShowTreeMenuAndPost(int x, int y) override {
    std::string highlighted;
    for (QTreeWidgetItemIterator it(view_); *it != nullptr; ++it)
      if (view_->IsDropHighlighted(TreeNode(view_, *it)))
        highlighted = TreeNode(view_, *it).FullPath();
    menuCalls.push_back({x, y, highlighted});
    return menuAnswer;
  }
  void ShowTreeMenu(int x, int y) override { keyMenuCalls.push_back({x, y, {}}); }
  void OnTreeLabelEdited(TreeNode node, const std::string& oldLabel,
                         const std::string& newName) override {
    labelEdits.push_back({node.FullPath(), oldLabel, newName});
  }

  std::vector<std::string> selections;
  std::vector<MenuCall> menuCalls;
  std::vector<MenuCall> keyMenuCalls;
  std::vector<LabelEdit> labelEdits;
  int menuAnswer = 0;
  std::function<void(TreeNode)> onSelection;

 private:
  CQLTreeView* view_;
};

// The labels of a node's children, in tree order.
inline std::vector<std::string> ChildLabels(const TreeNode& node) {
  std::vector<std::string> labels;
  for (TreeNode c = node.FirstChild(); c.IsValid(); c = c.NextSibling()) labels.push_back(c.Text());
  return labels;
}

// Viewport points of an item's parts.
inline QPoint LabelPoint(CQLTreeView& view, const TreeNode& node) {
  return view.LabelRect(node.Item()).center();
}
inline QPoint ButtonPoint(CQLTreeView& view, const TreeNode& node) {
  QRect row = view.visualItemRect(node.Item());
  return QPoint(row.left() - view.indentation() / 2, row.center().y());
}
