#pragma once
// The search bar's list: the matching lines grouped by note, the notes in the
// tree's order whatever order they were found in. Each group is headed by
// the note's path relative to the notebook (its folders shown, elided in the
// middle when the row is narrow) and the number of its lines; each line row
// gives the line's number and the line with every match drawn as selected
// text. A line row's accessible text is the whole "path:line: text", so a
// screen reader says where each line is.
#include <QAbstractListModel>
#include <QStyledItemDelegate>
#include <memory>
#include <string>
#include <vector>

#include "search/NotebookSearch.h"

class SearchResults : public QAbstractListModel {
  Q_OBJECT

 public:
  enum Role {
    kHeading = Qt::UserRole,  // bool: the row heads a note's group
    kCount,                   // a heading: the number of lines
    kSpans,                   // a line: QList<int> of begin, length pairs in the shown line
    kNumber,                  // a line: "12: ", its number as shown
  };

  explicit SearchResults(QObject* parent = nullptr);
  ~SearchResults() override;

  // Where the notes are (for the full path in a tooltip).
  void SetRoot(std::string root) { root_ = std::move(root); }
  void Clear();
  // Adds a batch of notes, each where the tree's order puts it.
  void Add(std::vector<search::NoteHits>&& notes);

  // The note and line of a row; line is null for a heading (whose first line
  // is then given by FirstLine).
  struct At {
    const search::NoteHits* note = nullptr;
    const search::Hit* line = nullptr;
  };
  At RowAt(int row) const;
  // The row of a group's first line.
  int FirstLineRow() const { return rows_ > 0 ? 1 : -1; }

  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role) const override;

 private:
  struct Group;
  std::vector<std::unique_ptr<Group>> groups_;  // in the tree's order
  std::vector<int> firstRow_;                   // each group's heading row
  int rows_ = 0;
  std::string root_;
};

class SearchResultDelegate : public QStyledItemDelegate {
 public:
  using QStyledItemDelegate::QStyledItemDelegate;
  // As wide as the list, whatever the text: a row fits itself to the width.
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
  void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};
