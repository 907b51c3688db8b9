#pragma once
// Paints the note trees' items (the image list's normal or selected picture, the
// drop highlight) and makes the label editor: the editor and its committed text
// are handed to the tree's label hooks, never written into the item, so a label
// changes only when the rename on disk succeeded.
#include <QStyledItemDelegate>

class NoteTreeWidget;

class TreeDelegate : public QStyledItemDelegate {
  Q_OBJECT

 public:
  explicit TreeDelegate(NoteTreeWidget* tree);

  // The view option of an index as painting sees it (for hit tests).
  QStyleOptionViewItem Option(const QModelIndex& index) const;

  QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                        const QModelIndex& index) const override;
  void setEditorData(QWidget* editor, const QModelIndex& index) const override;
  void setModelData(QWidget* editor, QAbstractItemModel* model,
                    const QModelIndex& index) const override;

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;

 private:
  NoteTreeWidget* tree_;
};
