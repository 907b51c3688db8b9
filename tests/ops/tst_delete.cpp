// Deleting folders and documents from the note tree: the questions, the focus
// rule, the node selected afterwards, the default document, failures.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QCursor>
#include <sys/stat.h>
#include <unistd.h>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/BusyIndicator.h"
#include "ops/NoteOps.h"
#include "support/OpsTestHost.h"
#include "support/PromptScript.h"
#include "support/RerunAsNobody.h"
#include "support/TempDir.h"
#include "tree/TreeViewRef.h"

namespace {

// root: folders d (a.txt, b.txt, c.txt), f (x.txt, sub/), g (y.txt); documents
// a.txt, b.txt, c.txt (and default.txt, main.txt made by the host).
void MakeNotebook(const TempDir& dir) {
  dir.Write("f/x.txt", "x");
  dir.Write("f/sub/deep.txt", "deep");
  dir.Write("g/y.txt", "y");
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
  dir.Write("c.txt", "c");
  dir.Write("d/a.txt", "a");
  dir.Write("d/b.txt", "b");
  dir.Write("d/c.txt", "c");
}

}  // namespace

class DeleteTest : public QObject {
  Q_OBJECT

 private slots:
  void deletesADocumentAndSelectsItsNeighbour_data();
  void deletesADocumentAndSelectsItsNeighbour();
  void deletesAFolderHoldingTheSelection();
  void aDocumentNotSelectedLeavesTheSelectionAndShowsTheDefaultDocument();
  void nothingHappensWithTheFocusInATextBoxOrOutsideTheTree();
  void cancelDeletesNothingAfterTheSaveQuestion();
  void theTopItemIsNeverDeleted();
  void aFileThatCannotBeDeletedIsReportedByName();
  void aLongDeleteShowsThatItIsBusy();
  void aFolderLeftWithHiddenEntriesSaysSoAndShowsWhatRemains();
};

void DeleteTest::deletesADocumentAndSelectsItsNeighbour_data() {
  QTest::addColumn<QString>("remove");
  QTest::addColumn<QString>("expected");     // selected afterwards
  QTest::addColumn<QString>("expectedBox");  // textBox1's file afterwards
  QTest::newRow("next sibling") << "d/b.txt" << "d/c.txt" << "d/c.txt";
  QTest::newRow("last: previous sibling") << "d/c.txt" << "d/b.txt" << "d/b.txt";
  QTest::newRow("only child: parent, default document") << "g/y.txt" << "g" << "default.txt";
}

void DeleteTest::deletesADocumentAndSelectsItsNeighbour() {
  QFETCH(QString, remove);
  QFETCH(QString, expected);
  QFETCH(QString, expectedBox);
  TempDir dir;
  MakeNotebook(dir);
  const std::string target = dir / remove.toStdString();
  OpsTestHost host(dir.Path(), target);
  QCOMPARE(host.box1->FilePath(), target);
  QVERIFY(host.FocusTree());
  PromptScript prompts;
  prompts.Answer(Prompt::IDOK);

  NoteOps::OnDelete(host);

  QCOMPARE(int(prompts.Asked().size()), 1);
  CheckPrompt(prompts.Asked()[0], "ファイルの削除",
              "ファイル " + Path::GetFileName(target) + " を削除します。", Prompt::OKCancel);
  QVERIFY(!File::Exists(target));
  QVERIFY(host.Node(target).IsNull());
  QCOMPARE(host.SelectedPath(), dir / expected.toStdString());
  QCOMPARE(host.box1->FilePath(), dir / expectedBox.toStdString());
  QCOMPARE(host.tree->PointerPosition(), QPoint(-1, -1));
}

void DeleteTest::deletesAFolderHoldingTheSelection() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "f/x.txt");
  QVERIFY(host.FocusTree());
  PromptScript prompts;
  prompts.Answer(Prompt::IDOK);

  NoteOps::DeleteNode(host, host.Node(dir / "f"), host.tree->SelectedNode());

  QCOMPARE(int(prompts.Asked().size()), 1);
  CheckPrompt(prompts.Asked()[0], "フォルダの削除", "フォルダ f を削除します。", Prompt::OKCancel);
  QVERIFY(!Directory::Exists(dir / "f"));
  QVERIFY(host.Node(dir / "f").IsNull());
  QVERIFY(host.Node(dir / "f/x.txt").IsNull());
  QCOMPARE(host.SelectedPath(), dir / "g");  // the folder's next sibling
  QVERIFY(Directory::Exists(dir / "g"));
  QCOMPARE(prompts.Unanswered(), 0);
}

void DeleteTest::aDocumentNotSelectedLeavesTheSelectionAndShowsTheDefaultDocument() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "g");
  // The box shows some other note while the folder stays selected.
  host.box1->LoadFile(dir / "a.txt");
  QVERIFY(host.FocusTree());
  PromptScript prompts;
  prompts.Answer(Prompt::IDOK);

  NoteOps::DeleteNode(host, host.Node(dir / "b.txt"), host.tree->SelectedNode());

  QVERIFY(!File::Exists(dir / "b.txt"));
  QCOMPARE(host.SelectedPath(), dir / "g");
  QVERIFY(host.selections.empty());
  QCOMPARE(host.box1->FilePath(), dir / "default.txt");
}

void DeleteTest::nothingHappensWithTheFocusInATextBoxOrOutsideTheTree() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "a.txt");
  PromptScript prompts;
  for (CQLTextBox* box : {host.box1, host.box2}) {
    QVERIFY(host.FocusBox(box));
    NoteOps::OnDelete(host);
  }
  // The focus in neither the tree nor a box (nothing in the window has it).
  host.box1->clearFocus();
  host.box2->clearFocus();
  QTRY_VERIFY(!host.tree->HasFocus() && !host.box1->IsFocused());
  NoteOps::DeleteNode(host, host.Node(dir / "a.txt"), host.tree->SelectedNode());

  QVERIFY(prompts.Asked().empty());
  QVERIFY(File::Exists(dir / "a.txt"));
  QVERIFY(host.Node(dir / "a.txt").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "a.txt");
}

void DeleteTest::cancelDeletesNothingAfterTheSaveQuestion() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "a.txt");
  host.box1->insertPlainText("edited ");
  QVERIFY(host.FocusTree());
  PromptScript prompts;
  prompts.Answer(Prompt::IDNO).Answer(Prompt::IDCANCEL);

  NoteOps::OnDelete(host);

  QCOMPARE(int(prompts.Asked().size()), 2);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
  QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::YesNo));
  CheckPrompt(prompts.Asked()[1], "ファイルの削除", "ファイル a.txt を削除します。", Prompt::OKCancel);
  QCOMPARE(TempDir::Read(dir / "a.txt"), std::string("a"));
  QVERIFY(host.Node(dir / "a.txt").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "a.txt");
}

void DeleteTest::theTopItemIsNeverDeleted() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir.Path());
  QVERIFY(host.FocusTree());
  PromptScript prompts;
  NoteOps::OnDelete(host);
  QVERIFY(prompts.Asked().empty());
  QVERIFY(Directory::Exists(dir / "f"));
  QVERIFY(host.tree->RootNode().IsValid());
}

// Needs a user who really may not delete: as root the test runs again as the
// unprivileged user "nobody" (this program, this one case, its own notebook).
void DeleteTest::aFileThatCannotBeDeletedIsReportedByName() {
  if (RanAsNobody("aFileThatCannotBeDeletedIsReportedByName")) return;
  TempDir dir;
  // In a folder, subfolders are emptied before its files: inner/gone.txt goes
  // before locked.txt stops the work.
  dir.Write("f/ro/inner/gone.txt", "gone");
  dir.Write("f/ro/locked.txt", "stays");
  dir.Write("g/ro/locked.txt", "stays");
  dir.Write("z.txt", "z");
  QCOMPARE(chmod((dir / "f/ro").c_str(), 0555), 0);
  QCOMPARE(chmod((dir / "g/ro").c_str(), 0555), 0);
  OpsTestHost host(dir.Path(), dir / "z.txt");
  QVERIFY(host.FocusTree());
  PromptScript prompts;
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);

  NoteOps::DeleteNode(host, host.Node(dir / "f"), host.tree->SelectedNode());

  QCOMPARE(int(prompts.Asked().size()), 2);
  QCOMPARE(prompts.Asked()[1].caption, std::string("エラー"));
  QCOMPARE(prompts.Asked()[1].buttons, int(Prompt::OK));
  QVERIFY2(prompts.Asked()[1].text.find(dir / "f/ro/locked.txt") != std::string::npos,
           prompts.Asked()[1].text.c_str());
  QVERIFY(!File::Exists(dir / "f/ro/inner/gone.txt"));  // handled before the failure: gone
  QCOMPARE(TempDir::Read(dir / "f/ro/locked.txt"), std::string("stays"));
  QVERIFY(host.Node(dir / "f").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "z.txt");

  // A single document that cannot be deleted: reported, the node stays.
  prompts.Clear();
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
  host.tree->RootNode().SyncWithDisk(dir / "g/ro/locked.txt", true, false);
  NoteOps::DeleteNode(host, host.Node(dir / "g/ro/locked.txt"), host.tree->SelectedNode());
  QCOMPARE(int(prompts.Asked().size()), 2);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの削除"));
  QCOMPARE(prompts.Asked()[1].caption, std::string("エラー"));
  QVERIFY(prompts.Asked()[1].text.find(dir / "g/ro/locked.txt") != std::string::npos);
  QVERIFY(File::Exists(dir / "g/ro/locked.txt"));
  QVERIFY(host.Node(dir / "g/ro/locked.txt").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "z.txt");

  chmod((dir / "f/ro").c_str(), 0755);
  chmod((dir / "g/ro").c_str(), 0755);
}

// No delete of the tree removes names beginning with a full stop: the folder
// holding one stays. The user is told that, not a wrong cause, and the tree
// shows what is left of it: the notes deleted are gone from it too.
void DeleteTest::aFolderLeftWithHiddenEntriesSaysSoAndShowsWhatRemains() {
  TempDir dir;
  dir.Write("f/one.txt", "1");
  dir.Write("f/two.txt", "2");
  dir.Write("f/sub/.memo", "hidden");
  dir.Write("f/sub/three.txt", "3");
  dir.Write("z.txt", "z");
  OpsTestHost host(dir.Path(), dir / "f/sub/three.txt");
  QVERIFY(host.FocusTree());
  PromptScript prompts;
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);

  NoteOps::DeleteNode(host, host.Node(dir / "f"), host.tree->SelectedNode());

  QCOMPARE(int(prompts.Asked().size()), 2);
  CheckPrompt(prompts.Asked()[1], "フォルダの削除",
              "フォルダ " + (dir / "f") +
                  " には名前がピリオドで始まる隠しファイルなどが残っているため、削除できませんでし"
                  "た。残っているものはファイル マネージャーなどで確かめてください。",
              Prompt::OK);
  QVERIFY(Directory::Exists(dir / "f/sub"));
  QVERIFY(!File::Exists(dir / "f/one.txt"));
  // The tree shows exactly what is on disk: the folder and the subfolder that
  // holds the hidden file, no note.
  const TreeNode f = host.Node(dir / "f");
  QVERIFY(f.IsValid());
  QCOMPARE(f.ChildCount(), 1);
  QVERIFY(host.Node(dir / "f/sub").IsValid());
  QCOMPARE(host.Node(dir / "f/sub").ChildCount(), 0);
}

void DeleteTest::aLongDeleteShowsThatItIsBusy() {
  TempDir dir;
  for (int i = 0; i < 20; ++i) dir.Write("big/d" + std::to_string(i % 4) + "/n" + std::to_string(i) + ".txt", "n");
  dir.Write("a.txt", "a");
  OpsTestHost host(dir.Path(), dir / "a.txt");
  QVERIFY(host.FocusTree());
  PromptScript prompts;
  prompts.Answer(Prompt::IDOK);
  const int delay = BusyIndicator::SetShowDelay(0);
  const int before = BusyIndicator::WindowsShown();
  bool waitCursorDuringWork = false;
  // Any box shown from here on would be the progress window; the cursor is
  // checked while the work runs through a repaint it allows.
  QTimer probe;
  QObject::connect(&probe, &QTimer::timeout, [&] {
    if (QApplication::overrideCursor() != nullptr &&
        QApplication::overrideCursor()->shape() == Qt::WaitCursor)
      waitCursorDuringWork = true;
  });
  probe.start(0);

  NoteOps::DeleteNode(host, host.Node(dir / "big"), host.tree->SelectedNode());

  probe.stop();
  BusyIndicator::SetShowDelay(delay);
  QVERIFY(!Directory::Exists(dir / "big"));
  QCOMPARE(BusyIndicator::WindowsShown(), before + 1);
  QVERIFY(waitCursorDuringWork);
  QVERIFY(QApplication::overrideCursor() == nullptr);
}

QTEST_MAIN(DeleteTest)
#include "tst_delete.moc"
