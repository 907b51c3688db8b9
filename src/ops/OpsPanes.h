#pragma once
// What the note operations, the manuscript transfers, link opening and path
// insertion work on: the window's tree and boxes and the facts of the run. The
// window fills it in; nothing here calls back into the window.
#include <functional>
#include <string>

class CQLTextBox;
class CQLTreeView;
class QWidget;
namespace history {
class Recorder;
}

struct OpsPanes {
  QWidget* window = nullptr;  // owner of the questions and dialogs the operations show
  CQLTreeView* tree = nullptr;
  CQLTextBox* box1 = nullptr;  // the note box
  CQLTextBox* box2 = nullptr;  // the manuscript box
  std::string root;
  std::string defaultDocument;
  // A word in the status bar: what could not be done where no question is
  // called for (a link the desktop could not open).
  std::function<void(const std::string& text)> tellStatus;
  // Where deletes and moves made here are recorded; null when the history
  // cannot be kept.
  history::Recorder* history = nullptr;
};

// The path of an entry as the history names it: relative to the notebook,
// '/' between names; "" for the root itself and for what lies outside.
std::string HistoryPath(const std::string& root, const std::string& path);
// Records in the history that the entry at path went (whereItLiesNow: in the
// trash; "" for a delete for good, recorded with SnapshotBeforeDelete), or
// moved inside the notebook.
void RecordDelete(const OpsPanes& panes, const std::string& path, const std::string& whereItLiesNow);
void RecordMove(const OpsPanes& panes, const std::string& from, const std::string& to);
// Before a delete for good: the notes at path as they are, kept in the history
// while they still exist.
void SnapshotBeforeDelete(const OpsPanes& panes, const std::string& path);

// Loads the default document into the note box, made empty when missing.
void ShowDefaultDocument(const OpsPanes& panes);
