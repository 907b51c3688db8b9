#pragma once
// What the note operations, the manuscript transfers, link opening and path
// insertion work on: the window's tree and boxes and the facts of the run. The
// window fills it in; nothing here calls back into the window.
#include <functional>
#include <string>

class CQLTextBox;
class CQLTreeView;
class QWidget;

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
};

// Loads the default document into the note box, made empty when missing.
void ShowDefaultDocument(const OpsPanes& panes);
