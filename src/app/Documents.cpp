// What the note box shows when the tree's selection changes, the overwrite
// save and the open command.
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CQuilleryApp.h"
#include "text/CQLTextBox.h"
#include "ops/LinkOps.h"
#include "platform/Shell.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"

namespace {
constexpr int kCannotOpenFile = 251;
}  // namespace

void CMainFrame::OnTreeSelectionChanged(TreeNode node) {
  if (!node.IsValid()) return;
  // A folder leaves the note box as it is (the tree has read it again).
  bool kept = false;
  if (node.IsDocument() && selectingFromDisk) {
    // No question: nothing unsaved is above (SelectFromDisk), and nothing the
    // load says may take the keyboard.
    textBox1().Box()->LoadFile(node.FullPath(), true);
  } else if (node.IsDocument()) {
    Prompt::Guarded(this, [this, &node, &kept] {
      // A save that failed or was cancelled keeps the text, and the tree goes
      // back to where it was: the note is never replaced by the one clicked.
      // The manuscript shown above as well keeps its text below: no question.
      TextBoxRef box1 = textBox1();
      if (!box1.Box()->SharesTextWith(textBox2().Box()) && !box1.SaveIfModifiedAsk()) {
        kept = true;
        return;
      }
      box1.LoadFile(node.FullPath());
    });
  }
  if (kept)
    RevertSelection();
  else
    selectedPath = treeView().SelectedNode().FullPath();
}

void CMainFrame::SelectFromDisk(const TreeNode& node) {
  selectingFromDisk = true;
  treeView().SelectNode(node);
  selectingFromDisk = false;
}

void CMainFrame::RevertSelection() {
  // After the selection change has run its course: the tree is in the middle
  // of it now.
  QTimer::singleShot(0, this, [this] {
    const TreeNode back = treeView().RootNode().FindByPath(selectedPath);
    if (back.IsValid()) treeView().RestoreSelection(back);
  });
}

void CMainFrame::OverwriteSave() {
  textBox1().SaveIfModifiedSilently();
  textBox2().SaveIfModifiedSilently();
}

void CMainFrame::OpenTarget() {
  // The target as the command was given, before the save question.
  const TreeNode target = treeView().TargetNode();
  if (!textBox1().SaveIfModifiedAsk()) return;
  if (!target.IsValid()) return;
  if (target.IsFolder()) {
    // The folder verb is "open tree": the tree opens the folder itself.
    if (folderVerb == Verb::OpenTree) target.ExpandAndSort();
    return;
  }
  // Handed to the desktop's "open" as a path, never through a command line.
  // A relative root is made absolute first: the desktop does not share our
  // current directory's meaning for a bare relative name.
  std::string path = target.FullPath();
  if (!path.empty() && path.front() != '/') {
    path = CQuilleryApp::CurrentDirectory() + "/" + path;
  }
  const std::string said = LoadString(kCannotOpenFile) + " " + path;
  const QPointer<CMainFrame> self = this;
  if (!Shell::Open(this, path, [self, said] {
        if (self) self->ShowStatus(said);
      }))
    ShowStatus(said);
}

void CMainFrame::ShowStatus(const std::string& text) {
  if (statusBarWidget != nullptr) statusBarWidget->showMessage(QString::fromUtf8(text.c_str()));
}

void CMainFrame::OpenLink(const std::string& link, const std::string& documentPath,
                          links::LinkKind kind) {
  Prompt::Guarded(this, [&] { LinkOps::OpenLink(*this, link, documentPath, kind); });
}
