// Read-only notes and folders: renaming, deleting, copying, moving and saving
// each report in the program's words and change nothing on disk. Needs a user
// whom permissions bind: as root each case runs again as "nobody".
#include <sys/stat.h>
#include <unistd.h>

#include <QDirIterator>
#include <QTest>
#include <map>

#include "fs/FileOps.h"
#include "ops/Manuscript.h"
#include "ops/NoteOps.h"
#include "text/NoteActions.h"
#include "support/OpsTestHost.h"
#include "support/PromptScript.h"
#include "support/RerunAsNobody.h"
#include "support/TempDir.h"
#include "support/TrashForTest.h"
#include "tree/TreeCommands.h"
#include "tree/CQLTreeView.h"

namespace {

// Every entry under dir with its content ("<dir>" for folders) and mode.
std::map<std::string, std::string> Snapshot(const TempDir& dir) {
  // Keyed by full path in a sorted map, so two snapshots compare equal whatever order the
  // directory was read in. The root folder itself is not an entry, so a change of its own mode
  // would not show.
  std::map<std::string, std::string> all;
  // Hidden and system entries are listed too, so a temporary file left behind by a refused
  // operation shows up as a difference.
  QDirIterator it(QString::fromStdString(dir.Path()),
                  QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                  QDirIterator::Subdirectories);
  while (it.hasNext()) {
    const std::string path = it.next().toStdString();
    // lstat looks at the entry itself, so a link would not be taken for the folder it points to.
    struct stat st {};
    ::lstat(path.c_str(), &st);
    // The mode is appended in decimal: locked.txt with 0444 ends in "292", and the folder ro with
    // 0555 reads "<dir> 365". Only the comparison of two snapshots matters, not the form.
    all[path] = (S_ISDIR(st.st_mode) ? std::string("<dir>") : TempDir::Read(path)) + " " +
                std::to_string(st.st_mode & 0777);
  }
  return all;
}

// The notebook: ro/ (read-only folder: n.txt, sub/), locked.txt (a read-only
// note in a writable folder), w.txt and dest/ (writable).
void MakeNotebook(const TempDir& dir) {
  // The contents of ro are written before the chmod below, after which the folder takes no new
  // entries.
  dir.Write("ro/n.txt", "in a read-only folder\r\n");
  dir.Write("ro/sub/s.txt", "s");
  dir.Write("locked.txt", "read-only note\r\n");
  dir.Write("w.txt", "writable");
  dir.MakeDir("dest");
  // With 0555 the folder can be entered and listed, but no name in it can be added, changed or
  // removed. That also holds for sub, though sub keeps its own mode.
  QCOMPARE(::chmod((dir / "ro").c_str(), 0555), 0);
  // The folder around this note stays writable, so the system itself would allow deleting or
  // replacing it; a refusal has to come from the program.
  QCOMPARE(::chmod((dir / "locked.txt").c_str(), 0444), 0);
}

// Gives ro its write permission back so that its entries can be removed again. locked.txt can stay
// as it is, because removing a file needs write permission on its folder, not on the file.
void Unlock(const TempDir& dir) { ::chmod((dir / "ro").c_str(), 0755); }

}  // namespace

// The cases share one pattern: build the notebook, take a Snapshot, try the operation with
// scripted answers, then check the message, the tree and an equal Snapshot. Each starts with
// RanAsNobody, given the slot's own name; a slot that is renamed needs that string changed with
// it.
class ReadOnlyTest : public QObject {
  Q_OBJECT

 private slots:
  void renameIsRefused_data();
  void renameIsRefused();
  void deleteIsReported();
  void copyAndMoveAreReported();
  void readOnlyNotesAreNeitherDeletedNorReplaced();
  void newItemsThatCannotBeMadeAreToldAndNotShown();
  void saveIsReportedAndTheTextStaysModified_data();
  void saveIsReportedAndTheTextStaysModified();
  void aManuscriptThatCannotKeepTheTextRefusesTheMove_data();
  void aManuscriptThatCannotKeepTheTextRefusesTheMove();
};

void ReadOnlyTest::renameIsRefused_data() {
  QTest::addColumn<QString>("item");
  QTest::addColumn<QString>("typed");
  QTest::addColumn<QString>("reported");
  // The user types "m" without an extension, yet the message names "m.txt", the file that would
  // have been made. A folder's name is reported as typed.
  QTest::newRow("note") << "ro/n.txt" << "m" << "m.txt";
  QTest::newRow("folder") << "ro/sub" << "other" << "other";
}

void ReadOnlyTest::renameIsRefused() {
  // Comes before anything is built: root is not bound by the permission bits, so in a process
  // running as root the chmod calls would hold nothing back.
  if (RanAsNobody("renameIsRefused")) return;
  QFETCH(QString, item);
  QFETCH(QString, typed);
  QFETCH(QString, reported);
  TempDir dir;
  MakeNotebook(dir);
  // Declared after dir, so it runs before dir is destroyed, and also when a failing check leaves
  // the function early.
  auto unlock = qScopeGuard([&] { Unlock(dir); });
  OpsTestHost host(dir.Path(), dir / "w.txt");
  // The host opens on w.txt, so the item inside ro is brought into the tree first; host.Node has
  // to find it below.
  host.tree->RootNode().SyncWithDisk(dir / item.toStdString(), true, false);
  // Taken once the host is built, so that whatever opening the notebook may write does not count
  // as a change.
  const auto before = Snapshot(dir);
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK);

  QVERIFY(host.tree->BeginEdit(host.Node(dir / item.toStdString())));
  // An empty result means that the new name was not taken; a rename that succeeds returns the
  // label.
  QCOMPARE(host.tree->FinishLabelEdit(typed.toStdString()), std::string());

  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].caption, std::string("名前の変更"));
  QCOMPARE(prompts.Asked()[0].text,
           "名前を " + reported.toStdString() + " に変更することはできません。");
  QVERIFY(host.Node(dir / item.toStdString()).IsValid());
  QCOMPARE(Snapshot(dir), before);
}

void ReadOnlyTest::deleteIsReported() {
  if (RanAsNobody("deleteIsReported")) return;
  TempDir dir;
  MakeNotebook(dir);
  auto unlock = qScopeGuard([&] { Unlock(dir); });
  // The trash lies in a second folder outside the notebook, where Snapshot(dir) does not see it.
  TempDir data;
  TrashForTest trash(data / "Trash");
  OpsTestHost host(dir.Path(), dir / "w.txt");
  host.tree->RootNode().SyncWithDisk(dir / "ro/n.txt", true, false);
  QVERIFY(host.FocusTree());
  const auto before = Snapshot(dir);
  for (const char* item : {"ro/n.txt", "ro/sub"}) {
    PromptScript prompts(&host.widget);
    // The first answer confirms the deletion, the second closes the error message.
    prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
    NoteOps::DeleteNode(host, host.Node(dir / item), host.tree->SelectedNode());
    QCOMPARE(int(prompts.Asked().size()), 2);
    QCOMPARE(prompts.Asked()[1].caption, std::string("エラー"));
    // Only the path is checked, not the wording around it. Both items lie directly in ro, so the
    // same prefix serves for the two.
    QVERIFY2(prompts.Asked()[1].text.find(dir / "ro/") != std::string::npos,
             prompts.Asked()[1].text.c_str());
    QVERIFY(host.Node(dir / item).IsValid());
    QCOMPARE(host.SelectedPath(), dir / "w.txt");
  }
  QCOMPARE(Snapshot(dir), before);
}

void ReadOnlyTest::copyAndMoveAreReported() {
  if (RanAsNobody("copyAndMoveAreReported")) return;
  TempDir dir;
  MakeNotebook(dir);
  auto unlock = qScopeGuard([&] { Unlock(dir); });
  TempDir data;
  TrashForTest trash(data / "Trash");
  OpsTestHost host(dir.Path(), dir / "w.txt");
  host.tree->RootNode().SyncWithDisk(dir / "ro/n.txt", true, false);
  const auto before = Snapshot(dir);

  // text is a std::string because it is put together from the temporary folder's path while the
  // test runs; the other strings are literals.
  struct Case {
    const char* item;
    const char* into;
    bool copy;
    const char* caption;
    std::string text;
  };
  // A copy needs write permission on the target folder only, a move on the folder it leaves as
  // well. So ro is the target in the first two rows and the last, and the source in the two moves
  // between.
  const Case cases[] = {
      {"w.txt", "ro", true, "ファイルのコピー",
       "ファイル " + (dir / "w.txt") + " を " + (dir / "ro") + " にはコピーできません。"},
      {"dest", "ro", true, "フォルダのコピー",
       "フォルダ " + (dir / "dest") + " を " + (dir / "ro") + " にはコピーできません。"},
      {"ro/n.txt", "dest", false, "ファイルの移動",
       "ファイル " + (dir / "ro/n.txt") + " を " + (dir / "dest") + " には移動できません。"},
      {"ro/sub", "dest", false, "フォルダの移動",
       "フォルダ " + (dir / "ro/sub") + " を " + (dir / "dest") + " には移動できません。"},
      {"w.txt", "ro", false, "ファイルの移動",
       "ファイル " + (dir / "w.txt") + " を " + (dir / "ro") + " には移動できません。"},
  };
  for (const Case& c : cases) {
    PromptScript prompts(&host.widget);
    prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
    DialogScript dialogs(&host.widget);
    dialogs.Then(ChooseInTree(dir / c.into));
    const TreeNode node = host.Node(dir / c.item);
    QVERIFY2(node.IsValid(), c.item);
    if (c.copy)
      NoteOps::CopyToFolder(host, node);
    else
      NoteOps::MoveToFolder(host, node, host.tree->SelectedNode());
    // Checked before the second request is read, since with fewer there would be no [1]; the item
    // is given as the message to tell which row failed.
    QVERIFY2(prompts.Asked().size() == 2, c.item);
    QCOMPARE(prompts.Asked()[1].caption, std::string(c.caption));
    QCOMPARE(prompts.Asked()[1].text, c.text);
    QVERIFY(host.Node(dir / c.item).IsValid());
    // Compared after each row, because all rows share one notebook and one host: a leftover from
    // one would spoil the next.
    QCOMPARE(Snapshot(dir), before);
  }
}

// The save rule (a read-only note is not replaced, even where its folder would
// let it be) holds for the tree's operations too: a read-only note is neither
// deleted, alone or inside a folder, nor replaced by a copy or a move.
void ReadOnlyTest::readOnlyNotesAreNeitherDeletedNorReplaced() {
  if (RanAsNobody("readOnlyNotesAreNeitherDeletedNorReplaced")) return;
  TempDir dir;
  MakeNotebook(dir);
  dir.Write("wf/kept.txt", "kept");
  // Has the name of w.txt in the root, so a copy or move of that note into dest meets it.
  dir.Write("dest/w.txt", "read-only copy");
  QCOMPARE(::chmod((dir / "wf/kept.txt").c_str(), 0444), 0);
  QCOMPARE(::chmod((dir / "dest/w.txt").c_str(), 0444), 0);
  // Only ro needs unlocking; the two files made read-only above lie in writable folders.
  auto unlock = qScopeGuard([&] { Unlock(dir); });
  TempDir data;
  TrashForTest trash(data / "Trash");
  OpsTestHost host(dir.Path(), dir / "w.txt");
  host.tree->RootNode().SyncWithDisk(dir / "wf/kept.txt", true, false);
  QVERIFY(host.FocusTree());
  const auto before = Snapshot(dir);
  const auto deniedFor = [&](const std::string& path) {
    return "Access to " + path + " was denied.";
  };

  for (const char* item : {"locked.txt", "wf"}) {
    PromptScript prompts(&host.widget);
    prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
    NoteOps::DeleteNode(host, host.Node(dir / item), host.tree->SelectedNode());
    QVERIFY2(prompts.Asked().size() == 2, item);
    // For wf the message names the read-only note inside, not the folder that was to be deleted.
    const std::string file = std::string(item) == "wf" ? dir / "wf/kept.txt" : dir / item;
    CheckPrompt(prompts.Asked()[1], "エラー", deniedFor(file), Prompt::OK);
    QVERIFY2(host.Node(dir / item).IsValid(), item);
  }
  QCOMPARE(Snapshot(dir), before);

  for (bool copy : {true, false}) {
    PromptScript prompts(&host.widget);
    // OK to the transfer, Yes to replacing, OK to the error. The user's Yes does not override the
    // note's read-only mode.
    prompts.Answer(Prompt::IDOK).Answer(Prompt::IDYES).Answer(Prompt::IDOK);
    DialogScript dialogs(&host.widget);
    dialogs.Then(ChooseInTree(dir / "dest"));
    if (copy)
      NoteOps::CopyToFolder(host, host.Node(dir / "w.txt"));
    else
      NoteOps::MoveToFolder(host, host.Node(dir / "w.txt"), host.tree->SelectedNode());
    QCOMPARE(int(prompts.Asked().size()), 3);
    QCOMPARE(prompts.Asked()[1].caption, std::string("ファイルの上書き"));
    CheckPrompt(prompts.Asked()[2], "エラー", deniedFor(dir / "dest/w.txt"), Prompt::OK);
    QVERIFY(host.Node(dir / "w.txt").IsValid());
    QCOMPARE(Snapshot(dir), before);
  }
}

// The tree shows only what is on disk: a folder or note that cannot be made
// in a read-only folder is told, and no node stands for it.
void ReadOnlyTest::newItemsThatCannotBeMadeAreToldAndNotShown() {
  if (RanAsNobody("newItemsThatCannotBeMadeAreToldAndNotShown")) return;
  TempDir dir;
  MakeNotebook(dir);
  auto unlock = qScopeGuard([&] { Unlock(dir); });
  // Opened on the note inside ro, so that the folder has its node and its children in the tree
  // before they are counted.
  OpsTestHost host(dir.Path(), dir / "ro/n.txt");
  const TreeNode folder = host.Node(dir / "ro");
  QVERIFY(folder.IsValid());
  const auto before = Snapshot(dir);
  for (bool document : {false, true}) {
    // The selected folder is where the new item would go. It is selected anew in each turn, so
    // that both start from the same state.
    host.tree->SelectNode(folder);
    const int children = folder.ChildCount();
    PromptScript prompts(&host.widget);
    prompts.Answer(Prompt::IDOK);
    if (document)
      TreeCommands::OnNewDocument(*host.tree);
    else
      TreeCommands::OnNewFolder(*host.tree);
    QCOMPARE(int(prompts.Asked().size()), 1);
    QCOMPARE(prompts.Asked()[0].caption, std::string("エラー"));
    // rfind with position 0 tests how the text starts. The path may go on after "ro/", so the name
    // tried for the new item is left open.
    QVERIFY2(prompts.Asked()[0].text.rfind("Access to " + (dir / "ro/"), 0) == 0,
             prompts.Asked()[0].text.c_str());
    QCOMPARE(folder.ChildCount(), children);
    QCOMPARE(host.SelectedPath(), dir / "ro");
  }
  QCOMPARE(Snapshot(dir), before);
}

void ReadOnlyTest::saveIsReportedAndTheTextStaysModified_data() {
  // In the first row it is the folder's mode that stops the save, in the second the note's own.
  QTest::addColumn<QString>("note");
  QTest::newRow("note in a read-only folder") << "ro/n.txt";
  QTest::newRow("read-only note in a writable folder") << "locked.txt";
}

void ReadOnlyTest::saveIsReportedAndTheTextStaysModified() {
  if (RanAsNobody("saveIsReportedAndTheTextStaysModified")) return;
  QFETCH(QString, note);
  TempDir dir;
  MakeNotebook(dir);
  auto unlock = qScopeGuard([&] { Unlock(dir); });
  const std::string path = dir / note.toStdString();
  OpsTestHost host(dir.Path(), path);
  // Makes sure the box holds the note under test; otherwise the checks below would speak of
  // another file.
  QCOMPARE(host.box1->FilePath(), path);
  const auto before = Snapshot(dir);
  host.box1->insertPlainText("typed ");
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK);

  NoteActions::SaveFile(*host.box1, path);

  QCOMPARE(int(prompts.Asked().size()), 1);
  QCOMPARE(prompts.Asked()[0].caption, std::string("エラー"));
  QVERIFY2(prompts.Asked()[0].text.find(path) != std::string::npos,
           prompts.Asked()[0].text.c_str());
  // The modified mark has to survive the failure, since the typed text exists only in the box now.
  QVERIFY(host.box1->IsModified());
  QCOMPARE(Snapshot(dir), before);
}

QTEST_MAIN(ReadOnlyTest)
#include "tst_readonly.moc"

void ReadOnlyTest::aManuscriptThatCannotKeepTheTextRefusesTheMove_data() {
  QTest::addColumn<QByteArray>("manuscript");  // main.txt's bytes
  QTest::addColumn<bool>("writeProtected");
  QTest::addColumn<QString>("why");            // the end of the message, "" for none
  QTest::addColumn<bool>("copyTaken");
  // This file can be read and shown; only writing it back fails. So the box still takes a copy,
  // while a move is refused.
  QTest::newRow("a write-protected file")
      << QByteArray("draft\r\n") << true << "のファイルは書き込みできないため、原稿へ移動できません。ノートのテキストはそのままです。"
      << true;
  // The three bytes are U+FDD0 in UTF-8, a code point that QTextDocument uses itself to mark the
  // start of a frame.
  QTest::newRow("characters the box takes as structure")
      << QByteArray("draft \xEF\xB7\x90\r\n") << false
      << "には編集欄で扱えない文字 (U+2029、U+FDD0 または U+FDD1) があるため読み取り専用で開かれています。原稿には書き込めません。"
      << false;
  QTest::newRow("undecodable bytes")
      << QByteArray("\xFF\xFE draft") << false
      << "は文字コードを判別できないため読み取り専用で開かれています。原稿には書き込めません。" << false;
}

// A move to a manuscript that cannot keep the text (its file write-protected,
// or the manuscript open read-only) is refused before anything changes, with
// the reason: the text never leaves the note to live only in a box that
// cannot save it. A copy loses nothing and is refused only where the box
// cannot take text at all, also with the reason.
void ReadOnlyTest::aManuscriptThatCannotKeepTheTextRefusesTheMove() {
  if (RanAsNobody("aManuscriptThatCannotKeepTheTextRefusesTheMove")) return;
  QFETCH(QByteArray, manuscript);
  QFETCH(bool, writeProtected);
  QFETCH(QString, why);
  QFETCH(bool, copyTaken);
  TempDir dir;
  const std::string main = dir.Write("main.txt", manuscript.toStdString());
  // Set before the host is built, so that the manuscript is already write-protected when it is
  // loaded.
  if (writeProtected) QCOMPARE(::chmod(main.c_str(), 0444), 0);
  dir.Write("w.txt", "hello world");
  // The window's questions while it loads are answered too.
  ScriptedSeams loading;
  // PromptScript needs host.widget, which does not exist while the host is being built, so
  // questions asked during loading get their answers through this object.
  loading.Answer(Prompt::IDOK);
  OpsTestHost host(dir.Path(), dir / "w.txt", &loading);
  PromptScript prompts(&host.widget);
  prompts.Clear();
  QTextCursor c = host.box1->textCursor();
  c.setPosition(0);
  c.setPosition(5, QTextCursor::KeepAnchor);
  host.box1->setTextCursor(c);
  // Compared with the box's own earlier text and not with the file's bytes, which need not look
  // the same once loaded.
  const QString before = host.box2->toPlainText();
  const std::string expected = "原稿 " + main + " " + why.toStdString();

  prompts.Answer(Prompt::IDOK);
  Manuscript::OnMoveToManuscript(host);
  QCOMPARE(int(prompts.Asked().size()), 1);
  CheckPrompt(prompts.Asked()[0], "原稿へ移動", expected, Prompt::OK);
  QCOMPARE(host.box1->toPlainText(), QStringLiteral("hello world"));
  QVERIFY(!host.box1->IsModified());
  QCOMPARE(host.box2->toPlainText(), before);

  prompts.Clear();
  // An answer is queued only for the rows in which a message is due; the write-protected
  // manuscript takes the copy without a word.
  if (!copyTaken) prompts.Answer(Prompt::IDOK);
  Manuscript::OnCopyToManuscript(host);
  QCOMPARE(int(prompts.Asked().size()), copyTaken ? 0 : 1);
  if (!copyTaken) CheckPrompt(prompts.Asked()[0], "原稿へコピー", expected, Prompt::OK);
  // One comparison covers both outcomes: the text has to differ where the copy was taken and to be
  // unchanged where it was refused.
  QCOMPARE(host.box2->toPlainText() != before, copyTaken);
  // Neither the move nor the copy writes the file, so its bytes are the same in all three rows.
  QCOMPARE(TempDir::Read(main), manuscript.toStdString());
  ::chmod(main.c_str(), 0644);
}
