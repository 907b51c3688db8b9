// Deleting folders and documents from the note tree: the questions, the focus
// rule, the node selected afterwards, the default document, failures.
#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QCursor>
#include <QRegularExpression>
#include <sys/stat.h>

#include <memory>
#include <optional>
#include <unistd.h>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "fs/Trash.h"
#include "platform/BusyIndicator.h"
#include "ops/NoteOps.h"
#include "support/OpsTestHost.h"
#include "support/PromptScript.h"
#include "support/RerunAsNobody.h"
#include "support/TempDir.h"
#include "support/TrashForTest.h"
#include "tree/CQLTreeView.h"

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
  // Every delete goes to a trash of the test's own unless the test says otherwise.
  void init() {
    data_ = std::make_unique<TempDir>();
    trash_ = std::make_unique<TrashForTest>(*data_ / "Trash");
  }
  void cleanup() {
    trash_.reset();
    data_.reset();
  }
  void aConfirmedDeleteGoesToTheTrash_data();
  void aConfirmedDeleteGoesToTheTrash();
  void withoutATrashItAsksOnceMoreBeforeDeletingForGood_data();
  void withoutATrashItAsksOnceMoreBeforeDeletingForGood();
  void deletesADocumentAndSelectsItsNeighbour_data();
  void deletesADocumentAndSelectsItsNeighbour();
  void deletesAFolderHoldingTheSelection();
  void aDocumentNotSelectedLeavesTheSelectionAndShowsTheDefaultDocument();
  void nothingHappensWithTheFocusInATextBoxOrOutsideTheTree();
  void cancelDeletesNothingAfterTheSaveQuestion();
  void theShownNoteIsAskedAboutOnce_data();
  void theShownNoteIsAskedAboutOnce();
  void theTopItemIsNeverDeleted();
  void aFileThatCannotBeDeletedIsReportedByName();
  void aLongDeleteShowsThatItIsBusy();
  void aFolderLeftWithHiddenEntriesSaysSoAndShowsWhatRemains();

 private:
  std::unique_ptr<TempDir> data_;
  std::unique_ptr<TrashForTest> trash_;
};

// The note, the folder (with what no listing shows) or the link is in the
// trash as it was, with the information file the file manager restores it by;
// a link's target is not touched.
void DeleteTest::aConfirmedDeleteGoesToTheTrash_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("caption");
  QTest::addColumn<QString>("selectedAfter");
  QTest::newRow("note") << "d/b.txt" << "ファイルの削除" << "d/c.txt";
  QTest::newRow("folder with a hidden entry") << "f" << "フォルダの削除" << "g";
  QTest::newRow("link to a note outside")
      << "outside-note.txt" << "ファイルの削除" << "メモ 100%.txt";
  QTest::newRow("link to a folder outside") << "outside-folder" << "フォルダの削除" << "a.txt";
  QTest::newRow("name needing escapes (last)")
      << "メモ 100%.txt" << "ファイルの削除" << "outside-note.txt";
}

void DeleteTest::aConfirmedDeleteGoesToTheTrash() {
  QFETCH(QString, item);
  QFETCH(QString, caption);
  QFETCH(QString, selectedAfter);
  TempDir dir, outside;
  MakeNotebook(dir);
  dir.Write("f/.memo", "hidden");
  dir.Write("メモ 100%.txt", "escaped");
  outside.Write("note.txt", "outside note");
  outside.Write("folder/inner.txt", "outside inner");
  QCOMPARE(::symlink((outside / "note.txt").c_str(), (dir / "outside-note.txt").c_str()), 0);
  QCOMPARE(::symlink((outside / "folder").c_str(), (dir / "outside-folder").c_str()), 0);
  const std::string name = item.toStdString();
  const std::string path = dir / name;
  OpsTestHost host(dir.Path(), path);
  QVERIFY(host.FocusTree());
  struct stat before {};
  QCOMPARE(::lstat(path.c_str(), &before), 0);
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK);

  NoteOps::OnDelete(host);

  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].caption, caption.toStdString());
  struct stat after {};
  QCOMPARE(::lstat(path.c_str(), &after), -1);
  QVERIFY(host.Node(path).IsNull());
  QCOMPARE(QString::fromStdString(host.SelectedPath()),
           QString::fromStdString(dir / selectedAfter.toStdString()));

  const std::string base = Path::GetFileName(path);
  const std::string trashed = *data_ / ("Trash/files/" + base);
  struct stat inTrash {};
  QCOMPARE(::lstat(trashed.c_str(), &inTrash), 0);
  QCOMPARE(inTrash.st_ino, before.st_ino);  // the entry itself, renamed
  QCOMPARE(inTrash.st_mode, before.st_mode);
  if (S_ISDIR(inTrash.st_mode)) QCOMPARE(TempDir::Read(trashed + "/.memo"), std::string("hidden"));
  QCOMPARE(TempDir::Read(outside / "note.txt"), std::string("outside note"));
  QCOMPARE(TempDir::Read(outside / "folder/inner.txt"), std::string("outside inner"));
  const QString info =
      QString::fromStdString(TempDir::Read(*data_ / ("Trash/info/" + base + ".trashinfo")));
  const QRegularExpression layout(
      "^\\[Trash Info\\]\nPath=" +
      QRegularExpression::escape(QString::fromStdString(Trash::EncodePath(path))) +
      "\nDeletionDate=\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\n$");
  QVERIFY2(layout.match(info).hasMatch(), qPrintable(info));
}

// Where no trash can take it, the user hears that the delete is for good and
// decides once more; Cancel keeps everything.
void DeleteTest::withoutATrashItAsksOnceMoreBeforeDeletingForGood_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<int>("answer");
  QTest::newRow("note, cancelled") << "a.txt" << int(Prompt::IDCANCEL);
  QTest::newRow("note, confirmed") << "a.txt" << int(Prompt::IDOK);
  QTest::newRow("folder, cancelled") << "f" << int(Prompt::IDCANCEL);
  QTest::newRow("folder, confirmed") << "f" << int(Prompt::IDOK);
}

void DeleteTest::withoutATrashItAsksOnceMoreBeforeDeletingForGood() {
  QFETCH(QString, item);
  QFETCH(int, answer);
  TrashForTest none("");
  TempDir dir;
  MakeNotebook(dir);
  const std::string path = dir / item.toStdString();
  const bool folder = Directory::Exists(path);
  OpsTestHost host(dir.Path(), path);
  QVERIFY(host.FocusTree());
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK).Answer(answer);

  NoteOps::OnDelete(host);

  QCOMPARE(int(prompts.Asked().size()), 2);
  CheckPrompt(prompts.Asked()[1], folder ? "フォルダの削除" : "ファイルの削除",
              (folder ? "フォルダ " : "ファイル ") + path +
                  " はゴミ箱に移せないため、完全に削除されます。元に戻すことはできません。削除しますか?",
              Prompt::OKCancel);
  const bool deleted = answer == Prompt::IDOK;
  QCOMPARE(File::Exists(path) || Directory::Exists(path), !deleted);
  QCOMPARE(host.Node(path).IsNull(), deleted);
  QCOMPARE(host.SelectedPath() == path, !deleted);
}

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
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK);

  NoteOps::OnDelete(host);

  QCOMPARE(int(prompts.Asked().size()), 1);
  CheckPrompt(prompts.Asked()[0], "ファイルの削除",
              "ファイル " + Path::GetFileName(target) + " を削除します。\n移動先: ごみ箱", Prompt::OKCancel);
  QVERIFY(!File::Exists(target));
  QVERIFY(host.Node(target).IsNull());
  QCOMPARE(host.SelectedPath(), dir / expected.toStdString());
  QCOMPARE(host.box1->FilePath(), dir / expectedBox.toStdString());
  QVERIFY(host.tree->TargetNode() == host.tree->SelectedNode());
}

void DeleteTest::deletesAFolderHoldingTheSelection() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "f/x.txt");
  QVERIFY(host.FocusTree());
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK);

  NoteOps::DeleteNode(host, host.Node(dir / "f"), host.tree->SelectedNode());

  QCOMPARE(int(prompts.Asked().size()), 1);
  CheckPrompt(prompts.Asked()[0], "フォルダの削除", "フォルダ f を削除します。\n移動先: ごみ箱", Prompt::OKCancel);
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
  PromptScript prompts(&host.widget);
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
  PromptScript prompts(&host.widget);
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
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDNO).Answer(Prompt::IDCANCEL);

  NoteOps::OnDelete(host);

  QCOMPARE(int(prompts.Asked().size()), 2);
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
  QCOMPARE(prompts.Asked()[0].buttons, int(Prompt::YesNo));
  CheckPrompt(prompts.Asked()[1], "ファイルの削除", "ファイル a.txt を削除します。\n移動先: ごみ箱", Prompt::OKCancel);
  QCOMPARE(TempDir::Read(dir / "a.txt"), std::string("a"));
  QVERIFY(host.Node(dir / "a.txt").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "a.txt");
}

// Yes or No at the save question, then OK: the shown note is deleted, the
// next one is shown, and nothing is asked again: a second save question after
// the delete would bring the deleted note back with a Yes.
void DeleteTest::theShownNoteIsAskedAboutOnce_data() {
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("inTrash");
  QTest::newRow("saved first") << int(Prompt::IDYES) << "edited a";
  QTest::newRow("let go") << int(Prompt::IDNO) << "a";
}

void DeleteTest::theShownNoteIsAskedAboutOnce() {
  QFETCH(int, answer);
  QFETCH(QString, inTrash);
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "a.txt");
  host.box1->insertPlainText("edited ");
  QVERIFY(host.FocusTree());
  PromptScript prompts(&host.widget);
  prompts.Answer(answer).Answer(Prompt::IDOK).Answer(Prompt::IDYES);
  NoteOps::OnDelete(host);
  QCOMPARE(int(prompts.Asked().size()), 2);
  QVERIFY(!File::Exists(dir / "a.txt"));
  QCOMPARE(TempDir::Read(*data_ / "Trash/files/a.txt"), inTrash.toStdString());
  QVERIFY(host.box1->FilePath() != dir / "a.txt");
  QVERIFY(!host.box1->IsModified());
}

void DeleteTest::theTopItemIsNeverDeleted() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir.Path());
  QVERIFY(host.FocusTree());
  PromptScript prompts(&host.widget);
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
  TrashForTest none("");
  QCOMPARE(chmod((dir / "f/ro").c_str(), 0555), 0);
  QCOMPARE(chmod((dir / "g/ro").c_str(), 0555), 0);
  OpsTestHost host(dir.Path(), dir / "z.txt");
  QVERIFY(host.FocusTree());
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK).Answer(Prompt::IDOK);

  NoteOps::DeleteNode(host, host.Node(dir / "f"), host.tree->SelectedNode());

  QCOMPARE(int(prompts.Asked().size()), 3);
  QCOMPARE(prompts.Asked()[2].caption, std::string("エラー"));
  QCOMPARE(prompts.Asked()[2].buttons, int(Prompt::OK));
  QVERIFY2(prompts.Asked()[2].text.find(dir / "f/ro/locked.txt") != std::string::npos,
           prompts.Asked()[2].text.c_str());
  QVERIFY(!File::Exists(dir / "f/ro/inner/gone.txt"));  // handled before the failure: gone
  QCOMPARE(TempDir::Read(dir / "f/ro/locked.txt"), std::string("stays"));
  QVERIFY(host.Node(dir / "f").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "z.txt");

  // A single document that cannot be deleted: reported, the node stays. With
  // a trash, the move it cannot make is reported and nothing more is asked.
  host.tree->RootNode().SyncWithDisk(dir / "g/ro/locked.txt", true, false);
  TempDir data;
  for (const bool withTrash : {false, true}) {
    std::optional<TrashForTest> trash;
    if (withTrash) trash.emplace(data / "Trash");
    prompts.Clear();
    prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK).Answer(Prompt::IDOK);
    NoteOps::DeleteNode(host, host.Node(dir / "g/ro/locked.txt"), host.tree->SelectedNode());
    const std::size_t error = withTrash ? 1 : 2;
    QCOMPARE(prompts.Asked().size(), error + 1);
    QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの削除"));
    QCOMPARE(prompts.Asked()[error].caption, std::string("エラー"));
    QVERIFY(prompts.Asked()[error].text.find(dir / "g/ro/locked.txt") != std::string::npos);
    QVERIFY(File::Exists(dir / "g/ro/locked.txt"));
    QVERIFY(host.Node(dir / "g/ro/locked.txt").IsValid());
    QCOMPARE(host.SelectedPath(), dir / "z.txt");
  }

  chmod((dir / "f/ro").c_str(), 0755);
  chmod((dir / "g/ro").c_str(), 0755);
}

// No delete for good removes names beginning with a full stop: the folder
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
  TrashForTest none("");
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK).Answer(Prompt::IDOK);

  NoteOps::DeleteNode(host, host.Node(dir / "f"), host.tree->SelectedNode());

  QCOMPARE(int(prompts.Asked().size()), 3);
  CheckPrompt(prompts.Asked()[2], "フォルダの削除",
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
  TrashForTest none("");  // a move to the trash is one rename
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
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
