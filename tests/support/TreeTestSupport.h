#pragma once
// Shared by the tree's widget tests: a recording owner frame and small helpers
// to reach nodes and points.
#include <QApplication>
#include <QTest>
#include <QTreeWidgetItem>
#include <functional>
#include <string>
#include <vector>

#include <QTreeWidgetItemIterator>

#include "tree/CQLTreeView.h"
#include "tree/NoteTreeWidget.h"
#include "tree/TreeNode.h"

// Whether the item shows the drop highlight (only while its context menu is
// open): what the delegate paints it by.
inline bool DropHighlighted(const TreeNode& node) {
  return node.Item() != nullptr && node.Item()->data(0, NoteTreeWidget::kDropHighlightRole).toBool();
}

// Takes the place of the main window for a tree: makes the tree the window's
// (SetWindowed) and records what it tells. A right-click menu answered with
// menuAnswer 0 (dismissed) has the pointer forgotten, as the window does.
class RecordingOwner {
 public:
  struct MenuCall {
    int x, y;
    std::string target;  // full path of the drop-highlighted item while the menu was open
  };
  struct LabelEdit {
    std::string path, oldLabel, newName;
  };

  explicit RecordingOwner(CQLTreeView* view) : view_(view) {
    view_->SetWindowed(true);
    QObject::connect(view_, &CQLTreeView::selectionChanged, &context_, [this](TreeNode node, bool) {
      selections.push_back(node.FullPath());
      if (onSelection) onSelection(node);
    });
    QObject::connect(view_, &CQLTreeView::contextMenuRequested, &context_,
                     [this](QPoint at, bool fromMouse) {
                       if (!fromMouse) {
                         keyMenuCalls.push_back({at.x(), at.y(), {}});
                         return;
                       }
                       std::string highlighted;
                       for (QTreeWidgetItemIterator it(view_); *it != nullptr; ++it)
                         if (DropHighlighted(TreeNode(view_, *it)))
                           highlighted = TreeNode(view_, *it).FullPath();
                       menuCalls.push_back({at.x(), at.y(), highlighted});
                       if (menuAnswer == 0) view_->ForgetPointer();
                     });
    QObject::connect(view_, &CQLTreeView::labelEdited, &context_,
                     [this](TreeNode node, const std::string& oldLabel, const std::string& newName) {
                       labelEdits.push_back({node.FullPath(), oldLabel, newName});
                     });
  }

  std::vector<std::string> selections;
  std::vector<MenuCall> menuCalls;
  std::vector<MenuCall> keyMenuCalls;
  std::vector<LabelEdit> labelEdits;
  int menuAnswer = 0;
  std::function<void(TreeNode)> onSelection;

 private:
  CQLTreeView* view_;
  QObject context_;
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
