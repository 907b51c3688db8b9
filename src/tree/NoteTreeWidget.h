#pragma once
// What the main note tree and the dialogs' tree share: one column, no header,
// items labelled with raw bytes, icons from an image list (the selected image
// while an item is selected), hit tests that tell the expand button from the
// icon and the label, and the collapse rule: collapsing an ancestor of the
// selected item with its expand button selects the collapsed item, with the
// selection-by-collapse flag set for that one selection change. Label editing
// is the main tree's alone: the hooks below do nothing here.
#include <QList>
#include <QIcon>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTreeWidget>
#include <string_view>

#include "tree/TreeNode.h"

class NoteTreeWidget : public QTreeWidget {
  Q_OBJECT

 public:
  // Data roles of column 0.
  static constexpr int kLabelRole = Qt::UserRole;           // QByteArray: raw name
  static constexpr int kImageRole = Qt::UserRole + 1;       // int: normal image
  static constexpr int kDropHighlightRole = Qt::UserRole + 2;  // bool
  static constexpr int kLinkRole = Qt::UserRole + 3;        // bool: a symbolic link

  // Where a point falls relative to an item.
  enum Hit { kNowhere, kOnButton, kOnIndent, kOnIcon, kOnLabel, kOnRight };

  explicit NoteTreeWidget(QWidget* parent = nullptr);

  // The image list (TreeIcons::ImageList() until replaced).
  void SetImageList(const QList<QIcon>& images);
  const QList<QIcon>& ImageList() const { return images_; }

  TreeNode RootNode() const;
  TreeNode SelectedNode() const;
  // Insert the top item: a folder labelled with the root path.
  TreeNode AddRootNode(std::string_view rootPath);
  // Makes item current (null: none), expanding its ancestors and scrolling it
  // into view first.
  void SelectItem(QTreeWidgetItem* item);

  // Hit test at a point in viewport coordinates.
  QTreeWidgetItem* HitTest(QPoint point, Hit* where = nullptr) const;
  // The icon and label of an item together, in viewport coordinates; empty when
  // the item is not laid out (an ancestor collapsed).
  QRect LabelRect(QTreeWidgetItem* item) const;
  QRect IconRect(QTreeWidgetItem* item) const;

  bool IsSelectionByCollapse() const { return selectionByCollapse_; }
  void ClearSelectionByCollapse() { selectionByCollapse_ = false; }

  // Starts editing node's label; false when no editor opened (always, here).
  virtual bool BeginEdit(const TreeNode& node);

 protected:
  friend class TreeDelegate;
  // What the delegate tells the tree of a label edit: the editor it has just
  // made, and the editor's text when the edit is committed (the item itself
  // keeps its label).
  virtual void LabelEditorCreated(QWidget* /*editor*/) {}
  virtual void LabelTextCommitted(const QString& /*text*/) {}

  // The expand-button rule, then Qt's own handling of the press.
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  // Sets the flag when a press at point is on the expand button of an ancestor of
  // the selected item (paths compared without regard to case).
  void NoteCollapseClick(QPoint point);
  bool selectionByCollapse_ = false;

 private:
  void OnCollapsed(QTreeWidgetItem* item);
  // The item's view option as painting sees it; false when the item is not
  // laid out (none, or an ancestor collapsed).
  bool PaintOption(QTreeWidgetItem* item, QStyleOptionViewItem* option) const;
  QList<QIcon> images_;
};
