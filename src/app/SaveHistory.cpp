// The window's part of the history of saves: every save of a note in the
// notebook is handed to the recorder, which writes it off this thread; the 履歴
// command shows a note's versions (one can go back into its box as an undoable
// change) or the notes deleted from a folder (one can come back as a file).
#include <fcntl.h>
#include <sys/stat.h>

#include <QDialog>
#include <QMetaObject>
#include <QTextDocument>
#include <algorithm>
#include <string_view>

#include "app/CMainFrame.h"
#include "app/HistoryDialog.h"
#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/Fd.h"
#include "fs/FileIdentity.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "note/History.h"
#include "note/HistoryRecorder.h"
#include "note/NoteIdentity.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"
#include "text/SaveAsDialog.h"
#include "tree/CQLTreeView.h"

namespace {

constexpr int kHistoryFailedText = 275;
constexpr int kHistoryUnopenedText = 276;
constexpr int kNameTakenText = 277;
constexpr int kRestoredText = 278;
constexpr int kRestoreCaption = 303;
constexpr int kRestorePrefix = 304;
constexpr int kNameTakenQuestion = 305;

// "メモ (2).txt" beside "メモ.txt": the first name of that form free now.
std::string FreeNameBeside(const std::string& path) {
  const std::string folder = Path::GetDirectoryName(path);
  const std::string name = Path::GetFileName(path);
  const std::string extension = Path::GetExtension(name);
  const std::string stem = name.substr(0, name.size() - extension.size());
  for (int n = 2; n < 1000; ++n) {
    const std::string candidate = Path::Combine(folder, stem + " (" + std::to_string(n) + ")" + extension);
    if (!File::Exists(candidate) && !Directory::Exists(candidate)) return candidate;
  }
  return path;
}

// The name a restored note goes back under, asked with the save dialog
// (which gives back no name that is taken); "" when cancelled.
std::string AskRestoreName(QWidget* window, const std::string& path) {
  return SaveAsDialog::Ask(window, FreeNameBeside(path), Path::GetDirectoryName(path), false);
}

// Makes the folders of a restored note that went with it, each a real folder
// of the notebook: a link or a file in the way refuses the restore, so nothing
// is written outside the notebook. Gives the error, 0 when the folder is there.
int MakeFolders(const std::string& root, const std::string& relativeFolder) {
  std::string path = root;
  std::size_t start = 0;
  while (start < relativeFolder.size()) {
    const std::size_t slash = relativeFolder.find('/', start);
    const std::size_t end = slash == std::string::npos ? relativeFolder.size() : slash;
    path = Path::Combine(path, relativeFolder.substr(start, end - start));
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      if (const int err = Directory::CreateDirectory(path); err != 0 && err != EEXIST) return err;
      if (::lstat(path.c_str(), &st) != 0) return errno;
    }
    if (!S_ISDIR(st.st_mode)) return S_ISLNK(st.st_mode) ? ELOOP : ENOTDIR;
    start = end + 1;
  }
  return 0;
}

}  // namespace

std::string CMainFrame::HistoryFolder() { return Directory::OwnDataFolder("quillery/history"); }

void CMainFrame::KeepHistory() {
  // The folder is made now; the repository with the first save.
  if (const std::string folder = HistoryFolder(); !folder.empty()) {
    history = std::make_unique<history::Recorder>(folder, rootDirectory, [this](const std::string& message) {
      // On the recorder's thread: the window hears of it on its own.
      QMetaObject::invokeMethod(this, [this, message] { TellHistoryFailed(message); }, Qt::QueuedConnection);
    });
  }
  for (CQLTextBox* box : {textBox1(), textBox2()}) {
    connect(box, &CQLTextBox::noteOverwriting, this,
            [this](const std::string& path) { RecordFound(path, history::Found::BeforeSave); });
    connect(box, &CQLTextBox::noteWritten, this, &CMainFrame::RecordSaved);
  }
}

void CMainFrame::RecordFound(const std::string& path, history::Found kind) {
  std::string relative = HistoryPath(rootDirectory, path);
  if (relative.empty() || !history) return;
  // Opened now: the recorder reads this version later, whatever replaces
  // the name meanwhile (a save renames a new file over it).
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode)) return;
  history->FoundOpen(std::move(relative), std::move(file), kind);
}

void CMainFrame::RecordSaved(const std::string& path, const FileIdentity& identity) {
  std::string relative = HistoryPath(rootDirectory, path);
  if (relative.empty()) return;  // a manuscript saved outside the notebook
  if (!history) {
    TellHistoryFailed(std::string());
    return;
  }
  // The file as the save left it, opened at once: the recorder reads this
  // version from it later, whatever a later save puts in its place.
  Fd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
  struct stat st {};
  if (file.get() < 0 || ::fstat(file.get(), &st) != 0 || !(FileIdentity::FromStat(st) == identity)) return;
  history->SaveOpen(std::move(relative), std::move(file), identity);
}

void CMainFrame::TellHistoryFailed(const std::string& message) {
  // Once a run: the saves themselves stand, and a status line at every save
  // would hide everything else.
  if (historyFailureTold) return;
  historyFailureTold = true;
  ShowStatus(message.empty() ? LoadString(kHistoryFailedText)
                             : LoadString(kHistoryFailedText) + " " + message);
}

bool CMainFrame::CanShowHistory() const {
  if (!history) return false;
  if (const CQLTextBox* box = FocusedTextBox()) return !HistoryPath(rootDirectory, box->FilePath()).empty();
  const TreeNode node = treeView()->TargetNode();
  return node.IsValid() && (node.IsFolder() || node.IsDocument());
}

void CMainFrame::ShowHistory() {
  if (!CanShowHistory()) return;
  if (CQLTextBox* box = FocusedTextBox()) {
    ShowNoteHistory(*box);
    return;
  }
  const TreeNode node = treeView()->TargetNode();
  treeView()->ForgetPointer();
  if (node.IsFolder()) {
    ShowFolderHistory(node.FullPath());
    return;
  }
  // A note's versions are shown against its text in a box: the note is
  // chosen first, as a click on it would (with the save question of the
  // note shown before).
  const std::string path = node.FullPath();
  if (textBox2()->Document().HoldsFile(path)) {
    ShowNoteHistory(*textBox2());
    return;
  }
  if (!textBox1()->Document().HoldsFile(path)) {
    treeView()->SelectNode(node);
    if (!textBox1()->Document().HoldsFile(path)) return;
  }
  ShowNoteHistory(*textBox1());
}

std::unique_ptr<history::Store> CMainFrame::OpenHistoryStore() {
  if (!history) return nullptr;
  // The saves given so far are in the list.
  history->WaitIdle();
  std::string error;
  std::unique_ptr<history::Store> store = history::Store::Open(HistoryFolder(), rootDirectory, &error);
  if (!store) ShowStatus(LoadString(kHistoryUnopenedText) + " " + error);
  return store;
}

void CMainFrame::ShowNoteHistory(CQLTextBox& box) {
  const std::string path = box.FilePath();
  const std::string relative = HistoryPath(rootDirectory, path);
  if (relative.empty()) return;
  const std::unique_ptr<history::Store> store = OpenHistoryStore();
  if (!store) return;
  const std::string held =
      qtbytes::ToUtf8(box.Document().WithLineEnds(box.document()->toRawText(), QStringLiteral("\n")));
  HistoryDialog dialog(this, *store, relative, held, QString::fromUtf8(Path::GetFileName(path).c_str()));
  if (ModalDialog::Run(dialog) != QDialog::Accepted || !dialog.ChosenVersion()) return;
  // The note may have gone from the box while the dialog was open (a change
  // on disk); the version goes only to the note it belongs to.
  if (!box.Document().HoldsFile(path) || box.isReadOnly()) return;
  // An unsaved change like any other: undone with Ctrl+Z, kept with Ctrl+S.
  box.Document().ReplaceAll(QString::fromUtf8(dialog.ChosenText().data(), qsizetype(dialog.ChosenText().size())));
  box.setFocus();
}

void CMainFrame::ShowFolderHistory(const std::string& folder) {
  const std::unique_ptr<history::Store> store = OpenHistoryStore();
  if (!store) return;
  HistoryDialog dialog(this, *store, HistoryPath(rootDirectory, folder), HistoryDialog::FolderTag{});
  if (ModalDialog::Run(dialog) != QDialog::Accepted || !dialog.ChosenDeleted()) return;
  RestoreDeletedNote(dialog.ChosenDeleted()->path, dialog.ChosenBytes(), dialog.ChosenAnotherName());
}

void CMainFrame::RestoreDeletedNote(const std::string& relativePath, const std::string& bytes,
                                    bool anotherName) {
  // Only a note the tree would show comes back, inside the notebook: a
  // history written by other hands could name ".." or .git/config.
  if (relativePath.empty() || !notebook::Shown(relativePath)) return;
  std::string path = Path::Combine(rootDirectory, relativePath);
  const std::string folder = Path::GetDirectoryName(path);
  Prompt::Guarded(this, [&] {
    if (const int err = MakeFolders(rootDirectory, HistoryPath(rootDirectory, folder)); err != 0)
      throw CFileException(CFileException::CauseFromErrno(err), err, folder);
    treeView()->Expect(folder);
    AtomicFile::Options options;
    // Whatever has the name now stays: the user chooses again.
    options.replace = false;
    options.links = AtomicFile::Links::Refuse;
    if (anotherName && (path = AskRestoreName(this, path)).empty()) return;
    try {
      AtomicFile::Write(path, std::string_view(bytes), options);
    } catch (const CFileException& e) {
      if (e.m_lOsError != EEXIST) throw;
      // The name is taken: under another one, if the user wants it.
      if (anotherName ||
          Prompt::Ask(this, kRestoreCaption, kRestorePrefix, path, kNameTakenQuestion) != Prompt::IDYES) {
        ShowStatus(LoadString(kNameTakenText) + " " + path);
        return;
      }
      if ((path = AskRestoreName(this, path)).empty()) return;
      // Free when it was chosen; taken meanwhile, the failure is said.
      AtomicFile::Write(path, std::string_view(bytes), options);
    }
    treeView()->Expect(Path::GetDirectoryName(path));
    // A note back in the notebook is a version like a save.
    if (const std::string relative = HistoryPath(rootDirectory, path); !relative.empty())
      history->SaveBytes(relative, bytes);
    const TreeNode node = treeView()->RootNode().SyncWithDisk(path, true, false);
    if (node.IsValid()) treeView()->SelectNode(node);
    ShowStatus(Path::GetFileName(path) + LoadString(kRestoredText));
  });
}
