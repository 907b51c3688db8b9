// What the window does with the journals of unsaved changes: where its
// documents keep them, and, at start, the changes a run that ended without
// saving left, offered back.
#include <QDateTime>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstring>

#include "app/CMainFrame.h"
#include "app/DiffView.h"
#include "app/UnsavedChangesDialog.h"
#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "fs/SystemError.h"
#include "note/Journal.h"
#include "note/NoteFile.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "text/Recovery.h"
#include "text/TextDocuments.h"
#include "tree/CQLTreeView.h"

namespace {

constexpr int kChangedState = 265;
constexpr int kDamagedState = 266;
constexpr int kMissingState = 267;
constexpr int kUnreadableState = 268;
constexpr int kChangedBarText = 269;
constexpr int kCompareButton = 270;
constexpr int kDamagedBarText = 271;
constexpr int kJournalFailedText = 272;
constexpr int kDiskSide = 273;
constexpr int kRecoveredSide = 274;
constexpr int kNoDataFolderText = 308;
constexpr int kCloseButton = 259;
// The bar's kinds here (NoteActions has its own below 100).
constexpr int kRestoredBar = 101;

QString Text(int id) { return QString::fromUtf8(LoadString(id).c_str()); }

QString TimeText(journal::Time time) {
  return QDateTime::fromMSecsSinceEpoch(time / 1000000).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

struct Offer {
  journal::Found found;
  journal::Replayed replayed;
};

}  // namespace

std::string CMainFrame::JournalFolder() { return Directory::OwnDataFolder("quillery/journal"); }

void CMainFrame::KeepJournals() {
  const std::string folder = JournalFolder();
  documents->SetJournalPlace(folder, rootDirectory);
  // No private folder to be had (a link, another user's folder): unsaved
  // changes live in memory alone, and the user hears of it once the window
  // is up.
  if (folder.empty())
    QTimer::singleShot(0, this, [this] {
      ShowStatus(LoadString(kNoDataFolderText));
    });
  for (CQLTextBox* box : {textBox1(), textBox2()})
    connect(box, &CQLTextBox::journalFailed, this, [this](int error) {
      ShowStatus(LoadString(kJournalFailedText) + " " + syserror::Text(error));
    });
}

void CMainFrame::OfferUnsavedChanges() {
  const std::string folder = JournalFolder();
  if (folder.empty()) return;
  std::vector<Offer> offers;
  for (journal::Found& found : journal::Find(folder, rootDirectory)) {
    const journal::Journal read = journal::Read(found.path);
    // What is no journal at all (another file, one cut in its header) is
    // nobody's unsaved text.
    if (read.status == journal::Journal::Status::NotJournal ||
        read.status == journal::Journal::Status::Refused)
      continue;
    Offer offer{std::move(found), {}};
    if (read.status == journal::Journal::Status::Ok) offer.replayed = journal::Replay(read);
    offers.push_back(std::move(offer));
  }
  if (offers.empty()) return;
  // The latest changes first: they go into the boxes.
  std::sort(offers.begin(), offers.end(),
            [](const Offer& a, const Offer& b) { return a.found.lastEdit > b.found.lastEdit; });

  std::vector<UnsavedChangesDialog::Row> rows;
  for (const Offer& offer : offers) {
    QString state;
    if (!offer.replayed.ok)
      state = Text(kUnreadableState);
    else if (offer.replayed.disk == journal::Disk::Missing)
      state = Text(kMissingState);
    else if (offer.replayed.disk == journal::Disk::Changed)
      state = Text(kChangedState);
    if (offer.replayed.ok && offer.replayed.Damaged())
      state = state.isEmpty() ? Text(kDamagedState) : state + QStringLiteral("、") + Text(kDamagedState);
    rows.push_back({qtbytes::FromPath(offer.found.notePath), TimeText(offer.found.lastEdit), state});
  }
  UnsavedChangesDialog dialog(rows, this);
  const int answer = ModalDialog::Run(dialog);
  if (answer == UnsavedChangesDialog::Discard) {
    for (const Offer& offer : offers) journal::Remove(offer.found.path);
    return;
  }
  if (answer != UnsavedChangesDialog::Restore) return;  // the question comes again next time

  const std::string manuscript = textBox2()->FilePath();
  bool noteShown = false;
  for (const Offer& offer : offers) {
    if (!offer.replayed.ok) continue;  // nothing to restore; kept until discarded
    const std::string& path = offer.found.notePath;
    const QString text = QString::fromUtf8(offer.replayed.text.data(), qsizetype(offer.replayed.text.size()));
    CQLTextBox* box = nullptr;
    if (Path::Equals(path, manuscript, false)) {
      box = textBox2();
    } else if (!noteShown) {
      box = textBox1();
      noteShown = true;
      // The note is selected in the tree, as if the user had chosen it.
      const TreeNode node = treeView()->RootNode().FindByPath(path);
      if (node.IsValid() && !node.IsFolder()) treeView()->SelectNode(node);
    }
    bool restored = false;
    if (box != nullptr) {
      restored = box->ShowRecovered(path, text, offer.replayed.format);
    } else {
      // More notes than boxes: the text goes where recovered texts go, and
      // the start says where (Recovery::TakeUntold).
      // As recovered texts are written: UTF-8, with the note's line ends.
      notefile::Format utf8 = offer.replayed.format;
      utf8.encoding = notefile::Encoding::Utf8;
      utf8.bom = false;
      const std::string bytes = notefile::Encode(offer.replayed.text, utf8).value_or(offer.replayed.text);
      restored = !Recovery::Save(Path::GetFileName(path), bytes, Path::GetDirectoryName(path)).empty();
    }
    if (!restored) continue;  // kept: offered again next time
    journal::Remove(offer.found.path);
    if (box == nullptr) continue;
    const std::string name = Path::GetFileName(path);
    if (offer.replayed.disk == journal::Disk::Changed) {
      // Both texts are there: the box's, and one Undo away the file's; the
      // bar offers them side by side.
      box->Bar().Show(kRestoredBar,
                      QString::fromUtf8(Prompt::Join(name, LoadString(kChangedBarText)).c_str()),
                      {{Text(kCompareButton), [this, box] { CompareWithDisk(*box); }},
                       {Text(kCloseButton), {}}});
    } else if (offer.replayed.Damaged()) {
      box->Bar().Show(kRestoredBar,
                      QString::fromUtf8(Prompt::Join(name, LoadString(kDamagedBarText)).c_str()),
                      {{Text(kCloseButton), {}}});
    }
  }
  TellAboutRecoveredTexts();
}

void CMainFrame::CompareWithDisk(CQLTextBox& box) {
  const std::string path = box.FilePath();
  std::string disk;
  try {
    // Four bytes per character at most: the largest note a box can hold.
    const AtomicFile::ReadResult read = AtomicFile::Read(path, notefile::kMaxChars * 4);
    if (read.status == AtomicFile::ReadStatus::Ok) disk = notefile::Decode(read.bytes).text;
  } catch (const CFileException&) {
    // Gone or unreadable since: the comparison shows the disk side empty.
  }
  const std::string name = Path::GetFileName(path);
  DiffView::ShowDialog(this, QString::fromUtf8(name.c_str()), Text(kDiskSide), disk,
                       Text(kRecoveredSide),
                       qtbytes::ToUtf8(box.Document().WithLineEnds(box.document()->toRawText(), QStringLiteral("\n"))));
}
