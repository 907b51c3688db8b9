// The window's documents watch their own files: another program's change
// reaches the document that holds the file (rewritten in place, replaced by a
// rename, deleted), gathered into one word however many events came; the
// program's own write is never taken for one; and the watch follows the note
// under its name of now.
#include <QSignalSpy>
#include <QTest>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/TempDir.h"
#include "text/DocumentManager.h"
#include "text/NoteDocument.h"

namespace fs = std::filesystem;

namespace {

std::shared_ptr<NoteDocument> Opened(DocumentManager& manager, const std::string& path) {
  auto document = std::make_shared<NoteDocument>();
  manager.Add(document);
  document->Take(NoteDocument::ReadFile(path));
  return document;
}

bool Watches(const DocumentManager& manager, const std::string& path) {
  for (const std::string& watched : manager.Watched())
    if (watched == path) return true;
  return false;
}

}  // namespace

class DocumentsTest : public QObject {
  Q_OBJECT

 private slots:
  void anotherProgramsChangeReachesTheDocument_data();
  void anotherProgramsChangeReachesTheDocument();
  void theProgramsOwnWriteIsNoChange();
  void theWatchFollowsTheNoteUnderItsNameOfNow();
};

void DocumentsTest::anotherProgramsChangeReachesTheDocument_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("rewritten in place") << "in place";
  QTest::newRow("replaced by a rename") << "renamed over";
  QTest::newRow("deleted") << "deleted";
}

void DocumentsTest::anotherProgramsChangeReachesTheDocument() {
  QFETCH(QString, how);
  TempDir dir;
  const std::string note = dir.Write("deep/folder/n.txt", "first\r\n");
  const std::string other = dir.Write("other.txt", "other\r\n");
  DocumentManager manager;
  manager.SetJournalPlace({}, dir.Path());
  const auto document = Opened(manager, note);
  const auto untouched = Opened(manager, other);
  QVERIFY(Watches(manager, note));
  QVERIFY(Watches(manager, dir / "deep/folder"));
  std::vector<NoteDocument*> changed;
  connect(&manager, &DocumentManager::changedOnDisk, this, [&changed](NoteDocument* d) { changed.push_back(d); });

  if (how == QStringLiteral("in place")) {
    std::ofstream(note, std::ios::app) << "more\r\n";
  } else if (how == QStringLiteral("renamed over")) {
    // As an editor or a sync tool saves: a new file renamed over the note,
    // many events for one change.
    for (int i = 0; i < 5; ++i) {
      dir.Write("deep/folder/.n.tmp", "second " + std::to_string(i) + "\r\n");
      fs::rename(dir / "deep/folder/.n.tmp", note);
    }
  } else {
    fs::remove(note);
  }
  QTRY_COMPARE(changed.size(), std::size_t(1));
  QCOMPARE(changed[0], document.get());
  QTest::qWait(2 * DocumentManager::kGatherMs);
  QCOMPARE(changed.size(), std::size_t(1));
  QCOMPARE(document->CheckDisk(), how == QStringLiteral("deleted") ? NoteDocument::OnDisk::Gone
                                                                    : NoteDocument::OnDisk::Changed);
}

void DocumentsTest::theProgramsOwnWriteIsNoChange() {
  TempDir dir;
  const std::string note = dir.Write("n.txt", "first\r\n");
  DocumentManager manager;
  manager.SetJournalPlace({}, dir.Path());
  const auto document = Opened(manager, note);
  QSignalSpy changed(&manager, &DocumentManager::changedOnDisk);
  for (int i = 0; i < 3; ++i) {
    document->ReplaceAll(QStringLiteral("saved %1").arg(i));
    QCOMPARE(document->Write(note).outcome, Note::WriteResult::Written);
  }
  QTest::qWait(3 * DocumentManager::kGatherMs);
  QCOMPARE(changed.size(), 0);
  // And the file the writes left is the one watched: a change after them is seen.
  QVERIFY(Watches(manager, note));
  std::ofstream(note, std::ios::app) << "elsewhere";
  QTRY_COMPARE(changed.size(), 1);
}

void DocumentsTest::theWatchFollowsTheNoteUnderItsNameOfNow() {
  TempDir dir;
  const std::string note = dir.Write("a/n.txt", "first\r\n");
  DocumentManager manager;
  manager.SetJournalPlace({}, dir.Path());
  auto document = Opened(manager, note);
  fs::rename(dir / "a", dir / "b");
  document->Rebase(dir / "a", "b");
  QCOMPARE(document->Path(), dir / "b/n.txt");
  QVERIFY(Watches(manager, dir / "b/n.txt"));
  QVERIFY(Watches(manager, dir / "b"));
  QVERIFY(!Watches(manager, dir / "a/n.txt"));
  // A document that goes is watched no longer.
  document.reset();
  QTRY_VERIFY(manager.Watched().empty());
}

QTEST_MAIN(DocumentsTest)
#include "tst_documents.moc"
