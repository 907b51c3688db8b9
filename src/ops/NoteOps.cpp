#include "ops/NoteOps.h"

#include <exception>
#include <string>

#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/BusyIndicator.h"
#include "ops/FormFolderSelect.h"
#include "ops/OpsHost.h"
#include "platform/ModalDialog.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/TextBoxRef.h"
#include "tree/TreeViewRef.h"

namespace {

// String-table entries used here beyond the Prompt operations.
constexpr int kDeleteFolderCaption = 167;
constexpr int kCopyFolderCaption = 159;
constexpr int kMoveFileCaption = 180;
constexpr int kFilePrefix = 181;
constexpr int kMoveParticle = 165;
constexpr int kCannotMoveText = 166;

Prompt::Window Owner(OpsHost& host) { return host.Window(); }

// Every operation that touches the disk reports a failure with the program's
// error box and ends there; what was done before stays done.
template <class Work>
void Guarded(OpsHost& host, Work&& work) {
  try {
    work();
  } catch (const CException& e) {
    Prompt::ReportError(Owner(host), e);
  } catch (const std::exception& e) {
    Prompt::ReportError(Owner(host), e);
  }
}

bool EntryExists(const std::string& path) {
  return File::Exists(path) || Directory::Exists(path);
}

// Removes the node of path from the tree and selects next. The new selection is
// made first, while every node involved still exists: the selection change may
// refresh folders from disk, so the removed node is looked up by its path
// afterwards rather than trusted as an item.
void RemoveAndSelect(OpsHost& host, const std::string& removedPath, const TreeNode& next,
                     bool defaultDocumentForFolder) {
  TreeViewRef tree = host.treeView();
  if (next.IsValid()) tree.SelectNode(next);
  tree.RootNode().RemoveByPath(removedPath);
  if (!next.IsValid() || !defaultDocumentForFolder) return;
  const TreeNode selected = tree.SelectedNode();
  if (selected.IsValid() && selected.IsFolder()) host.ShowDefaultDocument();
}

enum class Transfer { Copy, Move };

void TransferToFolder(OpsHost& host, const TreeNode& target, const TreeNode& selected,
                      Transfer transfer) {
  host.textBox1().SaveIfModifiedAsk();
  TreeViewRef tree = host.treeView();
  if (target == tree.RootNode()) return;
  if (!target.IsValid()) return;
  Guarded(host, [&] {
    const std::string source = target.FullPath();
    const std::string selectedPath = selected.FullPath();
    const bool isFolder = target.IsFolder();
    const bool isDocument = !isFolder && target.IsDocument();
    const std::string label = target.Text();

    FormFolderSelect dialog(host.Window());
    dialog.SetSelectedPath(isFolder ? source : target.Parent().FullPath());
    dialog.SetRootPath(tree.RootNode().Text());
    if (ModalDialog::Run(dialog) != QDialog::Accepted) return;
    const std::string chosen = dialog.GetSelectedPath();

    // Into itself or below itself: refused. The test is on whole path
    // components, so a sibling that merely shares the first characters of the
    // name (notes/a and notes/ab) is a valid destination.
    if (Path::IsUnder(chosen, source, false)) {
      if (transfer == Transfer::Copy)
        Prompt::ReportCannotCopyFolder(Owner(host), source, chosen);
      else
        Prompt::ReportCannotMoveFolder(Owner(host), source, chosen);
      return;
    }

    TreeNode root = tree.RootNode();
    root.SyncWithDisk(chosen, true, true);
    TreeNode destination = root.FindByPath(chosen);
    if (destination.IsNull()) return;

    const std::string name = Path::GetFileName(source);
    const std::string destinationPath = Path::Combine(destination.FullPath(), name);
    if (!isFolder && !isDocument) return;

    int answer;
    if (transfer == Transfer::Copy)
      answer = isFolder ? Prompt::ConfirmCopyFolder(Owner(host), name)
                        : Prompt::ConfirmCopyFile(Owner(host), name);
    else
      answer = isFolder ? Prompt::ConfirmMoveFolder(Owner(host), name)
                        : Prompt::ConfirmMoveFile(Owner(host), name);
    if (answer != Prompt::IDOK) return;

    // Nothing of that name is replaced without asking: the disk decides, not only
    // what the tree happens to show (a name differing in case, a file that is no
    // note).
    const bool shown = destination.RefreshAndFindChild(label).IsValid();
    if (shown || EntryExists(destinationPath)) {
      answer = isFolder ? Prompt::AskOverwriteFolder(Owner(host), label)
                        : Prompt::AskOverwriteFile(Owner(host), label);
      if (answer != Prompt::IDYES) return;
    }

    if (transfer == Transfer::Copy) {
      // A copy onto itself (into its own folder) would rewrite every file with
      // its own content: there is nothing to do.
      if (!Path::Equals(source, destinationPath, false)) {
        if (isFolder) {
          if (!EntryExists(destinationPath)) Directory::CreateDirectory(destinationPath);
          BusyIndicator busy(host.Window(), LoadString(kCopyFolderCaption));
          Directory::CopyContents(source, destinationPath, busy.Callback());
        } else {
          File::Copy(source, destinationPath, true);
        }
      }
      destination.AddNewEntries();
      return;
    }

    File::Move(source, destinationPath);
    // The move reports nothing; the disk tells whether it happened. A source
    // still in its place was not moved (a folder onto an existing name, another
    // file system, no permission, the place it already is), and the tree and the
    // selection stay as they were.
    if (EntryExists(source)) {
      if (isFolder)
        Prompt::ReportCannotMoveFolder(Owner(host), source, chosen);
      else
        Prompt::InformPair(Owner(host), kMoveFileCaption, kFilePrefix, source, kMoveParticle,
                           chosen, kCannotMoveText);
      return;
    }
    // The note shown above moved with it (itself or inside the folder): the box
    // follows, so its unsaved text is later saved to the moved file.
    TextBoxRef box1 = host.textBox1();
    if (box1.Box() != nullptr) {
      const std::string& shown1 = box1.Box()->FilePath();
      if (!shown1.empty() && Path::IsUnder(shown1, source, false))
        box1.RebaseFilePath(source, destinationPath);
    }
    destination.AddNewEntries();
    // The tree was read from disk again since the command began (the dialog's
    // folder, the destination): the nodes are looked up afresh by their paths.
    root = tree.RootNode();
    const TreeNode movedNode = root.FindByPath(source);
    const TreeNode selectedNode = selectedPath.empty() ? TreeNode() : root.FindByPath(selectedPath);
    const TreeNode next =
        movedNode.IsValid() ? selectedNode.SelectionAfterRemoving(movedNode) : selectedNode;
    RemoveAndSelect(host, source, next, isDocument);
  });
}

}  // namespace

namespace NoteOps {

void OnDelete(OpsHost& host) {
  TreeViewRef tree = host.treeView();
  // With the focus in a text box the command deletes nothing.
  if (!host.textBox1().IsFocused() && !host.textBox2().IsFocused())
    DeleteNode(host, tree.TargetNode(), tree.SelectedNode());
  tree.ForgetPointer();
}

void DeleteNode(OpsHost& host, const TreeNode& target, const TreeNode& selected) {
  host.textBox1().SaveIfModifiedAsk();
  TreeViewRef tree = host.treeView();
  if (target == tree.RootNode()) return;
  if (!tree.HasFocus()) return;
  if (!target.IsValid()) return;
  Guarded(host, [&] {
    const std::string path = target.FullPath();
    if (target.IsFolder()) {
      if (Prompt::ConfirmDeleteFolder(Owner(host), target.Text()) != Prompt::IDOK) return;
      const TreeNode next = selected.SelectionAfterRemoving(target);
      {
        BusyIndicator busy(host.Window(), LoadString(kDeleteFolderCaption));
        Directory::Delete(path, true, busy.Callback());
      }
      RemoveAndSelect(host, path, next, false);
    } else if (target.IsDocument()) {
      if (Prompt::ConfirmDeleteFile(Owner(host), target.Text()) != Prompt::IDOK) return;
      const TreeNode next = selected.SelectionAfterRemoving(target);
      File::Delete(path);
      RemoveAndSelect(host, path, next, true);
    }
  });
}

void OnCopyToFolder(OpsHost& host) {
  TreeViewRef tree = host.treeView();
  CopyToFolder(host, tree.TargetNode());
  tree.ForgetPointer();
}

void OnMoveToFolder(OpsHost& host) {
  TreeViewRef tree = host.treeView();
  MoveToFolder(host, tree.TargetNode(), tree.SelectedNode());
  tree.ForgetPointer();
}

void CopyToFolder(OpsHost& host, const TreeNode& target) {
  TransferToFolder(host, target, TreeNode(), Transfer::Copy);
}

void MoveToFolder(OpsHost& host, const TreeNode& target, const TreeNode& selected) {
  TransferToFolder(host, target, selected, Transfer::Move);
}

}  // namespace NoteOps
