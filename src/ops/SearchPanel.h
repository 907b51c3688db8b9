#pragma once
// The notebook search bar at the top of the tree pane: a field, a switch to
// patterns, and the list of matching lines filling in as they are found. The
// search runs on a thread of its own and can be stopped at any time; the
// window's thread only adds the rows it is handed.
//
// Keys: Enter in the field searches; Enter or a double-click on a row opens
// it; Escape stops a running search, else goes from the list back to the
// field, and from the field closes the bar.
#include <QWidget>
#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "search/NotebookSearch.h"

class QCheckBox;
class QLineEdit;
class QListWidget;
class QListWidgetItem;

class SearchPanel : public QWidget {
  Q_OBJECT

 public:
  explicit SearchPanel(QWidget* parent = nullptr);
  ~SearchPanel() override;

  // Where the search looks (the notebook's root), asked at each search.
  std::function<std::string()> root;
  // A row was opened: the note's full path and the match's place in it as a
  // text box counts.
  std::function<void(const std::string& path, int position, int length)> open;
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

  QLineEdit* Field() const { return field_; }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // Searches for the field's term now.
  void Run();
  void Stop();
  bool Running() const { return worker_.joinable() && !finished_; }
  void Add(const std::vector<search::Hit>& hits, const search::Counts& counts);
  void Finish(const search::Counts& counts);
  void OpenRow(const QListWidgetItem* item);
  void Join();

  QLineEdit* field_;
  QCheckBox* pattern_;
  QListWidget* list_;
  std::thread worker_;
  std::shared_ptr<std::atomic<bool>> stop_;
  std::unique_ptr<search::Matcher> matcher_;
  std::string root_;
  int generation_ = 0;
  bool finished_ = true;
  std::chrono::steady_clock::time_point started_;
};
