#pragma once
// The notebook search bar at the top of the tree pane: a field, a switch to
// patterns, and the list of results filling in as they are found, grouped by
// note in the tree's order. The search runs on worker threads and can be
// stopped at any time: the window's thread adds the results it is handed and
// never waits on the search for more than 50 ms.
//
// Keys: Enter in the field searches; Enter or a double-click on a row opens
// it (on a note's heading, its first line); Escape stops a running search,
// else goes from the list back to the field, and from the field closes the
// bar.
#include <QPersistentModelIndex>
#include <QWidget>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ops/SearchResult.h"
#include "search/NotebookSearch.h"

class NoteDocument;
class QCheckBox;
class QLineEdit;
class QListView;
class QModelIndex;
class SearchResults;

class SearchPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SearchPanel(QWidget* parent = nullptr);
  ~SearchPanel() override;

  // Where the search looks (the notebook's root), asked at each search.
  std::function<std::string()> root;
  // The notes the boxes show, asked at each search: one with unsaved edits is
  // searched in its text instead of its file.
  std::function<std::vector<const NoteDocument*>()> openNotes;
  // A result was opened.
  std::function<void(const SearchResult& result)> open;
  // What the status bar says of the search.
  std::function<void(const QString& message)> status;
  // The bar was closed with the keys (the focus goes back to the window).
  std::function<void()> closed;

  // Shows the bar with the focus in its field, the term selected.
  void OpenBar();
  void CloseBar();
  QString Term() const;
  void SetTerm(const QString& term);
  bool PatternMode() const;
  void SetPatternMode(bool on);
  // The field's term as the search takes it (F3 finds with it too); null,
  // with error set, when it is a pattern that cannot be taken.
  std::shared_ptr<const search::Pattern> MakePattern(search::PatternError* error) const;

  QLineEdit* Field() const { return field_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Searches for the field's term now.
  void Run();
  void Stop();
  bool Running() const { return job_ != nullptr && !finished_; }
  void Add(std::vector<search::NoteHits>&& notes, const search::Counts& counts);
  void Finish(const search::Counts& counts);
  void OpenRow(const QModelIndex& index);
  // Lets go of the searches that have ended (their threads joined at once).
  void Reap();

  QLineEdit* field_;
  QCheckBox* pattern_;
  QListView* list_;
  SearchResults* results_;
  std::unique_ptr<search::Job> job_;
  // Searches stopped but not yet ended: their threads end on their own.
  std::vector<std::unique_ptr<search::Job>> stopping_;
  std::shared_ptr<const search::Pattern> searched_;
  struct Source {
    QPointer<QTextDocument> document;
    int revision = 0;
  };
  std::vector<Source> sources_;  // the open texts the search was given, by index
  std::string root_;
  int generation_ = 0;
  bool finished_ = true;
  // The row the first results made current: at the end the first row of the
  // list is made current instead, unless the user chose another meanwhile.
  QPersistentModelIndex autoCurrent_;
  std::chrono::steady_clock::time_point started_;
};
