// Unsaved changes outlive the program: while a box holds them, a journal in the
// user's data folder holds them too; a save, a "no" to the save question, an
// undo back to the file or a normal close removes it, and a journal that a
// run which ended without saving left is offered back at the next start.
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QLineEdit>
#include <QTextBlock>
#include <QTreeWidget>
#include <QHeaderView>
#include <QSignalSpy>
#include <QTextCursor>
#include <QWindow>
#include <QElapsedTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/CMainFrame.h"
#include "text/DiffView.h"
#include "app/UnsavedChangesDialog.h"
#include "fs/FileIdentity.h"
#include "fs/FileOps.h"
#include "note/Journal.h"
#include "prompts/CommandIds.h"
#include "prompts/Prompt.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/FileSizeLimit.h"
#include "support/TempDir.h"
#include "support/NoteBarParts.h"
#include "support/TreeParts.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "work/Worker.h"
#include "tree/CQLTreeView.h"

namespace fs = std::filesystem;

namespace {

// The user's data folder of one test.
class DataFolder {
 public:
  DataFolder() : old_(qgetenv("XDG_DATA_HOME")) {
    qputenv("XDG_DATA_HOME", QByteArray::fromStdString(data_.Path()));
  }
  ~DataFolder() { qputenv("XDG_DATA_HOME", old_); }
  std::string Journals() const { return data_ / "quillery/journal"; }

 private:
  TempDir data_;
  QByteArray old_;
};

std::vector<std::string> JournalsIn(const std::string& folder) {
  std::vector<std::string> found;
  if (!fs::exists(folder)) return found;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().extension() == ".journal") found.push_back(e.path().string());
  return found;
}

// What a document holds, with '\n' between lines, as a journal records it.
std::string Held(const NoteDocument& document) {
  return document.WithLineEnds(document.Text()->toRawText(), QStringLiteral("\n")).toStdString();
}
std::string Held(CQLTextBox* box) { return Held(box->Document()); }

// The note at path in the notebook at root, as its document knows it.
NoteIdentity IdentityOf(const std::string& root, const std::string& note) {
  NoteIdentity id = NoteIdentity::OfFile(note);
  id.Name(notebook::Identity::Of(root), root, note);
  return id;
}

// A journal as a run that was killed leaves it: edits on the note's file as
// it is now, written and synced, and no living writer.
std::string LeaveJournal(const std::string& root, const std::string& note, std::u16string_view typed,
                         std::uint32_t at = 0) {
  const std::string folder = Directory::OwnDataFolder("quillery/journal");
  journal::Writer writer(folder, root, note, journal::FileBase{note, IdentityOf(root, note)}, {});
  writer.Append(at, 0, typed);
  writer.Flush();
  return writer.Path();
}

// The question of the start, answered with answer; what it asked is kept.
ScriptedSeams::Step AnswerUnsaved(int answer, QString* caption, QStringList* notes) {
  return [=](QDialog& dialog) {
    *caption = dialog.windowTitle();
    if (auto* list = dialog.findChild<QTreeWidget*>()) {
      for (int i = 0; i < list->topLevelItemCount(); ++i)
        *notes << list->topLevelItem(i)->text(0) + QLatin1Char('|') + list->topLevelItem(i)->text(2);
    }
    return answer;
  };
}

QPushButton* BarButton(CQLTextBox* box, const QString& text) {
  for (QPushButton* b : BarButtons(box->Bar()))
    if (b->text() == text) return b;
  return nullptr;
}

}  // namespace

class UnsavedTest : public QObject {
  Q_OBJECT

 private slots:
  void init();
  void cleanup();
  void typingIsJournaledUntilTheChangesEnd_data();
  void typingIsJournaledUntilTheChangesEnd();
  void aRenamedNoteKeepsItsJournal();
  void theStartOffersWhatAnEndedRunLeft_data();
  void theStartOffersWhatAnEndedRunLeft();
  void aFileChangedSinceIsShownBesideTheChanges();
  void theOfferShowsEveryStateWhole();
  void aDamagedJournalGivesWhatItHolds();
  void aLiveWindowsJournalIsNotOffered();
  void theManuscriptComesBackIntoItsOwnBox();
  void aLinkPutInTheNotesPlaceIsNeverWrittenThrough();
  void aJournalOfAFileOutsideTheNotebookGoesToTheRecoveredFolder();
  void theTreeFollowsTheRestoredNote_data();
  void theTreeFollowsTheRestoredNote();
  void aJournalFailureIsToldAgainAfterTheJournalWorked();
  void droppingAJournalBeingMadeNeverWaitsForIt_data();
  void droppingAJournalBeingMadeNeverWaitsForIt();

 private:
  std::unique_ptr<DataFolder> data;
  std::unique_ptr<TempDir> dir;
  std::string a, b;
};

void UnsavedTest::init() {
  data = std::make_unique<DataFolder>();
  dir = std::make_unique<TempDir>();
  a = dir->Write("notes/a.txt", "alpha\r\nsecond line\r\n");
  b = dir->Write("notes/b.txt", "beta\r\n");
  dir->Write("main.txt", "manuscript\r\n");
  dir->Write("Quillery.qli", SelectionSettings(a));
}

void UnsavedTest::cleanup() {
  dir.reset();
  data.reset();
}

void UnsavedTest::typingIsJournaledUntilTheChangesEnd_data() {
  QTest::addColumn<QString>("ending");
  QTest::addColumn<QString>("after");  // what the note holds afterwards
  const QString typed = QStringLiteral("alpha\r\nsecond line\r\ntyped\r\nwords");
  const QString untouched = QStringLiteral("alpha\r\nsecond line\r\n");
  QTest::newRow("Ctrl+S") << "save" << typed;
  QTest::newRow("いいえ to the save question") << "no" << untouched;
  QTest::newRow("undone back to the file") << "undo" << untouched;
  QTest::newRow("the window closed, いいえ") << "close" << untouched;
  QTest::newRow("読み込み直す after another program's write") << "reload" << QStringLiteral("rewritten\r\n");
}

void UnsavedTest::typingIsJournaledUntilTheChangesEnd() {
  QFETCH(QString, ending);
  QFETCH(QString, after);
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(box->FilePath(), a);
  QVERIFY(JournalsIn(data->Journals()).empty());

  box->setFocus();
  box->moveCursor(QTextCursor::End);
  QTest::keyClicks(box, "typed");
  QTest::keyClick(box, Qt::Key_Return);
  QTest::keyClicks(box, "words");
  box->Document().FlushJournal();
  const std::string journal = box->Document().JournalPath();
  QVERIFY(!journal.empty());
  QCOMPARE(JournalsIn(data->Journals()), std::vector<std::string>{journal});
  // Private: the folder and the file are the user's alone.
  struct stat st {};
  QVERIFY(::stat(data->Journals().c_str(), &st) == 0);
  QCOMPARE(st.st_mode & 0777, mode_t(0700));
  QVERIFY(::stat(journal.c_str(), &st) == 0);
  QCOMPARE(st.st_mode & 0077, mode_t(0));
  // What it holds is what the box holds, and the note is untouched.
  const journal::Replayed replayed = journal::Replay(journal::Read(journal));
  QVERIFY(replayed.ok);
  QCOMPARE(replayed.text, Held(box));
  QCOMPARE(replayed.text, std::string("alpha\nsecond line\ntyped\nwords"));
  QCOMPARE(replayed.disk, journal::Disk::Same);
  QCOMPARE(TempDir::Read(a), std::string("alpha\r\nsecond line\r\n"));

  if (ending == "save") {
    frame->RunCommand(ID_OVERWRITE_SAVE);
  } else if (ending == "no") {
    seams.Answer(Prompt::IDNO);
    frame->treeView()->SelectNode(frame->treeView()->RootNode().FindByPath(b));
    QCOMPARE(box->FilePath(), b);
  } else if (ending == "undo") {
    while (box->document()->isModified()) box->undo();
  } else if (ending == "reload") {
    dir->Write("notes/a.txt", "rewritten\r\n");
    QTRY_VERIFY_WITH_TIMEOUT(box->Bar().IsShown(), 5000);
    QPushButton* reload = BarButton(box, QStringLiteral("読み込み直す"));
    QVERIFY(reload != nullptr);
    reload->click();
    QTRY_COMPARE(Held(box), std::string("rewritten\n"));
  } else {
    seams.Answer(Prompt::IDNO);
    frame->close();
    frame.reset();
  }
  QVERIFY(!fs::exists(journal));
  QVERIFY(JournalsIn(data->Journals()).empty());
  QCOMPARE(TempDir::Read(a), after.toStdString());
}

void UnsavedTest::aRenamedNoteKeepsItsJournal() {
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  CQLTextBox* box = frame->textBox1();
  box->setFocus();
  QTest::keyClicks(box, "new ");
  box->Document().FlushJournal();
  const std::string before = box->Document().JournalPath();
  QVERIFY(fs::exists(before));

  CQLTreeView* tree = frame->treeView();
  QVERIFY(tree->BeginEdit(tree->RootNode().FindByPath(a)));
  LabelEditorOf(*tree)->setText(QStringLiteral("renamed.txt"));
  QTest::keyClick(LabelEditorOf(*tree), Qt::Key_Return);
  QTRY_VERIFY(!tree->IsLabelEditing());
  const std::string renamed = dir->Path() + "/notes/renamed.txt";
  QCOMPARE(box->FilePath(), renamed);
  box->Document().FlushJournal();
  const std::string after = box->Document().JournalPath();
  QVERIFY(!fs::exists(before));
  QCOMPARE(JournalsIn(data->Journals()), std::vector<std::string>{after});
  const journal::Journal read = journal::Read(after);
  QCOMPARE(read.header.notePath, renamed);
  QCOMPARE(journal::Replay(read).text, Held(box));
}

void UnsavedTest::theStartOffersWhatAnEndedRunLeft_data() {
  QTest::addColumn<int>("answer");
  QTest::newRow("復元") << int(UnsavedChangesDialog::Restore);
  QTest::newRow("破棄") << int(UnsavedChangesDialog::Discard);
  QTest::newRow("closed: asked again next time") << int(QDialog::Rejected);
}

void UnsavedTest::theStartOffersWhatAnEndedRunLeft() {
  QFETCH(int, answer);
  dir->Write("Quillery.qli", SelectionSettings(b));  // another note was shown
  const std::string journal = LeaveJournal(dir->Path(), a, u"kept ");
  QVERIFY(fs::exists(journal));

  ScriptedSeams seams;
  QString caption;
  QStringList notes;
  seams.Then(AnswerUnsaved(answer, &caption, &notes));
  auto frame = StartFrame(dir->Path(), seams);
  QTRY_COMPARE(seams.dialogs, 1);
  QCOMPARE(caption, QStringLiteral("保存されていない変更"));
  QCOMPARE(notes, QStringList{QString::fromStdString(a) + QLatin1Char('|')});
  CQLTextBox* box = frame->textBox1();
  // Nothing is written to the note by itself, whatever the answer.
  QCOMPARE(TempDir::Read(a), std::string("alpha\r\nsecond line\r\n"));

  if (answer == UnsavedChangesDialog::Restore) {
    QCOMPARE(box->FilePath(), a);
    QCOMPARE(frame->treeView()->SelectedNode().FullPath(), a);
    QCOMPARE(Held(box), std::string("kept alpha\nsecond line\n"));
    QVERIFY(box->document()->isModified());
    QVERIFY(!fs::exists(journal));
    // Restored, they are kept in a journal again, in case this run ends too.
    box->Document().FlushJournal();
    QCOMPARE(JournalsIn(data->Journals()), std::vector<std::string>{box->Document().JournalPath()});
    // The restored changes are unsaved changes like any other: saved with
    // the note's own line ends, the journal going with them.
    frame->RunCommand(ID_OVERWRITE_SAVE);
    QCOMPARE(TempDir::Read(a), std::string("kept alpha\r\nsecond line\r\n"));
    QVERIFY(JournalsIn(data->Journals()).empty());
  } else {
    QCOMPARE(box->FilePath(), b);
    QVERIFY(!box->document()->isModified());
    QCOMPARE(fs::exists(journal), answer == QDialog::Rejected);
    frame.reset();
    if (answer == QDialog::Rejected) {
      ScriptedSeams again;
      again.Then(AnswerUnsaved(UnsavedChangesDialog::Discard, &caption, &notes));
      auto next = StartFrame(dir->Path(), again);
      QTRY_COMPARE(again.dialogs, 1);
      QVERIFY(!fs::exists(journal));
    }
  }
  QCOMPARE(seams.unanswered, 0);
}

void UnsavedTest::aFileChangedSinceIsShownBesideTheChanges() {
  const std::string journal = LeaveJournal(dir->Path(), a, u"kept ");
  dir->Write("notes/a.txt", "rewritten elsewhere\r\n");

  ScriptedSeams seams;
  QString caption;
  QStringList notes;
  seams.Then(AnswerUnsaved(UnsavedChangesDialog::Restore, &caption, &notes));
  QString legend;
  seams.Then([&](QDialog& dialog) {
    if (auto* label = dialog.findChild<QLabel*>(QStringLiteral("legend"))) legend = label->text();
    auto* view = dialog.findChild<DiffView*>();
    if (view == nullptr) return int(QDialog::Rejected);
    QStringList removed, added;
    for (QTextBlock block = view->document()->begin(); block.isValid(); block = block.next()) {
      if (DiffBlock::KindOf(block) == DiffBlock::Kind::Removed) removed << block.text();
      if (DiffBlock::KindOf(block) == DiffBlock::Kind::Added) added << block.text();
    }
    legend += QLatin1Char('|') + removed.join(QLatin1Char(',')) + QLatin1Char('|') + added.join(QLatin1Char(','));
    return int(QDialog::Accepted);
  });
  auto frame = StartFrame(dir->Path(), seams);
  QTRY_COMPARE(seams.dialogs, 1);
  QCOMPARE(notes.size(), 1);
  QVERIFY2(notes[0].endsWith(QStringLiteral("ほかのプログラムで変更されています")), qPrintable(notes[0]));

  // Never applied to the other text: the journal's own text is in the box,
  // the file's one Undo away, and the bar says so.
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(Held(box), std::string("kept alpha\nsecond line\n"));
  QVERIFY(box->Bar().IsShown());
  QVERIFY2(BarMessage(box->Bar()).contains(QStringLiteral("元に戻す")), qPrintable(BarMessage(box->Bar())));
  QPushButton* compare = BarButton(box, QStringLiteral("比較..."));
  QVERIFY(compare != nullptr);
  compare->click();
  QTRY_COMPARE(seams.dialogs, 2);
  QVERIFY2(legend.endsWith(QStringLiteral("|rewritten elsewhere|kept alpha,second line")), qPrintable(legend));
  QCOMPARE(TempDir::Read(a), std::string("rewritten elsewhere\r\n"));
  box->undo();
  QCOMPARE(Held(box), std::string("rewritten elsewhere\n"));
}

// The question's 状態 column shows its states whole, beside a note's path
// of any length (which gives way, shortened in its middle), and every cell's
// tooltip holds its whole text.
void UnsavedTest::theOfferShowsEveryStateWhole() {
  const QString changed = QStringLiteral("ファイルはその後ほかのプログラムで変更されています");
  const QString damaged = QStringLiteral("途中までしか読めません");
  for (const QString& folder : {QStringLiteral("/home/someone/notes/日記"),
                                QStringLiteral("/home/someone/notes/") + QString(200, QLatin1Char('x'))}) {
    const std::vector<UnsavedChangesDialog::Row> rows = {
        {folder + QStringLiteral("/会議メモ.txt"), QStringLiteral("2026/12/18 08:00:00"), changed},
        {folder + QStringLiteral("/a.txt"), QStringLiteral("2026/12/18 07:00:00"), damaged},
        {folder + QStringLiteral("/b.txt"), QStringLiteral("2026/12/18 06:00:00"), QString()},
    };
    UnsavedChangesDialog dialog(rows, nullptr);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto* list = dialog.findChild<QTreeWidget*>();
    QVERIFY(list != nullptr);
    for (const int column : {1, 2}) {
      const int end = list->header()->sectionViewportPosition(column) + list->columnWidth(column);
      QVERIFY2(end <= list->viewport()->width(),
               qPrintable(QStringLiteral("column %1 ends at %2 of %3").arg(column).arg(end).arg(list->viewport()->width())));
    }
    QVERIFY(list->columnWidth(2) > list->fontMetrics().horizontalAdvance(changed));
    QVERIFY(list->columnWidth(1) > list->fontMetrics().horizontalAdvance(rows[0].lastEdit));
    for (int row = 0; row < 3; ++row)
      for (int column = 0; column < 3; ++column)
        QCOMPARE(list->topLevelItem(row)->toolTip(column), list->topLevelItem(row)->text(column));
  }
}

void UnsavedTest::aDamagedJournalGivesWhatItHolds() {
  std::string journal;
  {
    const std::string folder = Directory::OwnDataFolder("quillery/journal");
    journal::Writer writer(folder, dir->Path(), a, journal::FileBase{a, IdentityOf(dir->Path(), a)}, {});
    writer.Append(0, 0, u"first ");
    writer.Flush();
    writer.Append(6, 0, u"second ");
    writer.Flush();
    journal = writer.Path();
  }
  // The last record cut in half, as a power cut leaves a write.
  const auto size = fs::file_size(journal);
  fs::resize_file(journal, size - 4);

  ScriptedSeams seams;
  QString caption;
  QStringList notes;
  seams.Then(AnswerUnsaved(UnsavedChangesDialog::Restore, &caption, &notes));
  auto frame = StartFrame(dir->Path(), seams);
  QTRY_COMPARE(seams.dialogs, 1);
  QVERIFY2(notes.value(0).endsWith(QStringLiteral("途中までしか読めません")), qPrintable(notes.value(0)));
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(Held(box), std::string("first alpha\nsecond line\n"));
  QVERIFY(box->Bar().IsShown());
  QVERIFY2(BarMessage(box->Bar()).contains(QStringLiteral("途中までしか読めませんでした")),
           qPrintable(BarMessage(box->Bar())));
}

void UnsavedTest::aLiveWindowsJournalIsNotOffered() {
  // Another window on this notebook, typing: its journal is held.
  const std::string folder = Directory::OwnDataFolder("quillery/journal");
  journal::Writer live(folder, dir->Path(), a, journal::FileBase{a, IdentityOf(dir->Path(), a)}, {});
  live.Append(0, 0, u"live ");
  live.Flush();
  ScriptedSeams seams;
  auto frame = StartFrame(dir->Path(), seams);
  QTest::qWait(100);
  QCOMPARE(seams.dialogs, 0);
  QVERIFY(fs::exists(live.Path()));
}

void UnsavedTest::theManuscriptComesBackIntoItsOwnBox() {
  const std::string manuscript = *dir / "main.txt";
  const std::string noteJournal = LeaveJournal(dir->Path(), b, u"note ");
  const std::string mainJournal = LeaveJournal(dir->Path(), manuscript, u"draft ");
  ScriptedSeams seams;
  QString caption;
  QStringList notes;
  seams.Then(AnswerUnsaved(UnsavedChangesDialog::Restore, &caption, &notes));
  auto frame = StartFrame(dir->Path(), seams);
  QTRY_COMPARE(seams.dialogs, 1);
  QCOMPARE(notes.size(), 2);
  QCOMPARE(Held(frame->textBox2()), std::string("draft manuscript\n"));
  QCOMPARE(frame->textBox1()->FilePath(), b);
  QCOMPARE(Held(frame->textBox1()), std::string("note beta\n"));
  QVERIFY(frame->textBox1()->document()->isModified() && frame->textBox2()->document()->isModified());
  QVERIFY(!fs::exists(noteJournal) && !fs::exists(mainJournal));
  // Each box keeps its restored changes in a journal of its own again.
  frame->textBox1()->Document().FlushJournal();
  frame->textBox2()->Document().FlushJournal();
  std::vector<std::string> expected{frame->textBox1()->Document().JournalPath(),
                                    frame->textBox2()->Document().JournalPath()};
  std::vector<std::string> found = JournalsIn(data->Journals());
  std::sort(expected.begin(), expected.end());
  std::sort(found.begin(), found.end());
  QCOMPARE(found, expected);
}

// Another user who can write in the note's folder puts a link to a file of
// ours in the note's place while the program is down: the restored text never
// goes through it, whatever is answered.
void UnsavedTest::aLinkPutInTheNotesPlaceIsNeverWrittenThrough() {
  const std::string secret = dir->Write("secret.rc", "export KEPT=1\n");
  const std::string journal = LeaveJournal(dir->Path(), a, u"kept ");
  fs::remove(a);
  fs::create_symlink(secret, a);

  ScriptedSeams seams;
  QString caption;
  QStringList notes;
  seams.Then(AnswerUnsaved(UnsavedChangesDialog::Restore, &caption, &notes));
  auto frame = StartFrame(dir->Path(), seams);
  QTRY_COMPARE(seams.dialogs, 1);
  QCOMPARE(notes.size(), 1);
  QVERIFY2(notes[0].endsWith(QStringLiteral("置き換えられています")), qPrintable(notes[0]));
  // The text is back, unsaved, and the bar says where it may not go.
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(Held(box), std::string("kept alpha\nsecond line\n"));
  QVERIFY(box->document()->isModified());
  QVERIFY(!fs::exists(journal));
  QVERIFY2(BarMessage(box->Bar()).contains(QStringLiteral("別の名前で保存してください")),
           qPrintable(BarMessage(box->Bar())));
  QVERIFY(BarButton(box, QStringLiteral("別の名前で保存...")) != nullptr);
  // The tree does not take the link for the note.
  QVERIFY(frame->treeView()->SelectedNode().IsNull());

  // Ctrl+S asks for another name (answered No), the close saves unattended:
  // the file the link leads to is never written.
  seams.Clear();
  frame->RunCommand(ID_OVERWRITE_SAVE);
  QCOMPARE(seams.Asked().size(), std::size_t(1));
  QVERIFY2(seams.Asked()[0].text.find("別の名前で保存") != std::string::npos, seams.Asked()[0].text.c_str());
  QCOMPARE(TempDir::Read(secret), std::string("export KEPT=1\n"));
  QVERIFY(box->document()->isModified());
  frame->CloseWithoutQuestions();
  QCOMPARE(TempDir::Read(secret), std::string("export KEPT=1\n"));
  QVERIFY(fs::is_symlink(a));
}

// A journal whose note lies outside its notebook (a file of the user's named
// by hand, or by a journal put together elsewhere) is offered, but its text
// goes to the recovered folder: no box binds it to that file.
void UnsavedTest::aJournalOfAFileOutsideTheNotebookGoesToTheRecoveredFolder() {
  const std::string outside = dir->Write("../" + fs::path(dir->Path()).filename().string() + ".rc", "rc\n");
  const std::string folder = Directory::OwnDataFolder("quillery/journal");
  std::string journal;
  for (const std::string& named : {outside, dir->Path() + "/notes/../../" + fs::path(outside).filename().string()}) {
    journal::Writer writer(folder, dir->Path(), named, journal::FileBase{outside, IdentityOf(dir->Path(), named)}, {});
    writer.Append(0, 0, u"crafted ");
    writer.Flush();
    journal = writer.Path();
  }
  ScriptedSeams seams;
  QString caption;
  QStringList notes;
  seams.Then(AnswerUnsaved(UnsavedChangesDialog::Restore, &caption, &notes));
  auto frame = StartFrame(dir->Path(), seams);
  QTRY_COMPARE(seams.dialogs, 1);
  QCOMPARE(notes.size(), 2);
  for (const QString& note : notes) QVERIFY2(note.contains(QStringLiteral("ノートブックの外")), qPrintable(note));
  QCOMPARE(frame->textBox1()->FilePath(), a);
  QVERIFY(!frame->textBox1()->document()->isModified());
  QCOMPARE(TempDir::Read(outside), std::string("rc\n"));
  // Both texts are kept where recovered texts go, and the start says so.
  const std::string recovered = fs::path(data->Journals()).parent_path() / "recovered";
  int kept = 0;
  for (const auto& e : fs::directory_iterator(recovered))
    if (e.path().filename().string().front() != '.') kept += TempDir::Read(e.path()) == "crafted rc\n";
  QCOMPARE(kept, 2);
  QVERIFY(JournalsIn(data->Journals()).empty());
  fs::remove(outside);
}

// Whatever the note box shows after a restore, the tree selects it, reading
// the folders on the way; a note whose file is gone has no node, and the tree
// shows no selection. Either way a click on another note shows that note.
void UnsavedTest::theTreeFollowsTheRestoredNote_data() {
  QTest::addColumn<bool>("fileThere");
  QTest::newRow("the note's file is there") << true;
  QTest::newRow("the note's file is gone") << false;
}

void UnsavedTest::theTreeFollowsTheRestoredNote() {
  QFETCH(bool, fileThere);
  const std::string deep = dir->Write("notes/inner/deep.txt", "deep\r\n");
  const std::string defaultNote = dir->Write("default.txt", "default\r\n");
  dir->Write("Quillery.qli", SelectionSettings(dir->Path()));  // the notebook itself was selected
  LeaveJournal(dir->Path(), deep, u"kept ");
  if (!fileThere) fs::remove(deep);

  ScriptedSeams seams;
  QString caption;
  QStringList notes;
  seams.Then(AnswerUnsaved(UnsavedChangesDialog::Restore, &caption, &notes));
  auto frame = StartFrame(dir->Path(), seams);
  QVERIFY(QTest::qWaitForWindowExposed(frame.get()));
  QTRY_COMPARE(seams.dialogs, 1);
  CQLTextBox* box = frame->textBox1();
  CQLTreeView* tree = frame->treeView();
  QCOMPARE(box->FilePath(), deep);
  QVERIFY(box->document()->isModified());
  if (fileThere)
    QCOMPARE(tree->SelectedNode().FullPath(), deep);
  else
    QVERIFY(tree->SelectedNode().IsNull());

  // Saved first (the save question answered Yes), then default.txt is shown.
  seams.Answer(Prompt::IDYES);
  const TreeNode other = tree->RootNode().FindByPath(defaultNote);
  QVERIFY(other.IsValid());
  QWindow* window = frame->windowHandle();
  QTest::mouseClick(window, Qt::LeftButton, {},
                    tree->viewport()->mapTo(frame.get(), tree->visualItemRect(other.Item()).center()));
  QTRY_COMPARE(box->FilePath(), defaultNote);
  QCOMPARE(tree->SelectedNode().FullPath(), defaultNote);
  QCOMPARE(TempDir::Read(deep), std::string("kept deep\r\n"));
}

// A journal that cannot be written (a full disk) is told once, not at every
// key; once it is written again that is told too, and a later failure is told
// again: the user always knows whether typing is kept.
void UnsavedTest::aJournalFailureIsToldAgainAfterTheJournalWorked() {
  NoteDocument document;
  document.SetJournalPlace(Directory::OwnDataFolder("quillery/journal"), dir->Path(),
                           notebook::Identity::Of(dir->Path()));
  document.Take(NoteDocument::ReadFile(a));
  QSignalSpy failed(&document, &NoteDocument::journalFailed);
  QSignalSpy works(&document, &NoteDocument::journalWorks);
  const auto type = [&document](int count) {
    QTextCursor c(document.Text());
    c.movePosition(QTextCursor::End);
    for (int i = 0; i < count; ++i) c.insertText(QStringLiteral("x"));
  };
  type(1);
  document.FlushJournal();  // made, with the note's file as its base
  const std::string journal = document.JournalPath();
  QVERIFY(!journal.empty());
  for (int round = 1; round <= 2; ++round) {
    {
      FileSizeLimit full(fs::file_size(journal) + 64);
      type(200);
      QTRY_COMPARE(failed.size(), round);
      QCOMPARE(failed.back().value(0).toInt(), EFBIG);
      type(10);
      QTest::qWait(300);
      QCOMPARE(failed.size(), round);  // told once
    }
    // Room again: the journal catches up within its sync interval.
    QTRY_COMPARE_WITH_TIMEOUT(works.size(), round, 5000);
  }
  document.FlushJournal();
  const journal::Replayed replayed = journal::Replay(journal::Read(journal), false);
  QCOMPARE(replayed.text, Held(document));
}

void UnsavedTest::droppingAJournalBeingMadeNeverWaitsForIt_data() {
  QTest::addColumn<QString>("how");
  QTest::newRow("undone to the saved text") << "undo";
  QTest::newRow("another note loaded") << "load";
  QTest::newRow("the document closed") << "close";
}

// The first key in a long note makes its journal: the journal's thread copies
// the note's file (10 MB) and syncs it. Whatever ends the journal meanwhile
// lets go of it at once; the window's thread never waits for the copy.
void UnsavedTest::droppingAJournalBeingMadeNeverWaitsForIt() {
  QFETCH(QString, how);
  std::string text;
  while (text.size() < 10'000'000) text += "いろはにほへと ちりぬるを わかよたれそ つねならむ abcdefghij\r\n";
  const std::string longNote = dir->Write("long.txt", text);
  const std::string folder = Directory::OwnDataFolder("quillery/journal");
  const auto journals = [&folder] {
    return static_cast<int>(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
  };
  qint64 worst = 0;
  for (int round = 0; round < 3; ++round) {
    auto document = std::make_unique<NoteDocument>();
    document->SetJournalPlace(folder, dir->Path(), notebook::Identity::Of(dir->Path()));
    document->Take(NoteDocument::ReadFile(longNote));
    QTextCursor(document->Text()).insertText(QStringLiteral("x"));  // the journal is being made
    QElapsedTimer waited;
    waited.start();
    if (how == "undo")
      document->Text()->undo();
    else if (how == "load")
      document->Take(NoteDocument::ReadFile(a));
    else
      document.reset();
    worst = std::max(worst, waited.elapsed());
    if (document) QVERIFY(document->JournalPath().empty());
  }
  QVERIFY2(worst < 50, qPrintable(QStringLiteral("waited %1 ms").arg(worst)));
  // Dropped, each journal is gone once its thread is done with it.
  QVERIFY(work::FinishRetired(std::chrono::seconds(20)));
  QCOMPARE(journals(), 0);
}

QTEST_MAIN(UnsavedTest)
#include "tst_unsaved.moc"
