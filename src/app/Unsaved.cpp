// What the window does with the journals of unsaved changes: where its
// documents keep them, and, at start, the changes a run that ended without
// saving left, offered back.
#include <QDateTime>
#include <QTimer>

#include "app/CMainFrame.h"
#include "app/UnsavedChangesDialog.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "fs/SystemError.h"
#include "note/Journal.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "prompts/StringTable.h"
#include "text/CQLTextBox.h"
#include "text/DocumentManager.h"
#include "text/UnsavedText.h"

namespace {

constexpr int kJournalFailedText = 272;
constexpr int kNoDataFolderText = 308;
constexpr int kJournalWorksText = 283;

QString TimeText(journal::Time time) {
  return QDateTime::fromMSecsSinceEpoch(time / 1000000).toString(QStringLiteral("yyyy/MM/dd HH:mm:ss"));
}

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
  for (CQLTextBox* box : {textBox1(), textBox2()}) {
    connect(box, &CQLTextBox::journalFailed, this, [this](int error) {
      ShowStatus(LoadString(kJournalFailedText) + " " + syserror::Text(error));
    });
    connect(box, &CQLTextBox::journalWorks, this, [this] { ShowStatus(LoadString(kJournalWorksText)); });
  }
}

void CMainFrame::OfferUnsavedChanges() {
  std::vector<UnsavedText> texts = UnsavedText::Find(JournalFolder(), rootDirectory);
  if (texts.empty()) return;
  std::vector<UnsavedChangesDialog::Row> rows;
  for (const UnsavedText& text : texts)
    rows.push_back({qtbytes::FromPath(text.NotePath()), TimeText(text.LastEdit()), text.StateText()});
  UnsavedChangesDialog dialog(rows, this);
  const int answer = ModalDialog::Run(dialog);
  if (answer == UnsavedChangesDialog::Discard) {
    for (UnsavedText& text : texts) text.Discard();
    return;
  }
  if (answer != UnsavedChangesDialog::Restore) return;  // the question comes again next time

  // The manuscript goes back into its own box, the latest other note into the
  // note box, the rest into the recovered folder (the start says where).
  // What nothing could take stays for the next start.
  const std::string manuscript = textBox2()->FilePath();
  bool noteShown = false;
  for (UnsavedText& text : texts) {
    if (!text.Readable()) continue;
    if (text.Now() != Standing::Outside && Path::Equals(text.NotePath(), manuscript, false)) {
      text.Recover(*textBox2());
    } else if (text.Now() != Standing::Outside && !noteShown) {
      noteShown = text.Recover(*textBox1()) != UnsavedText::Outcome::Failed;
    } else {
      text.Keep();
    }
  }
  if (noteShown) ShowNoteOfBox1InTree();
  TellAboutRecoveredTexts();
}
