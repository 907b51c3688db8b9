// Carrying text from the note into the manuscript, and writing the manuscript
// under a new name.
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QTest>

#include "fs/DateTime.h"
#include "fs/FileOps.h"
#include "ops/Manuscript.h"
#include "support/OpsTestHost.h"
#include "support/PromptScript.h"
#include "support/TempDir.h"

namespace {

// The first setPosition drops any old selection and the second keeps the anchor at start, so the
// caret ends at end. textCursor() hands out a copy, so nothing shows until setTextCursor puts it
// back.
void Select(CQLTextBox* box, int start, int end) {
  QTextCursor c = box->textCursor();
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  box->setTextCursor(c);
}

struct SaveDialogSeen {
  QStringList selected;
  QStringList filters;
  QString directory;
  bool save = false;
  bool ours = false;  // not the desktop's own dialog
};

// Records the save dialog, then chooses path (accepting) or cancels ("").
DialogScript::Step SaveAs(const std::string& path, SaveDialogSeen* seen = nullptr) {
  // The step runs later, when the dialog opens, so path is captured by value. seen is captured as
  // a bare pointer: what it points to must live until the dialog has run.
  return [=](QDialog& dialog) {
    auto* fd = qobject_cast<QFileDialog*>(&dialog);
    // QVERIFY returns from the lambda only; the test function that opened the dialog goes on after
    // a failure here.
    QVERIFY(fd != nullptr);
    if (seen != nullptr) {
      // Read before anything is typed, so these are the dialog's own proposals.
      seen->selected = fd->selectedFiles();
      seen->filters = fd->nameFilters();
      seen->directory = fd->directory().absolutePath();
      seen->save = fd->acceptMode() == QFileDialog::AcceptSave;
      seen->ours = fd->testOption(QFileDialog::DontUseNativeDialog);
    }
    if (path.empty()) {
      fd->reject();
      return;
    }
    // As a user does: go to the folder, type the name, press Enter.
    const QString full = QString::fromStdString(path);
    fd->setDirectory(QFileInfo(full).absolutePath());
    auto* edit = fd->findChild<QLineEdit*>("fileNameEdit");
    QVERIFY(edit != nullptr);
    // The field already holds the proposed name, and keyClicks would add to it instead of
    // replacing it.
    edit->clear();
    QTest::keyClicks(edit, QFileInfo(full).fileName());
    QTest::keyClick(edit, Qt::Key_Return);
  };
}

}  // namespace

// box1 holds the note and box2 the manuscript, whose file is main.txt in the notebook's folder.
// Each case builds its own folder and host; the clock set through DateTime::SetClock is shared by
// the process and has to be put back.
class ManuscriptTest : public QObject {
  Q_OBJECT

 private slots:
  void copyReplacesTheManuscriptsSelection();
  void moveTakesTheSelectionOutOfTheNoteForGood();
  void copyAllOfAnEmptyNoteDeletesTheManuscriptsSelection();
  void paragraphsStayParagraphs();
  void saveAsProposesAFreeNameAndKeepsTheManuscriptsOwnFile();
  void saveAsAsksBeforeReplacingAndCancelWritesNothing();
};

void ManuscriptTest::copyReplacesTheManuscriptsSelection() {
  TempDir dir;
  dir.Write("n.txt", "alpha beta");
  dir.Write("main.txt", "one two three");
  OpsTestHost host(dir.Path(), dir / "n.txt");
  QVERIFY(!Manuscript::CanTransferSelection(host));
  Select(host.box1, 6, 10);
  QVERIFY(Manuscript::CanTransferSelection(host));
  // Positions 4 to 7 hold "two", and "beta" takes their place; the caret then stands at 4 + 4 = 8.
  Select(host.box2, 4, 7);

  Manuscript::OnCopyToManuscript(host);

  QCOMPARE(host.box2->GetText(), std::string("one beta three"));
  QCOMPARE(host.box2->textCursor().position(), 8);  // behind the inserted text
  QVERIFY(host.box2->IsModified());
  QCOMPARE(host.box1->GetText(), std::string("alpha beta"));
  QVERIFY(!host.box1->IsModified());
}

void ManuscriptTest::moveTakesTheSelectionOutOfTheNoteForGood() {
  TempDir dir;
  dir.Write("n.txt", "alpha beta");
  OpsTestHost host(dir.Path(), dir / "n.txt");
  Select(host.box1, 0, 6);

  Manuscript::OnMoveToManuscript(host);

  QCOMPARE(host.box1->GetText(), std::string("beta"));
  QCOMPARE(host.box2->GetText(), std::string("alpha "));
  QVERIFY(host.box1->IsModified());
  QVERIFY(host.box2->IsModified());
  // Neither box may undo the move alone: the text would then stand in both boxes or in neither.
  QVERIFY(!host.box1->CanUndo());
  QVERIFY(!host.box2->CanUndo());
}

void ManuscriptTest::copyAllOfAnEmptyNoteDeletesTheManuscriptsSelection() {
  TempDir dir;
  dir.Write("n.txt", "");
  dir.Write("main.txt", "keep drop");
  OpsTestHost host(dir.Path(), dir / "n.txt");
  // Selects "drop". The empty note's whole text replaces it, which leaves "keep " with its space.
  Select(host.box2, 5, 9);
  Manuscript::OnCopyAllToManuscript(host);
  QCOMPARE(host.box2->GetText(), std::string("keep "));
}

void ManuscriptTest::paragraphsStayParagraphs() {
  TempDir dir;
  dir.Write("n.txt", "one\r\ntwo\r\nthree");
  OpsTestHost host(dir.Path(), dir / "n.txt");
  // A paragraph end counts as one position: "one" is 0 to 3, the end is at 3, "two" is 4 to 7.
  // GetText gives that one position back as "\r\n".
  Select(host.box1, 0, 7);  // "one", paragraph end, "two"
  Manuscript::OnCopyToManuscript(host);
  QCOMPARE(host.box2->GetText(), std::string("one\r\ntwo"));
  QCOMPARE(host.box2->document()->blockCount(), 2);
  // Empties the manuscript, so that the result below is the whole note and nothing besides.
  host.box2->clear();
  Manuscript::OnCopyAllToManuscript(host);
  QCOMPARE(host.box2->GetText(), std::string("one\r\ntwo\r\nthree"));
}

void ManuscriptTest::saveAsProposesAFreeNameAndKeepsTheManuscriptsOwnFile() {
  TempDir dir;
  dir.Write("main.txt", "draft");
  // Takes the name that the fixed clock yields, 2024-05-01 12:00:00, so the proposal has to move
  // on to a free one: the same digits with a 1 behind them.
  dir.Write("20240501120000.txt", "taken");
  DateTime::SetClock([] { return DateTime(2024, 5, 1, 12, 0, 0); });
  OpsTestHost host(dir.Path(), dir.Path());
  host.box2->moveCursor(QTextCursor::End);
  host.box2->insertPlainText(" more");
  PromptScript prompts(&host.widget);
  DialogScript dialogs(&host.widget);
  SaveDialogSeen seen;
  const std::string copy = dir / "copy.txt";
  dialogs.Then(SaveAs(copy, &seen));

  Manuscript::OnSaveManuscriptAs(host);
  // Reset before the checks, since a failing check returns at once and would leave the later cases
  // with a stopped clock.
  DateTime::SetClock({});

  QVERIFY(seen.save);
  QVERIFY(seen.ours);
  QCOMPARE(seen.selected, QStringList{QString::fromStdString(dir / "202405011200001.txt")});
  QCOMPARE(seen.filters, (QStringList{"すべてのファイル (*.*)", "テキスト ファイル (*.txt)"}));
  QVERIFY(prompts.Asked().empty());
  QCOMPARE(TempDir::Read(copy), std::string("draft more"));
  QCOMPARE(TempDir::Read(dir / "main.txt"), std::string("draft more"));  // its own file first
  // Saving under a new name writes a copy; the box stays bound to main.txt.
  QCOMPARE(host.box2->FilePath(), dir / "main.txt");
  QVERIFY(!host.box2->IsModified());
}

void ManuscriptTest::saveAsAsksBeforeReplacingAndCancelWritesNothing() {
  TempDir dir;
  dir.Write("main.txt", "draft");
  dir.Write("old.txt", "old");
  OpsTestHost host(dir.Path(), dir.Path());
  host.box2->moveCursor(QTextCursor::End);
  host.box2->insertPlainText(" more");
  PromptScript prompts(&host.widget);
  DialogScript dialogs(&host.widget);
  // No to the question: the dialog comes again; then cancelled.
  prompts.Answer(Prompt::IDNO);
  dialogs.Then(SaveAs(dir / "old.txt")).Then(SaveAs(""));
  Manuscript::OnSaveManuscriptAs(host);
  QCOMPARE(dialogs.Runs(), 2);
  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの上書き"));
  QCOMPARE(prompts.Asked()[0].text,
           std::string("ファイル old.txt と同名のフォルダまたはファイルが存在します。上書きしますか？"));
  QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::YesNo));
  QCOMPARE(TempDir::Read(dir / "old.txt"), std::string("old"));
  // The manuscript's own file is written only once a name is settled, so cancelling leaves "draft"
  // on disk and the edit unsaved in the box.
  QCOMPARE(TempDir::Read(dir / "main.txt"), std::string("draft"));
  QVERIFY(host.box2->IsModified());

  // Yes: replaced.
  prompts.Clear();
  prompts.Answer(Prompt::IDYES);
  dialogs.Then(SaveAs(dir / "old.txt"));
  Manuscript::OnSaveManuscriptAs(host);
  // The edit survived the cancelled round, so this second save still has " more" to write.
  QCOMPARE(TempDir::Read(dir / "old.txt"), std::string("draft more"));
  QCOMPARE(host.box2->FilePath(), dir / "main.txt");
}

QTEST_MAIN(ManuscriptTest)
#include "tst_manuscript.moc"
