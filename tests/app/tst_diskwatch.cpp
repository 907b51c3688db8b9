// The tree and the boxes follow what other programs do on disk: entries made,
// renamed and deleted in open folders, notes changed under the boxes; many
// changes at once make one reading; collapsed folders are not watched;
// nothing moves under a label edit.
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <cstdio>
#include <memory>

#include "app/CMainFrame.h"
#include "app/DiskWatch.h"
#include "fs/Path.h"
#include "platform/QtBytes.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/TempDir.h"
#include "text/CQLTextBox.h"
#include "tree/CQLTreeView.h"

namespace {

constexpr int kWithin = 3000;  // "about a second", with room for a busy machine

// The labels of a folder's children, in the tree's order.
QStringList Children(CMainFrame& frame, const std::string& path) {
  QStringList labels;
  const TreeNode folder = frame.treeView().RootNode().FindByPath(path);
  for (TreeNode c = folder.FirstChild(); c.IsValid(); c = c.NextSibling())
    labels << qtbytes::FromPath(c.Text());
  return labels;
}

std::string Selected(CMainFrame& frame) { return frame.treeView().SelectedNode().FullPath(); }

DiskWatch* Watch(CMainFrame& frame) { return frame.findChild<DiskWatch*>(); }

bool Watched(CMainFrame& frame, const std::string& folder) {
  return Watch(frame)->WatchedFolders().contains(qtbytes::FromPath(folder));
}

}  // namespace

class DiskWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void entriesMadeRenamedAndDeletedElsewhereShow();
  void aRenamedNoteStaysWhereTheUserLeftIt();
  void aSelectedNoteDeletedElsewhereMovesTheSelectionAsADeleteDoes();
  void manyChangesAtOnceMakeOneReading();
  void collapsedFoldersAreNotWatched();
  void anOpenNoteChangedOnDiskFollowsTheReloadRule();
  void nothingMovesUnderALabelEdit();
};

void DiskWatchTest::entriesMadeRenamedAndDeletedElsewhereShow() {
  TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("d.txt", "d");
  dir.Write("sub/x.txt", "x");
  dir.Write("Quillery.qli", SelectionSettings(dir / "b.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  const QStringList before = Children(*frame, dir.Path());
  QCOMPARE(before, (QStringList{"sub", "b.txt", "d.txt", "default.txt", "main.txt"}));

  dir.Write("a.txt", "new");
  dir.MakeDir("new folder");
  QTRY_COMPARE_WITH_TIMEOUT(
      Children(*frame, dir.Path()),
      (QStringList{"new folder", "sub", "a.txt", "b.txt", "d.txt", "default.txt", "main.txt"}),
      kWithin);
  QCOMPARE(Selected(*frame), dir / "b.txt");
  QVERIFY(frame->treeView().RootNode().FindByPath(dir / "sub").IsValid());

  QCOMPARE(std::rename((dir / "d.txt").c_str(), (dir / "c.txt").c_str()), 0);
  QCOMPARE(std::remove((dir / "a.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(
      Children(*frame, dir.Path()),
      (QStringList{"new folder", "sub", "b.txt", "c.txt", "default.txt", "main.txt"}), kWithin);
  QCOMPARE(Selected(*frame), dir / "b.txt");
  QVERIFY(seams.Asked().empty());
}

// A rename in the tree leaves the node in its place; a change on disk, or the
// program's own save, does not sort it away under the user's eyes. What is
// new goes in by its name.
void DiskWatchTest::aRenamedNoteStaysWhereTheUserLeftIt() {
  TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("d.txt", "d");
  dir.Write("Quillery.qli", SelectionSettings(dir / "d.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTreeView* tree = frame->treeView().View();
  QVERIFY(tree->BeginEdit(tree->SelectedNode()));
  tree->LabelEditor()->setText(QStringLiteral("a"));
  QTest::keyClick(tree->LabelEditor(), Qt::Key_Return);
  const QStringList renamed{"b.txt", "a.txt", "default.txt", "main.txt"};
  QTRY_COMPARE(Children(*frame, dir.Path()), renamed);
  QVERIFY(!tree->IsLabelEditing());

  CQLTextBox* box = frame->textBox1().Box();
  box->selectAll();
  box->insertPlainText(QStringLiteral("saved"));
  QVERIFY(box->SaveIfModifiedSilently());
  QTest::qWait(3 * DiskWatch::kGatherMs);
  QCOMPARE(Children(*frame, dir.Path()), renamed);

  dir.Write("c.txt", "c");
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir.Path()),
                            (QStringList{"b.txt", "a.txt", "c.txt", "default.txt", "main.txt"}),
                            kWithin);
  QCOMPARE(Selected(*frame), dir / "a.txt");
}

// As after a delete: the next entry, else the previous one, else the folder;
// the upper box shows what is selected.
void DiskWatchTest::aSelectedNoteDeletedElsewhereMovesTheSelectionAsADeleteDoes() {
  TempDir dir;
  dir.Write("f/a.txt", "a");
  dir.Write("f/b.txt", "b");
  dir.Write("f/c.txt", "c");
  dir.Write("Quillery.qli", SelectionSettings(dir / "f/b.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  QCOMPARE(Selected(*frame), dir / "f/b.txt");

  // Typed and saved first: the note's history holds edits.
  frame->textBox1().Box()->insertPlainText(QStringLiteral("typed "));
  QVERIFY(frame->textBox1().Box()->SaveIfModifiedSilently());
  QCOMPARE(std::remove((dir / "f/b.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "f/c.txt", kWithin);
  QCOMPARE(frame->textBox1().Box()->FilePath(), dir / "f/c.txt");
  QVERIFY(!frame->textBox1().Box()->IsModified());
  QVERIFY(!frame->textBox2().Box()->IsModified());
  QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("modifiedIndicator"))->text(), QString());
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "f"), (QStringList{"a.txt", "c.txt"}), kWithin);

  // The last one: the previous one; then none left: the folder.
  QCOMPARE(std::remove((dir / "f/c.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "f/a.txt", kWithin);
  QCOMPARE(std::remove((dir / "f/a.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "f", kWithin);
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "f"), QStringList(), kWithin);
  QCOMPARE(frame->textBox1().Box()->FilePath(), dir / "default.txt");
  QVERIFY(seams.Asked().empty());
}

void DiskWatchTest::manyChangesAtOnceMakeOneReading() {
  TempDir dir;
  dir.MakeDir("pull");
  dir.Write("Quillery.qli", SelectionSettings(dir / "pull"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  QVERIFY(Watched(*frame, dir / "pull"));
  const int before = Watch(*frame)->FolderReadings();

  for (int i = 0; i < 2000; ++i) dir.Write("pull/n" + std::to_string(10000 + i) + ".txt", "n");

  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "pull").size(), 2000, kWithin);
  QTest::qWait(2 * DiskWatch::kGatherMs);
  // Writing 2000 files takes longer than one gathering on a slow machine:
  // a handful of readings, never one per file.
  const int readings = Watch(*frame)->FolderReadings() - before;
  QVERIFY2(readings >= 1 && readings <= 10, qPrintable(QString::number(readings)));
}

void DiskWatchTest::collapsedFoldersAreNotWatched() {
  TempDir dir;
  dir.Write("f/g/a.txt", "a");
  dir.Write("z.txt", "z");
  dir.Write("Quillery.qli", SelectionSettings(dir / "f/g/a.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  QVERIFY(Watched(*frame, dir.Path()));
  QVERIFY(Watched(*frame, dir / "f"));
  QVERIFY(Watched(*frame, dir / "f/g"));

  frame->treeView().SelectNode(frame->treeView().RootNode().FindByPath(dir / "z.txt"));
  const TreeNode f = frame->treeView().RootNode().FindByPath(dir / "f");
  f.Item()->setExpanded(false);
  QVERIFY(Watched(*frame, dir.Path()));
  QVERIFY(!Watched(*frame, dir / "f"));
  QVERIFY(!Watched(*frame, dir / "f/g"));  // out of sight with it

  // Expanded again: watched again, and what came meanwhile shows at the next
  // change.
  f.Item()->setExpanded(true);
  QVERIFY(Watched(*frame, dir / "f"));
  dir.Write("f/b.txt", "b");
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "f"), (QStringList{"g", "b.txt"}), kWithin);
}

// Unmodified: reloaded at once. Modified: asked, and No keeps the text.
void DiskWatchTest::anOpenNoteChangedOnDiskFollowsTheReloadRule() {
  TempDir dir;
  dir.Write("a.txt", "old");
  dir.Write("Quillery.qli", SelectionSettings(dir / "a.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTextBox* box = frame->textBox1().Box();
  QCOMPARE(box->toPlainText(), QStringLiteral("old"));

  dir.Write("a.txt", "written in place");  // the same file, rewritten
  QTRY_COMPARE_WITH_TIMEOUT(box->toPlainText(), QStringLiteral("written in place"), kWithin);
  dir.Write("a.txt.tmp", "replaced by a rename");
  QCOMPARE(std::rename((dir / "a.txt.tmp").c_str(), (dir / "a.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(box->toPlainText(), QStringLiteral("replaced by a rename"), kWithin);
  QVERIFY(seams.Asked().empty());

  box->selectAll();
  box->insertPlainText(QStringLiteral("mine"));
  seams.Answer(Prompt::IDNO);
  dir.Write("a.txt", "theirs");
  QTRY_COMPARE_WITH_TIMEOUT(int(seams.Asked().size()), 1, kWithin);
  QCOMPARE(seams.Asked()[0].buttons, int(Prompt::YesNo));
  QCOMPARE(box->toPlainText(), QStringLiteral("mine"));
  QVERIFY(box->IsModified());

  // The manuscript too; its own save is not taken for a change.
  CQLTextBox* manuscript = frame->textBox2().Box();
  manuscript->selectAll();
  manuscript->insertPlainText(QStringLiteral("draft"));
  QVERIFY(manuscript->SaveIfModifiedSilently());
  QTest::qWait(3 * DiskWatch::kGatherMs);
  QCOMPARE(int(seams.Asked().size()), 1);
  dir.Write("main.txt", "from elsewhere");
  QTRY_COMPARE_WITH_TIMEOUT(manuscript->toPlainText(), QStringLiteral("from elsewhere"), kWithin);
}

void DiskWatchTest::nothingMovesUnderALabelEdit() {
  TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("Quillery.qli", SelectionSettings(dir / "b.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTreeView* tree = frame->treeView().View();
  QVERIFY(tree->BeginEdit(tree->SelectedNode()));
  QVERIFY(tree->IsLabelEditing());

  dir.Write("a.txt", "a");
  QTest::qWait(4 * DiskWatch::kGatherMs);
  QVERIFY(tree->IsLabelEditing());
  QCOMPARE(Children(*frame, dir.Path()), (QStringList{"b.txt", "default.txt", "main.txt"}));

  QTest::keyClick(tree->LabelEditor(), Qt::Key_Escape);
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir.Path()),
                            (QStringList{"a.txt", "b.txt", "default.txt", "main.txt"}), kWithin);
}

QTEST_MAIN(DiskWatchTest)
#include "tst_diskwatch.moc"
