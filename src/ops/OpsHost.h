#pragma once
// What the note operations, the manuscript transfers, link opening and path
// insertion need of the main window. The frame implements it; tests use a small
// host over real panes. Nothing here includes the frame's own header.
#include <string>

#include "text/TextBoxRef.h"
#include "tree/TreeViewRef.h"

class QWidget;

class OpsHost {
 public:
  virtual ~OpsHost() = default;

  // Owner of the message boxes and dialogs the operations show.
  virtual QWidget* Window() = 0;
  // Fresh handles on the panes, made for each use.
  virtual TreeViewRef treeView() = 0;
  virtual TextBoxRef textBox1() = 0;
  virtual TextBoxRef textBox2() = 0;
  // Makes sure the default document exists and loads it into textBox1.
  virtual void ShowDefaultDocument() = 0;
  // Selects node because the disk changed, not the user: a document is shown
  // above without the save question (the caller made sure nothing unsaved is
  // there), and what its load has to say goes to the box's bar.
  virtual void SelectFromDisk(const TreeNode& node) = 0;
  virtual std::string RootDirectory() const = 0;
  virtual std::string DefaultDocumentPath() const = 0;
  virtual bool ShowLinks() const = 0;
  // A word in the status bar: what could not be done where no question is
  // called for (a link the desktop could not open).
  virtual void ShowStatus(const std::string& text) = 0;
};
