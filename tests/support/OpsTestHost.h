#pragma once
// A small main window for the note operations' tests: a real note tree and the
// two real text boxes, with the selection rules of the program's frame (a
// document selected is loaded into textBox1 after the save question, a folder
// leaves textBox1 as it is) and links opened through LinkOps.
#include <QTest>
#include <QWidget>
#include <functional>
#include <string>
#include <vector>

#include "ops/OpsPanes.h"
#include "prompts/Prompt.h"
#include "support/DialogScript.h"
#include "text/CQLTextBox.h"
#include "tree/CQLTreeView.h"

class QDialog;

// The caption, text and buttons a message box was asked with.
inline void CheckPrompt(const Prompt::Request& r, const std::string& caption,
                        const std::string& text, int buttons) {
  QCOMPARE(r.caption, caption);
  QCOMPARE(r.text, text);
  QCOMPARE(r.buttons, buttons);
}

class OpsTestHost : public OpsPanes {
 public:
  // Loads the tree of root with pathToSelect selected (and so loaded above),
  // and the manuscript root/main.txt below. default.txt and main.txt are made
  // when missing, as the program does at start-up. The operations take the
  // host as their panes. seams, when given, answer for the window from the
  // start (its questions while it loads).
  OpsTestHost(const std::string& root, const std::string& pathToSelect,
              ScriptedSeams* seams = nullptr);
  ~OpsTestHost();

  void SetLinksShown(bool on);
  // Gives the keyboard focus to the tree or a box and waits until it has it.
  bool FocusTree();
  bool FocusBox(CQLTextBox* box);
  // The loaded node of a full path (null when not loaded).
  TreeNode Node(const std::string& path) const;
  std::string SelectedPath() const;

  QWidget widget;
  std::vector<std::string> selections;  // every selection change, as full paths
  std::vector<std::string> statusTexts;

 private:
  QObject context_;
};

// Steps for the folder and path dialogs: what the dialog showed when it opened,
// then the user's choice.
struct TreeDialogSeen {
  std::string title;
  std::string selectedAtOpening;  // full path of the selected node, "" for none
  bool showsDocuments = false;    // any document item in the dialog's tree
  bool relativeChecked = false;   // path dialog only
};
// Selects the folder (or document) of path in the dialog's tree as a click
// would (read from disk down to it), then presses OK; path "" presses OK with
// the selection as it is.
DialogScript::Step ChooseInTree(const std::string& path, TreeDialogSeen* seen = nullptr,
                                bool absolute = false);
DialogScript::Step CancelDialog(TreeDialogSeen* seen = nullptr);
