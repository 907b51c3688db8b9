/*
 * Sets up a single-column tree and answers geometry questions about its rows from the same view
 * option the delegate paints with, so hit areas follow what is drawn. HitTest relies on IconRect
 * and LabelRect, and both of those go through PaintOption. A left press runs NoteCollapseClick
 * before Qt handles it; when Qt then collapses the item, OnCollapsed moves the current item while
 * selectionByCollapse_ is still set, and the release clears the flag.
 */
#include "tree/NoteTreeWidget.h"

#include <QApplication>
#include <QMouseEvent>
#include <QStyle>

#include "fs/Path.h"
#include "tree/NodeItem.h"
#include "tree/TreeDelegate.h"
#include "tree/TreeIcons.h"

NoteTreeWidget::NoteTreeWidget(QWidget* parent) : QTreeWidget(parent) {
  setColumnCount(1);
  setHeaderHidden(true);
  // Hidden, but a screen reader still reads the column's name.
  setHeaderLabels({QStringLiteral("名前")});
  setRootIsDecorated(true);
  setUniformRowHeights(true);
  setSelectionMode(QAbstractItemView::SingleSelection);
  setSelectionBehavior(QAbstractItemView::SelectRows);
  // Dragging an item moves nothing.
  setDragEnabled(false);
  setDragDropMode(QAbstractItemView::NoDragDrop);
  setEditTriggers(QAbstractItemView::NoEditTriggers);
  setIconSize(QSize(16, 16));
  // PaintOption casts the item delegate back to TreeDelegate unchecked, so a replacement must be a
  // TreeDelegate as well.
  setItemDelegate(new TreeDelegate(this));
  images_ = TreeIcons::ImageList();
  connect(this, &QTreeWidget::itemCollapsed, this, &NoteTreeWidget::OnCollapsed);
}

void NoteTreeWidget::SetImageList(const QList<QIcon>& images) {
  images_ = images;
  // A repaint is enough: the delegate looks pictures up in ImageList() each time it builds an
  // option, and items store just an index.
  viewport()->update();
}

TreeNode NoteTreeWidget::RootNode() const {
  return {const_cast<NoteTreeWidget*>(this), topLevelItemCount() > 0 ? topLevelItem(0) : nullptr};
}

TreeNode NoteTreeWidget::SelectedNode() const {
  return {const_cast<NoteTreeWidget*>(this), currentItem()};
}

TreeNode NoteTreeWidget::AddRootNode(std::string_view rootPath) {
  auto* item = new NodeItem(rootPath, TreeNode::kFolderImage);
  addTopLevelItem(item);
  return {this, item};
}

bool NoteTreeWidget::BeginEdit(const TreeNode&) { return false; }

void NoteTreeWidget::SelectItem(QTreeWidgetItem* item) {
  if (item == nullptr) {
    setCurrentItem(nullptr);
    return;
  }
  for (QTreeWidgetItem* p = item->parent(); p != nullptr; p = p->parent())
    if (!p->isExpanded()) p->setExpanded(true);
  scrollToItem(item);
  setCurrentItem(item);
}

bool NoteTreeWidget::PaintOption(QTreeWidgetItem* item, QStyleOptionViewItem* option) const {
  if (item == nullptr) return false;
  const QModelIndex index = indexFromItem(item);
  // An item under a collapsed ancestor has an empty rectangle; *option is then left untouched, so
  // callers must check the result first.
  if (visualRect(index).isEmpty()) return false;
  *option = static_cast<TreeDelegate*>(itemDelegate())->Option(index);
  return true;
}

QRect NoteTreeWidget::IconRect(QTreeWidgetItem* item) const {
  QStyleOptionViewItem option;
  if (!PaintOption(item, &option)) return {};
  // Without a decoration the empty rectangle contains no point, so HitTest cannot answer kOnIcon
  // for such an item.
  if (!(option.features & QStyleOptionViewItem::HasDecoration)) return {};
  return style()->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, this);
}

QRect NoteTreeWidget::LabelRect(QTreeWidgetItem* item) const {
  QStyleOptionViewItem option;
  if (!PaintOption(item, &option)) return {};
  QRect text = style()->subElementRect(QStyle::SE_ItemViewItemText, &option, this);
  // The text rectangle runs to the right edge; the label is as wide as its text.
  int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
  int width = option.fontMetrics.horizontalAdvance(option.text) + 2 * margin;
  // With a text advance of 50 and a margin of 3 the label is 56 wide in a 200 wide area, 30 in a
  // 30 wide one, and 1 when no room is left.
  text.setWidth(std::min(width, std::max(text.width(), 1)));
  return text;
}

QTreeWidgetItem* NoteTreeWidget::HitTest(QPoint point, Hit* where) const {
  Hit hit = kNowhere;
  QTreeWidgetItem* found = nullptr;
  if (viewport()->rect().contains(point)) {
    QModelIndex index = indexAt(point);
    if (index.isValid()) {
      found = itemFromIndex(index);
      QRect row = visualRect(index);
      // The row rectangle starts after the indentation, so the button is the last indentation step
      // before it: with row.left() 40 and indentation 20 it covers x 20 to 39. A point at x 10, or
      // at 30 on a childless item, falls through to kOnIndent.
      QRect button(row.left() - indentation(), row.top(), indentation(), row.height());
      bool hasButton = found->childCount() > 0 &&
                       (found->parent() != nullptr || rootIsDecorated());
      if (hasButton && button.contains(point)) hit = kOnButton;
      else if (IconRect(found).contains(point)) hit = kOnIcon;
      else if (LabelRect(found).contains(point)) hit = kOnLabel;
      else if (point.x() < row.left()) hit = kOnIndent;
      else hit = kOnRight;
    }
  }
  if (where != nullptr) *where = hit;
  return found;
}

void NoteTreeWidget::NoteCollapseClick(QPoint point) {
  Hit hit;
  QTreeWidgetItem* clicked = HitTest(point, &hit);
  if (clicked == nullptr || hit != kOnButton || currentItem() == nullptr) return;
  std::string selected = SelectedNode().FullPath();
  std::string collapsed = TreeNode(this, clicked).FullPath();
  // The selected item's own button does not count, matching OnCollapsed, which leaves the
  // selection alone when the current item is the one collapsed.
  if (!Path::Equals(selected, collapsed, true) && Path::IsUnder(selected, collapsed, true))
    selectionByCollapse_ = true;
}

void NoteTreeWidget::mousePressEvent(QMouseEvent* event) {
  // Must run before the base handler, which may collapse the item and so change the selection
  // during the call.
  if (event->button() == Qt::LeftButton) NoteCollapseClick(event->position().toPoint());
  QTreeWidget::mousePressEvent(event);
}

void NoteTreeWidget::mouseReleaseEvent(QMouseEvent* event) {
  // The base handler goes first because some styles expand and collapse on release; the flag must
  // still be set then.
  QTreeWidget::mouseReleaseEvent(event);
  // The flag lives for the selection change of one collapse; a click that
  // collapsed nothing leaves no flag behind.
  selectionByCollapse_ = false;
}

void NoteTreeWidget::OnCollapsed(QTreeWidgetItem* item) {
  // Qt leaves a hidden item current; the selection moves onto the collapsed
  // ancestor instead, as the user sees it.
  QTreeWidgetItem* current = currentItem();
  if (current == nullptr || current == item) return;
  for (QTreeWidgetItem* p = current->parent(); p != nullptr; p = p->parent()) {
    if (p == item) {
      setCurrentItem(item);
      return;
    }
  }
}
