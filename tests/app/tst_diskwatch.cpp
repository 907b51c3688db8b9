// The tree and the boxes follow what other programs do on disk: entries made,
// renamed and deleted in open folders, notes changed under the boxes; many
// changes at once make one reading; collapsed folders are not watched;
// nothing moves under a label edit.
#include <QApplication>
#include <QFileDialog>
#include <QPushButton>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <sys/inotify.h>
#include <unistd.h>

#include <cstdio>
#include <memory>

#include "app/CMainFrame.h"
#include "tree/TreeWatch.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "platform/QtBytes.h"
#include "prompts/CommandIds.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/TempDir.h"
#include "support/NoteBarParts.h"
#include "support/TreeParts.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteActions.h"
#include "tree/CQLTreeView.h"

namespace {

constexpr int kWithin = 3000;  // "about a second", with room for a busy machine

// The labels of a folder's children, in the tree's order.
QStringList Children(CMainFrame& frame, const std::string& path) {
  QStringList labels;
  const TreeNode folder = frame.treeView()->RootNode().FindByPath(path);
  for (TreeNode c = folder.FirstChild(); c.IsValid(); c = c.NextSibling())
    labels << qtbytes::FromPath(c.Text());
  return labels;
}

std::string Selected(CMainFrame& frame) { return frame.treeView()->SelectedNode().FullPath(); }

TreeWatch* Watch(CMainFrame& frame) { return frame.findChild<TreeWatch*>(); }

bool Watched(CMainFrame& frame, const std::string& folder) {
  return Watch(frame)->WatchedFolders().contains(qtbytes::FromPath(folder));
}

// The readings of a folder's entries, as the kernel tells them: every listing
// of the folder (by this program or any other) is one access to it.
class FolderListings {
 public:
  explicit FolderListings(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    ::inotify_add_watch(fd_, folder.c_str(), IN_ACCESS | IN_ONLYDIR);
  }
  ~FolderListings() { ::close(fd_); }
  FolderListings(const FolderListings&) = delete;
  FolderListings& operator=(const FolderListings&) = delete;
  bool Watching() const { return fd_ >= 0; }
  // Listings since the last call (a read of a note in the folder is none).
  int Take() {
    int listings = 0;
    alignas(inotify_event) char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd_, buffer, sizeof buffer)) > 0)
      for (char* p = buffer; p < buffer + n;) {
        const auto* event = reinterpret_cast<const inotify_event*>(p);
        if ((event->mask & IN_ACCESS) && event->len == 0) ++listings;
        p += sizeof(inotify_event) + event->len;
      }
    return listings;
  }

 private:
  int fd_;
};

}  // namespace

class TreeWatchTest : public QObject {
  Q_OBJECT

 private slots:
  void entriesMadeRenamedAndDeletedElsewhereShow();
  void aRenamedNoteStaysWhereTheUserLeftIt();
  void aSelectedNoteDeletedElsewhereMovesTheSelectionAsADeleteDoes();
  void manyChangesAtOnceMakeOneReading();
  void collapsedFoldersAreNotWatched();
  void anOpenNoteChangedOnDiskFollowsTheReloadRule();
  void nothingMovesUnderALabelEdit();
  void aRenamedOpenFolderIsWatchedUnderItsNewName();
  void unsavedTextWhoseFileWentStaysAndNothingAsks();
  void whatAReloadHasToSayGoesToTheBar();
  void theProgramsOwnChangesAreNotReadBack();
  void aLinkPutInTheShownNotesPlaceIsNotReadAsTheNote();
};

void TreeWatchTest::entriesMadeRenamedAndDeletedElsewhereShow() {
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
  QVERIFY(frame->treeView()->RootNode().FindByPath(dir / "sub").IsValid());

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
void TreeWatchTest::aRenamedNoteStaysWhereTheUserLeftIt() {
  TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("d.txt", "d");
  dir.Write("Quillery.qli", SelectionSettings(dir / "d.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTreeView* tree = frame->treeView();
  QVERIFY(tree->BeginEdit(tree->SelectedNode()));
  LabelEditorOf(*tree)->setText(QStringLiteral("a"));
  QTest::keyClick(LabelEditorOf(*tree), Qt::Key_Return);
  const QStringList renamed{"b.txt", "a.txt", "default.txt", "main.txt"};
  QTRY_COMPARE(Children(*frame, dir.Path()), renamed);
  QVERIFY(!tree->IsLabelEditing());

  CQLTextBox* box = frame->textBox1();
  box->selectAll();
  box->insertPlainText(QStringLiteral("saved"));
  QVERIFY(NoteActions::SaveIfModifiedSilently(*box));
  QTest::qWait(3 * TreeWatch::kGatherMs);
  QCOMPARE(Children(*frame, dir.Path()), renamed);

  dir.Write("c.txt", "c");
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir.Path()),
                            (QStringList{"b.txt", "a.txt", "c.txt", "default.txt", "main.txt"}),
                            kWithin);
  QCOMPARE(Selected(*frame), dir / "a.txt");
}

// As after a delete: the next entry, else the previous one, else the folder;
// the upper box shows what is selected.
void TreeWatchTest::aSelectedNoteDeletedElsewhereMovesTheSelectionAsADeleteDoes() {
  TempDir dir;
  dir.Write("f/a.txt", "a");
  dir.Write("f/b.txt", "b");
  dir.Write("f/c.txt", "c");
  dir.Write("Quillery.qli", SelectionSettings(dir / "f/b.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  QCOMPARE(Selected(*frame), dir / "f/b.txt");

  // Typed and saved first: the note's history holds edits.
  frame->textBox1()->insertPlainText(QStringLiteral("typed "));
  QVERIFY(NoteActions::SaveIfModifiedSilently(*frame->textBox1()));
  QCOMPARE(std::remove((dir / "f/b.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "f/c.txt", kWithin);
  QCOMPARE(frame->textBox1()->FilePath(), dir / "f/c.txt");
  QVERIFY(!frame->textBox1()->IsModified());
  QVERIFY(!frame->textBox2()->IsModified());
  QCOMPARE(frame->findChild<QLabel*>(QStringLiteral("modifiedIndicator"))->text(), QString());
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "f"), (QStringList{"a.txt", "c.txt"}), kWithin);

  // The last one: the previous one; then none left: the folder.
  QCOMPARE(std::remove((dir / "f/c.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "f/a.txt", kWithin);
  QCOMPARE(std::remove((dir / "f/a.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "f", kWithin);
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "f"), QStringList(), kWithin);
  QCOMPARE(frame->textBox1()->FilePath(), dir / "default.txt");
  QVERIFY(seams.Asked().empty());
}

void TreeWatchTest::manyChangesAtOnceMakeOneReading() {
  TempDir dir;
  dir.MakeDir("pull");
  dir.Write("Quillery.qli", SelectionSettings(dir / "pull"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  QVERIFY(Watched(*frame, dir / "pull"));
  const int before = Watch(*frame)->FolderReadings();

  for (int i = 0; i < 2000; ++i) dir.Write("pull/n" + std::to_string(10000 + i) + ".txt", "n");

  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "pull").size(), 2000, kWithin);
  QTest::qWait(2 * TreeWatch::kGatherMs);
  // Writing 2000 files takes longer than one gathering on a slow machine:
  // a handful of readings, never one per file.
  const int readings = Watch(*frame)->FolderReadings() - before;
  QVERIFY2(readings >= 1 && readings <= 10, qPrintable(QString::number(readings)));
}

void TreeWatchTest::collapsedFoldersAreNotWatched() {
  TempDir dir;
  dir.Write("f/g/a.txt", "a");
  dir.Write("z.txt", "z");
  dir.Write("Quillery.qli", SelectionSettings(dir / "f/g/a.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  QVERIFY(Watched(*frame, dir.Path()));
  QVERIFY(Watched(*frame, dir / "f"));
  QVERIFY(Watched(*frame, dir / "f/g"));

  frame->treeView()->SelectNode(frame->treeView()->RootNode().FindByPath(dir / "z.txt"));
  const TreeNode f = frame->treeView()->RootNode().FindByPath(dir / "f");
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

// Unmodified: reloaded at once. Modified: the bar tells, nothing asks, the
// text stays.
void TreeWatchTest::anOpenNoteChangedOnDiskFollowsTheReloadRule() {
  TempDir dir;
  dir.Write("a.txt", "old");
  dir.Write("Quillery.qli", SelectionSettings(dir / "a.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(box->toPlainText(), QStringLiteral("old"));

  dir.Write("a.txt", "written in place");  // the same file, rewritten
  QTRY_COMPARE_WITH_TIMEOUT(box->toPlainText(), QStringLiteral("written in place"), kWithin);
  dir.Write("a.txt.tmp", "replaced by a rename");
  QCOMPARE(std::rename((dir / "a.txt.tmp").c_str(), (dir / "a.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(box->toPlainText(), QStringLiteral("replaced by a rename"), kWithin);
  QVERIFY(seams.Asked().empty());

  box->selectAll();
  box->insertPlainText(QStringLiteral("mine"));
  dir.Write("a.txt", "theirs");
  QTRY_VERIFY_WITH_TIMEOUT(box->Bar().IsShown(), kWithin);
  QVERIFY(seams.Asked().empty());
  QCOMPARE(box->toPlainText(), QStringLiteral("mine"));
  QVERIFY(box->IsModified());

  // The manuscript too; its own save is not taken for a change.
  CQLTextBox* manuscript = frame->textBox2();
  manuscript->selectAll();
  manuscript->insertPlainText(QStringLiteral("draft"));
  QVERIFY(NoteActions::SaveIfModifiedSilently(*manuscript));
  QTest::qWait(3 * TreeWatch::kGatherMs);
  QVERIFY(!manuscript->Bar().IsShown());
  QVERIFY(seams.Asked().empty());
  dir.Write("main.txt", "from elsewhere");
  QTRY_COMPARE_WITH_TIMEOUT(manuscript->toPlainText(), QStringLiteral("from elsewhere"), kWithin);
}

void TreeWatchTest::nothingMovesUnderALabelEdit() {
  TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("Quillery.qli", SelectionSettings(dir / "b.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTreeView* tree = frame->treeView();
  QVERIFY(tree->BeginEdit(tree->SelectedNode()));
  QVERIFY(tree->IsLabelEditing());

  dir.Write("a.txt", "a");
  QTest::qWait(4 * TreeWatch::kGatherMs);
  QVERIFY(tree->IsLabelEditing());
  QCOMPARE(Children(*frame, dir.Path()), (QStringList{"b.txt", "default.txt", "main.txt"}));

  QTest::keyClick(LabelEditorOf(*tree), Qt::Key_Escape);
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir.Path()),
                            (QStringList{"a.txt", "b.txt", "default.txt", "main.txt"}), kWithin);
}

// Renamed in the tree or by another program, an open folder goes on being
// watched: notes made and deleted in it show.
void TreeWatchTest::aRenamedOpenFolderIsWatchedUnderItsNewName() {
  TempDir dir;
  dir.Write("f/a.txt", "a");
  dir.Write("f/b.txt", "b");
  dir.Write("Quillery.qli", SelectionSettings(dir / "f/a.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTreeView* tree = frame->treeView();
  const TreeNode f = tree->RootNode().FindByPath(dir / "f");
  QVERIFY(f.IsExpanded());
  QVERIFY(tree->BeginEdit(f));
  LabelEditorOf(*tree)->setText(QStringLiteral("g"));
  QTest::keyClick(LabelEditorOf(*tree), Qt::Key_Return);
  QTRY_VERIFY(Directory::Exists(dir / "g"));
  QVERIFY(Watched(*frame, dir / "g"));
  QVERIFY(!Watched(*frame, dir / "f"));
  dir.Write("g/c.txt", "c");
  QCOMPARE(std::remove((dir / "g/b.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "g"), (QStringList{"a.txt", "c.txt"}), kWithin);

  // Another program renames it: the tree shows it under its new name, and,
  // open again, it is watched there.
  QCOMPARE(std::rename((dir / "g").c_str(), (dir / "h").c_str()), 0);
  QTRY_VERIFY_WITH_TIMEOUT(tree->RootNode().FindByPath(dir / "h").IsValid(), kWithin);
  QVERIFY(!tree->RootNode().FindByPath(dir / "g").IsValid());
  QVERIFY(!Watched(*frame, dir / "g"));
  const TreeNode h = tree->RootNode().FindByPath(dir / "h");
  frame->treeView()->SelectNode(h);
  QTRY_VERIFY(Watched(*frame, dir / "h"));
  dir.Write("h/d.txt", "d");
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "h"), (QStringList{"a.txt", "c.txt", "d.txt"}),
                            kWithin);
  QVERIFY(seams.Asked().empty());
}

// The open note, edited, goes on disk (deleted, or its folder renamed, by
// another program): the text stays in the box as typed, the tree selects the
// folder it was in (a folder keeps the note shown), the bar says what
// happened and offers to save; nothing asks, so no key typed can answer.
void TreeWatchTest::unsavedTextWhoseFileWentStaysAndNothingAsks() {
  TempDir dir;
  dir.Write("f/a.txt", "a");
  dir.Write("f/b.txt", "b");
  dir.Write("s/c.txt", "c");
  dir.Write("Quillery.qli", SelectionSettings(dir / "f/b.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTextBox* box = frame->textBox1();
  box->insertPlainText(QStringLiteral("typed "));
  QCOMPARE(std::remove((dir / "f/b.txt").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "f", kWithin);
  QVERIFY(box->Bar().IsShown());
  QCOMPARE(BarMessage(box->Bar()),
           QStringLiteral("ファイル b.txt はほかのプログラムで削除または移動されました。テキストはこのまま残っています。"));
  QStringList buttons;
  for (QPushButton* b : BarButtons(box->Bar())) buttons << b->text();
  QCOMPARE(buttons, (QStringList{"元の場所に保存", "別の名前で保存...", "閉じる"}));
  QCOMPARE(box->toPlainText(), QStringLiteral("typed b"));
  QCOMPARE(box->FilePath(), dir / "f/b.txt");
  QVERIFY(box->IsModified());
  BarButtons(box->Bar())[0]->click();
  QCOMPARE(TempDir::Read(dir / "f/b.txt"), std::string("typed b"));
  QVERIFY(!box->Bar().IsShown());
  QVERIFY(seams.Asked().empty());
  // The tree shows the note saved back, and selects it: the program's own
  // write is not read back, but the note is no longer missing from the tree.
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir / "f"), (QStringList{"a.txt", "b.txt"}), 1000);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "f/b.txt", 1000);

  // Its folder renamed elsewhere: saved under another name from the bar.
  frame->treeView()->SelectNode(frame->treeView()->RootNode().SyncWithDisk(dir / "s/c.txt", true, false));
  QCOMPARE(box->FilePath(), dir / "s/c.txt");
  box->insertPlainText(QStringLiteral("kept "));
  QCOMPARE(std::rename((dir / "s").c_str(), (dir / "t").c_str()), 0);
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir.Path(), kWithin);
  QVERIFY(box->Bar().IsShown());
  QCOMPARE(BarMessage(box->Bar()),
           QStringLiteral("ファイル c.txt の保存先のフォルダがありません (ほかのプログラムで移動または削除"
                          "されました)。テキストはこのまま残っています。"));
  QCOMPARE(BarButtons(box->Bar()).size(), 2);
  seams.Then([&dir](QDialog& dialog) {
    auto* files = qobject_cast<QFileDialog*>(&dialog);
    if (files == nullptr) return int(QDialog::Rejected);
    files->selectFile(qtbytes::FromPath(dir / "rescued.txt"));
    return int(QDialog::Accepted);
  });
  BarButtons(box->Bar())[0]->click();
  QCOMPARE(TempDir::Read(dir / "rescued.txt"), std::string("kept c"));
  QCOMPARE(box->FilePath(), dir / "rescued.txt");
  QVERIFY(!box->IsModified());
  QVERIFY(seams.Asked().empty());
  QTRY_COMPARE_WITH_TIMEOUT(Selected(*frame), dir / "rescued.txt", 1000);
}

// A note reloaded because it changed on disk, which now cannot be edited,
// says why in the bar, not in a message box.
void TreeWatchTest::whatAReloadHasToSayGoesToTheBar() {
  TempDir dir;
  dir.Write("a.txt", "plain");
  dir.Write("Quillery.qli", SelectionSettings(dir / "a.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTextBox* box = frame->textBox1();
  dir.Write("a.txt", "bytes \xFF\xFE of no encoding");
  QTRY_VERIFY_WITH_TIMEOUT(box->IsReadOnlyNote(), kWithin);
  QVERIFY(box->Bar().IsShown());
  QVERIFY(BarMessage(box->Bar()).contains(QStringLiteral("読み取り専用で開きました")));
  QVERIFY(seams.Asked().empty());
}

// A save, a new note, a rename and a delete change the folder the program
// knows already: it is not listed again, by the tree or by the watching.
void TreeWatchTest::theProgramsOwnChangesAreNotReadBack() {
  TempDir dir;
  dir.Write("b.txt", "b");
  dir.Write("Quillery.qli", SelectionSettings(dir / "b.txt"));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTreeView* tree = frame->treeView();
  QTest::qWait(3 * TreeWatch::kGatherMs);
  FolderListings listings(dir.Path());
  QVERIFY(listings.Watching());
  const auto settled = [&] {
    QTest::qWait(3 * TreeWatch::kGatherMs);
    return listings.Take();
  };

  frame->textBox1()->insertPlainText(QStringLiteral("typed "));
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(TempDir::Read(dir / "b.txt"), std::string("typed b"));
  QCOMPARE(settled(), 0);

  QVERIFY(frame->RunCommand(ID_NEW_DOCUMENT));
  const std::string made = Selected(*frame);
  QVERIFY(made != dir / "b.txt" && File::Exists(made));
  QCOMPARE(settled(), 0);

  QVERIFY(tree->BeginEdit(tree->SelectedNode()));
  LabelEditorOf(*tree)->setText(QStringLiteral("renamed"));
  QTest::keyClick(LabelEditorOf(*tree), Qt::Key_Return);
  QTRY_VERIFY(File::Exists(dir / "renamed.txt"));
  QCOMPARE(settled(), 0);

  seams.Answer(Prompt::IDOK);
  QVERIFY(frame->RunCommand(ID_DELETE));
  QVERIFY(!File::Exists(dir / "renamed.txt"));
  QCOMPARE(settled(), 0);
  QCOMPARE(Children(*frame, dir.Path()), (QStringList{"b.txt", "default.txt", "main.txt"}));

  // Another program's change is still read (and counted: the count sees
  // the program's listings).
  dir.Write("c.txt", "c");
  QTRY_COMPARE_WITH_TIMEOUT(Children(*frame, dir.Path()),
                            (QStringList{"b.txt", "c.txt", "default.txt", "main.txt"}), kWithin);
  QVERIFY(listings.Take() >= 1);
  QCOMPARE(int(seams.Asked().size()), 1);
}

// Another user puts a link to a file of ours in the place of the note shown:
// the window neither reloads the note from it nor saves through it, with or
// without unsaved text; the bar says so, and the text stays.
void TreeWatchTest::aLinkPutInTheShownNotesPlaceIsNotReadAsTheNote() {
  TempDir dir, home;
  const std::string secret = home.Write("profile", "export KEPT=1\n");
  const std::string note = dir.Write("f/a.txt", "alpha");
  dir.Write("Quillery.qli", SelectionSettings(note));
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTextBox* box = frame->textBox1();
  QCOMPARE(box->toPlainText(), QStringLiteral("alpha"));
  QCOMPARE(std::remove(note.c_str()), 0);
  QCOMPARE(::symlink(secret.c_str(), note.c_str()), 0);
  QTRY_VERIFY_WITH_TIMEOUT(box->Bar().IsShown(), kWithin);
  QVERIFY2(BarMessage(box->Bar()).contains(QStringLiteral("別のものに置き換えられた")), qPrintable(BarMessage(box->Bar())));
  QCOMPARE(box->toPlainText(), QStringLiteral("alpha"));
  // Coming back to the box reads nothing either.
  box->setFocus();
  frame->treeView()->setFocus();
  box->setFocus();
  QCOMPARE(box->toPlainText(), QStringLiteral("alpha"));
  QCOMPARE(box->FilePath(), note);

  box->insertPlainText(QStringLiteral("typed "));
  seams.Answer(Prompt::IDNO);
  QVERIFY(frame->RunCommand(ID_OVERWRITE_SAVE));
  QCOMPARE(seams.Asked().size(), std::size_t(1));
  QVERIFY2(seams.Asked()[0].text.find("置き換えられた") != std::string::npos, seams.Asked()[0].text.c_str());
  QCOMPARE(TempDir::Read(secret), std::string("export KEPT=1\n"));
  QVERIFY(box->IsModified());
}

QTEST_MAIN(TreeWatchTest)
#include "tst_diskwatch.moc"
