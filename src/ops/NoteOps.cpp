#include "ops/NoteOps.h"

#include <unistd.h>

#include <cerrno>
#include <vector>
#include <string>

#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "fs/Trash.h"
#include "platform/BusyIndicator.h"
#include "ops/FormFolderSelect.h"
#include "ops/OpsPanes.h"
#include "platform/ModalDialog.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/NoteActions.h"
#include "tree/CQLTreeView.h"

namespace {

// String-table entries used here beyond the Prompt operations.
constexpr int kDeleteFolderCaption = 167;
constexpr int kCopyFolderCaption = 159;
constexpr int kMoveFileCaption = 180;
constexpr int kFilePrefix = 181;
constexpr int kMoveParticle = 165;
constexpr int kCannotMoveText = 166;
constexpr int kCopyFileCaption = 175;
constexpr int kCopyParticle = 161;
constexpr int kCannotCopyText = 162;
constexpr int kFolderPrefix = 168;
// A folder that kept hidden entries; a folder copy that left entries out.
constexpr int kHiddenLeftText = 224;
constexpr int kCopyFailuresText = 225;
constexpr int kCopyFailuresMore = 226;

bool EntryExists(const std::string& path) {
  return File::Exists(path) || Directory::Exists(path);
}

// Removes the node of path from the tree and selects next. The new selection is
// made first, while every node involved still exists: the selection change may
// refresh folders from disk, so the removed node is looked up by its path
// afterwards rather than trusted as an item.
void RemoveAndSelect(const OpsPanes& panes, const std::string& removedPath, const TreeNode& next,
                     bool defaultDocumentForFolder) {
  CQLTreeView& tree = *panes.tree;
  tree.Expect(Path::GetDirectoryName(removedPath));
  // The note shown above went with the delete: its text was saved or let go
  // at the save question, and the selection that follows asks nothing again
  // (a Yes there would bring the deleted note back).
  CQLTextBox* above = panes.box1;
  const std::string shown = above->FilePath();
  if (!shown.empty() && &above->Document() != &panes.box2->Document() &&
      (Path::Equals(shown, removedPath, false) || Path::IsUnder(shown, removedPath, false)) &&
      !File::Exists(shown))
    above->SetModified(false);
  if (next.IsValid()) tree.SelectNode(next);
  tree.RootNode().RemoveByPath(removedPath);
  if (!next.IsValid() || !defaultDocumentForFolder) return;
  const TreeNode selected = tree.SelectedNode();
  if (selected.IsValid() && selected.IsFolder()) ShowDefaultDocument(panes);
}

// Reads again every folder of the subtree that the tree has read, so it shows
// what is left on disk.
void RefreshLoaded(const TreeNode& node) {
  node.Refresh(false, true);
  for (TreeNode child = node.FirstChild(); child.IsValid(); child = child.NextSibling())
    if (child.IsFolder() && child.ChildCount() > 0) RefreshLoaded(child);
}

enum class Disposal { Trashed, Kept, ForGood };

// A confirmed delete moves the entry to the trash. Where no trash can take it,
// the user is told that the delete would be for good and asked once more.
// Raises what kept the entry from moving. The history records the delete: from
// the trash, or, for good, from the notes as they are before they go.
Disposal MoveToTrashOrAsk(const OpsPanes& panes, const std::string& path, bool folder) {
  const Trash::Result trashed = Trash::MoveToTrash(path);
  switch (trashed.outcome) {
    case Trash::Outcome::Trashed:
      RecordDelete(panes, path, trashed.trashedPath);
      return Disposal::Trashed;
    case Trash::Outcome::Failed:
      throw CFileException(CFileException::CauseFromErrno(trashed.error), trashed.error, path);
    case Trash::Outcome::NoTrash:
      break;
  }
  if (Prompt::ConfirmDeletePermanently(panes.window, folder, path) != Prompt::IDOK)
    return Disposal::Kept;
  SnapshotBeforeDelete(panes, path);
  return Disposal::ForGood;
}

enum class Transfer { Copy, Move };

// A failure on an entry that is in the way: a read-only note is not replaced,
// and the box says so in the words of the save rule.
bool ReportedReadOnlyTarget(const OpsPanes& panes, const std::string& path, int err) {
  if ((err != EACCES && err != EPERM) || !File::Exists(path) || ::access(path.c_str(), W_OK) == 0)
    return false;
  Prompt::ReportError(panes.window, CFileException(CFileException::accessDenied, err, path));
  return true;
}

// What a folder copy could not copy, one line each (the first few), with the
// system's reason.
void ReportCopyFailures(const OpsPanes& panes, const std::vector<Directory::CopyFailure>& failures) {
  constexpr std::size_t kShown = 10;
  std::string text = LoadString(kCopyFailuresText);
  // Appended piece by piece: GCC 12 warns (wrongly) of overlapping copies
  // in "\n" + std::string in a release build.
  for (std::size_t i = 0; i < failures.size() && i < kShown; ++i) {
    text += '\n';
    text += CFileException::MessageFor(CFileException::CauseFromErrno(failures[i].error), failures[i].path);
  }
  if (failures.size() > kShown) {
    text += '\n';
    text += LoadString(kCopyFailuresMore);
    text += ' ';
    text += std::to_string(failures.size() - kShown);
  }
  Prompt::Show(panes.window, text, LoadString(kCopyFolderCaption), Prompt::OK,
               Prompt::IconInformation);
}

// folder: where to, as a drop names it; null: asked with the folder dialog.
void TransferToFolder(const OpsPanes& panes, const TreeNode& target, const TreeNode& selected,
                      Transfer transfer, const std::string* folder = nullptr) {
  // A note whose save failed keeps its text: the command goes no further.
  if (!NoteActions::SaveIfModifiedAsk(*panes.box1)) return;
  CQLTreeView& tree = *panes.tree;
  if (target == tree.RootNode()) return;
  if (!target.IsValid()) return;
  Prompt::Guarded(panes.window, [&] {
    const std::string source = target.FullPath();
    const std::string selectedPath = selected.FullPath();
    const bool isFolder = target.IsFolder();
    const bool isDocument = !isFolder && target.IsDocument();
    const std::string label = target.Text();

    std::string chosen;
    if (folder != nullptr) {
      chosen = *folder;
    } else {
      FormFolderSelect dialog(panes.window);
      dialog.SetSelectedPath(isFolder ? source : target.Parent().FullPath());
      dialog.SetRootPath(tree.RootNode().Text());
      if (ModalDialog::Run(dialog) != QDialog::Accepted) return;
      chosen = dialog.GetSelectedPath();
    }

    // Into itself or below itself: refused. The test is on whole path
    // components, so a sibling that merely shares the first characters of the
    // name (notes/a and notes/ab) is a valid destination.
    if (Path::IsUnder(chosen, source, false)) {
      if (transfer == Transfer::Copy)
        Prompt::ReportCannotCopyFolder(panes.window, source, chosen);
      else
        Prompt::ReportCannotMoveFolder(panes.window, source, chosen);
      return;
    }

    TreeNode root = tree.RootNode();
    root.SyncWithDisk(chosen, true, true);
    TreeNode destination = root.FindByPath(chosen);
    if (destination.IsNull()) return;

    const std::string name = Path::GetFileName(source);
    const std::string destinationPath = Path::Combine(destination.FullPath(), name);
    if (!isFolder && !isDocument) return;

    // The confirmation names where the entry goes: the folder's name (the
    // notebook's own for its top).
    std::string where = Path::GetFileName(destination.FullPath());
    if (where.empty()) where = destination.FullPath();
    int answer;
    if (transfer == Transfer::Copy)
      answer = isFolder ? Prompt::ConfirmCopyFolder(panes.window, name, where)
                        : Prompt::ConfirmCopyFile(panes.window, name, where);
    else
      answer = isFolder ? Prompt::ConfirmMoveFolder(panes.window, name, where)
                        : Prompt::ConfirmMoveFile(panes.window, name, where);
    if (answer != Prompt::IDOK) return;

    // Nothing of that name is replaced without asking: the disk decides, not only
    // what the tree happens to show (a name differing in case, a file that is no
    // note).
    const bool shown = destination.RefreshAndFindChild(label).IsValid();
    if (shown || EntryExists(destinationPath)) {
      answer = isFolder ? Prompt::AskOverwriteFolder(panes.window, label)
                        : Prompt::AskOverwriteFile(panes.window, label);
      if (answer != Prompt::IDYES) return;
    }

    if (transfer == Transfer::Copy) {
      // A copy onto itself (into its own folder) would rewrite every file with
      // its own content: there is nothing to do.
      if (!Path::Equals(source, destinationPath, false)) {
        if (File::IsLink(source)) {
          // A linked note or folder is copied as the link, never what it
          // points to: nothing from outside the notebook comes in unasked.
          if (const int err = File::CopyLink(source, destinationPath, true); err != 0) {
            if (isFolder)
              Prompt::ReportCannotCopyFolder(panes.window, source, chosen);
            else
              Prompt::InformPair(panes.window, kCopyFileCaption, kFilePrefix, source,
                                 kCopyParticle, chosen, kCannotCopyText);
            return;
          }
        } else if (isFolder) {
          // A folder that could not be made (no permission in the destination)
          // is told, not passed over in silence.
          if (!EntryExists(destinationPath)) Directory::CreateDirectory(destinationPath);
          if (!Directory::Exists(destinationPath)) {
            Prompt::ReportCannotCopyFolder(panes.window, source, chosen);
            return;
          }
          std::vector<Directory::CopyFailure> failures;
          {
            BusyIndicator busy(panes.window, LoadString(kCopyFolderCaption));
            failures = Directory::CopyContents(source, destinationPath, busy.Callback());
          }
          // What was copied shows; what was not is told.
          destination.AddNewEntries();
          panes.tree->Expect(destination.FullPath());
          if (!failures.empty()) ReportCopyFailures(panes, failures);
          return;
        } else if (const int err = File::Copy(source, destinationPath, true); err != 0) {
          if (!ReportedReadOnlyTarget(panes, destinationPath, err))
            Prompt::InformPair(panes.window, kCopyFileCaption, kFilePrefix, source,
                               kCopyParticle, chosen, kCannotCopyText);
          return;
        }
      }
      destination.AddNewEntries();
      panes.tree->Expect(destination.FullPath());
      return;
    }

    const int moveError = File::Move(source, destinationPath);
    // A source still in its place was not moved (a folder onto an existing
    // name, another file system, no permission, a read-only note in the way,
    // the place it already is), and the tree and the selection stay as they
    // were.
    if (EntryExists(source)) {
      if (!isFolder && ReportedReadOnlyTarget(panes, destinationPath, moveError)) return;
      if (isFolder)
        Prompt::ReportCannotMoveFolder(panes.window, source, chosen);
      else
        Prompt::InformPair(panes.window, kMoveFileCaption, kFilePrefix, source, kMoveParticle,
                           chosen, kCannotMoveText);
      return;
    }
    // A note shown in a box that moved with it (itself or inside the folder):
    // the box follows, so its unsaved text is later saved to the moved file.
    for (CQLTextBox* box : {panes.box1, panes.box2}) box->Document().Rebase(source, destinationPath);
    RecordMove(panes, source, destinationPath);
    destination.AddNewEntries();
    panes.tree->Expect(destination.FullPath());
    // The tree was read from disk again since the command began (the dialog's
    // folder, the destination): the nodes are looked up afresh by their paths.
    root = tree.RootNode();
    const TreeNode movedNode = root.FindByPath(source);
    const TreeNode selectedNode = selectedPath.empty() ? TreeNode() : root.FindByPath(selectedPath);
    const TreeNode next =
        movedNode.IsValid() ? selectedNode.SelectionAfterRemoving(movedNode) : selectedNode;
    RemoveAndSelect(panes, source, next, isDocument);
  });
}

}  // namespace

namespace NoteOps {

void OnDelete(const OpsPanes& panes) {
  CQLTreeView& tree = *panes.tree;
  // With the focus in a text box the command deletes nothing.
  if (!panes.box1->IsFocused() && !panes.box2->IsFocused())
    DeleteNode(panes, tree.TargetNode(), tree.SelectedNode());
  tree.ForgetPointer();
}

void DeleteNode(const OpsPanes& panes, const TreeNode& target, const TreeNode& selected) {
  CQLTreeView& tree = *panes.tree;
  // Whether the command applies is decided as it was given: the save
  // question takes the keyboard from the tree for a while, and an answered
  // question goes on with the delete.
  if (target == tree.RootNode() || !tree.HasFocus() || !target.IsValid()) return;
  if (!NoteActions::SaveIfModifiedAsk(*panes.box1)) return;
  Prompt::Guarded(panes.window, [&] {
    const std::string path = target.FullPath();
    if (target.IsFolder()) {
      if (Prompt::ConfirmDeleteFolder(panes.window, target.Text()) != Prompt::IDOK) return;
      // A folder whose own folder is read-only cannot go: its contents are
      // not emptied for nothing, the refusal is told before anything changes.
      if (::access(Path::GetDirectoryName(path).c_str(), W_OK | X_OK) != 0) {
        const int err = errno;
        throw CFileException(CFileException::CauseFromErrno(err), err, path);
      }
      // A read-only note inside keeps the whole folder where it is: nothing
      // of it goes, to the trash or for good.
      if (const std::string readOnly = Directory::FirstReadOnlyNote(path); !readOnly.empty())
        throw CFileException(CFileException::accessDenied, EACCES, readOnly);
      const TreeNode next = selected.SelectionAfterRemoving(target);
      if (const Disposal disposal = MoveToTrashOrAsk(panes, path, true);
          disposal != Disposal::ForGood) {
        if (disposal == Disposal::Trashed) RemoveAndSelect(panes, path, next, false);
        return;
      }
      {
        BusyIndicator busy(panes.window, LoadString(kDeleteFolderCaption));
        Directory::Delete(path, true, busy.Callback());
      }
      // A folder still there is told, and its node stays with what is left
      // in it: hidden entries (a name beginning with a full stop), which no
      // delete of the tree removes, or something the system kept.
      if (Directory::Exists(path)) {
        RefreshLoaded(target);
        if (Directory::HoldsHiddenEntries(path)) {
          RecordDelete(panes, path, "");  // its notes went
          Prompt::Inform(panes.window, kDeleteFolderCaption, kFolderPrefix, path, kHiddenLeftText);
        } else {
          throw CFileException(CFileException::accessDenied, EACCES, path);
        }
        return;
      }
      RecordDelete(panes, path, "");
      RemoveAndSelect(panes, path, next, false);
    } else if (target.IsDocument()) {
      if (Prompt::ConfirmDeleteFile(panes.window, target.Text()) != Prompt::IDOK) return;
      const TreeNode next = selected.SelectionAfterRemoving(target);
      // A read-only note is not deleted, to the trash or for good: the rule
      // the saves keep.
      File::RefuseReadOnly(path);
      const Disposal disposal = MoveToTrashOrAsk(panes, path, false);
      if (disposal == Disposal::Kept) return;
      if (disposal == Disposal::ForGood) {
        File::Delete(path);
        RecordDelete(panes, path, "");
      }
      RemoveAndSelect(panes, path, next, true);
    }
  });
}

void OnCopyToFolder(const OpsPanes& panes) {
  CQLTreeView& tree = *panes.tree;
  CopyToFolder(panes, tree.TargetNode());
  tree.ForgetPointer();
}

void OnMoveToFolder(const OpsPanes& panes) {
  CQLTreeView& tree = *panes.tree;
  MoveToFolder(panes, tree.TargetNode(), tree.SelectedNode());
  tree.ForgetPointer();
}

void CopyToFolder(const OpsPanes& panes, const TreeNode& target) {
  TransferToFolder(panes, target, TreeNode(), Transfer::Copy);
}

void MoveToFolder(const OpsPanes& panes, const TreeNode& target, const TreeNode& selected) {
  TransferToFolder(panes, target, selected, Transfer::Move);
}

void DropOnFolder(const OpsPanes& panes, const std::string& source, const std::string& folder,
                  bool copy) {
  CQLTreeView& tree = *panes.tree;
  // The tree may have been read again since the drop: the node is looked up.
  const TreeNode target = tree.RootNode().FindByPath(source);
  if (target.IsNull()) return;
  TransferToFolder(panes, target, copy ? TreeNode() : tree.SelectedNode(),
                   copy ? Transfer::Copy : Transfer::Move, &folder);
}

}  // namespace NoteOps
