/*
 * Turns an item's data roles into the view option shared by painting and the tree's hit tests, and
 * routes label edits to the tree's hooks. Option fills in by hand what Qt supplies during a paint,
 * then runs the same initStyleOption override that painting uses.
 */
#include "tree/TreeDelegate.h"

#include <QLineEdit>
#include <QStyle>

#include "tree/NoteTreeWidget.h"
#include "tree/TreeIcons.h"

TreeDelegate::TreeDelegate(NoteTreeWidget* tree) : QStyledItemDelegate(tree), tree_(tree) {}

QStyleOptionViewItem TreeDelegate::Option(const QModelIndex& index) const {
  QStyleOptionViewItem option;
  option.initFrom(tree_->viewport());
  option.font = tree_->font();
  option.decorationSize = tree_->iconSize();
  option.rect = tree_->visualRect(index);
  // The selected state has to be in place before initStyleOption, which chooses the picture from
  // it.
  if (tree_->selectionModel() != nullptr && tree_->selectionModel()->isSelected(index))
    option.state |= QStyle::State_Selected;
  initStyleOption(&option, index);
  return option;
}

void TreeDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
  QStyledItemDelegate::initStyleOption(option, index);
  const QList<QIcon>& images = tree_->ImageList();
  QVariant imageData = index.data(NoteTreeWidget::kImageRole);
  if (imageData.isValid()) {
    int image = imageData.toInt();
    bool selected = (option->state & QStyle::State_Selected) != 0;
    // Each closed picture is followed by its open one, so selection turns 0 into 1 and 2 into 3.
    // An index outside the list leaves the icon as the base class set it.
    int shown = selected ? image + 1 : image;
    if (shown >= 0 && shown < images.size()) {
      // A symbolic link carries a link mark: the user sees that what is done
      // inside it happens where it points.
      option->icon = index.data(NoteTreeWidget::kLinkRole).toBool() ? TreeIcons::WithLinkMark(images[shown])
                                                                  : images[shown];
      option->features |= QStyleOptionViewItem::HasDecoration;
      option->decorationSize = tree_->iconSize();
    }
  }
  // Comes after the picture is chosen, so a highlighted but unselected item gets the selection's
  // colours and keeps its normal picture.
  if (index.data(NoteTreeWidget::kDropHighlightRole).toBool()) {
    // Shown like a selection while the item's context menu is open.
    option->state |= QStyle::State_Selected;
  }
}

QWidget* TreeDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
  tree_->LabelEditorCreated(editor);
  return editor;
}

void TreeDelegate::setEditorData(QWidget* editor, const QModelIndex& index) const {
  // The editor starts from the shown text, escapes included, all selected so that typing replaces
  // it.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) {
    line->setText(index.data(Qt::DisplayRole).toString());
    line->selectAll();
    return;
  }
  QStyledItemDelegate::setEditorData(editor, index);
}

void TreeDelegate::setModelData(QWidget* editor, QAbstractItemModel*, const QModelIndex&) const {
  // The item keeps its label: the tree renames on disk when the editor closes.
  if (auto* line = qobject_cast<QLineEdit*>(editor)) tree_->LabelTextCommitted(line->text());
}
