// What the note box shows when the tree's selection changes, the overwrite
// save and the open command.
#include <QPointer>
#include <QStatusBar>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/CQuilleryApp.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "text/CQLTextBox.h"
#include "text/NoteActions.h"
#include "note/Note.h"
#include "text/NoteDocument.h"
#include "tree/CQLTreeView.h"
#include "ops/LinkOps.h"
#include "platform/Shell.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"

namespace {
constexpr int kCannotOpenFile = 251;
}  // namespace

void CMainFrame::OnTreeSelectionChanged(TreeNode node, bool fromDisk) {
  if (!node.IsValid()) return;
  CQLTextBox* box1 = textBox1();
  const bool shared = &box1->Document() == &textBox2()->Document();
  bool kept = false;
  if (fromDisk) {
    // The disk moved the selection; nothing asks, and what a load says goes to
    // the box's bar. Unsaved text above is never there to be replaced (the
    // watching then leaves the selection on the folder, which keeps the box):
    // a note that went shows the default document, or, edited, its bar.
    if (node.IsDocument() && (shared || !box1->IsModified())) {
      box1->LoadFile(node.FullPath(), true);
    } else if (node.IsFolder() && !box1->FilePath().empty() && !File::Exists(box1->FilePath())) {
      if (!box1->IsModified()) {
        if (!File::Exists(defaultDocumentPath)) File::CreateNew(defaultDocumentPath);
        box1->LoadFile(defaultDocumentPath, true);
      } else {
        NoteActions::ReloadIfChanged(*box1);
      }
    }
  } else if (node.IsDocument()) {
    // A folder leaves the note box as it is (the tree has read it again).
    Prompt::Guarded(this, [this, box1, shared, &node, &kept] {
      // A save that failed or was cancelled keeps the text, and the tree goes
      // back to where it was: the note is never replaced by the one clicked.
      // The manuscript shown above as well keeps its text below: no question.
      if (!shared && !NoteActions::SaveIfModifiedAsk(*box1)) {
        kept = true;
        return;
      }
      box1->LoadFile(node.FullPath());
    });
  }
  if (kept)
    RevertSelection();
  else
    selectedPath = treeView()->SelectedNode().FullPath();
}

void CMainFrame::RevertSelection() {
  // After the selection change has run its course: the tree is in the middle
  // of it now.
  QTimer::singleShot(0, this, [this] {
    const TreeNode back = treeView()->RootNode().FindByPath(selectedPath);
    if (back.IsValid()) treeView()->RestoreSelection(back);
  });
}

void CMainFrame::OnNoteWritten(CQLTextBox& box, const std::string& path) {
  const std::string folder = Path::GetDirectoryName(path);
  const TreeNode root = treeView()->RootNode();
  // The tree shows the file already: the program's own write is no change
  // made elsewhere, and the folder is not read again.
  if (root.FindByPath(path).IsValid()) {
    treeView()->Expect(folder);
    return;
  }
  // A note the save made anew (saved back after another program deleted it,
  // saved under a new name): its folder is read now, where the tree has it
  // open, and the note box's note is selected once the save is done (a save
  // under a new name takes the name after the write).
  const TreeNode parent = root.FindByPath(folder);
  if (!parent.IsValid() || !parent.IsExpanded()) return;
  Prompt::Guarded(this, [&] { root.SyncWithDisk(path, true, false); });
  treeView()->Expect(folder);
  if (&box != textBox1()) return;
  const QPointer<CMainFrame> self(this);
  QTimer::singleShot(0, this, [self, path] {
    if (self && self->textBox1()->FilePath() == path) self->ShowNoteOfBox1InTree();
  });
}

void CMainFrame::ShowNoteOfBox1InTree() {
  const Note& note = textBox1()->Document().File();
  const std::string& path = note.Path();
  TreeNode node;
  // Only the note its name holds: a text its name may not take (a link put
  // in its place) is no node of the tree.
  if (note.Bound() && note.Identity().inside && File::Exists(path)) {
    node = treeView()->RootNode().SyncWithDisk(path, true, false);
    if (!node.IsDocument() || node.FullPath() != path) node = TreeNode();
  }
  treeView()->RestoreSelection(node);
  selectedPath = node.FullPath();
}

void CMainFrame::OverwriteSave() {
  NoteActions::SaveIfModifiedSilently(*textBox1());
  NoteActions::SaveIfModifiedSilently(*textBox2());
}

void CMainFrame::OpenTarget() {
  // The target as the command was given, before the save question.
  const TreeNode target = treeView()->TargetNode();
  if (!NoteActions::SaveIfModifiedAsk(*textBox1())) return;
  if (!target.IsValid()) return;
  if (target.IsFolder()) {
    // A folder opens in the tree itself.
    target.ExpandAndSort();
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
  Prompt::Guarded(this, [&] { LinkOps::OpenLink(Panes(), link, documentPath, kind); });
}
