// Copying and moving folders and documents into a folder chosen in the folder
// dialog: the dialog, refusals, questions, the disk and the tree afterwards.
#include <QTest>
#include <algorithm>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/NoteOps.h"
#include "text/NoteActions.h"
#include "support/OpsTestHost.h"
#include "support/FileSizeLimit.h"
#include "support/PromptScript.h"
#include "support/TempDir.h"
#include "tree/CQLTreeView.h"

namespace {

// root: f (x.txt, sub/deep.txt), g (y.txt, old a.txt), h (empty), documents
// a.txt and b.txt.
void MakeNotebook(const TempDir& dir) {
  dir.Write("f/x.txt", "x");
  dir.Write("f/sub/deep.txt", "deep");
  dir.Write("g/y.txt", "y");
  // a.txt exists here with "old" and in the root with "a": a transfer into g meets a taken name,
  // and the content tells which of the two is left.
  dir.Write("g/a.txt", "old");
  dir.MakeDir("h");
  dir.Write("a.txt", "a");
  dir.Write("b.txt", "b");
}

// Gives the labels of the direct children in the tree's own order, so that a comparison checks
// order as well as presence. A node without children gives an empty list.
std::vector<std::string> Children(const TreeNode& node) {
  std::vector<std::string> labels;
  for (TreeNode c = node.FirstChild(); c.IsValid(); c = c.NextSibling()) labels.push_back(c.Text());
  return labels;
}

}  // namespace

// A transfer asks in a fixed order: the folder dialog, the confirmation (OK), the question about a
// taken name (Yes or No), and a message (OK) if it failed. The scripts queue their answers in that
// order, so the number of requests asked shows how far a transfer got. Each case has its own
// notebook and host.
class TransferTest : public QObject {
  Q_OBJECT

 private slots:
  void theDialogOpensOnTheFolderOrTheDocumentsFolderAndShowsNoDocuments();
  void cancelInTheDialogChangesNothing();
  void copiesAFolderWithItsContents();
  void replacesADocumentOnlyWithYes_data();
  void replacesADocumentOnlyWithYes();
  void asksBeforeReplacingAnEntryTheTreeDoesNotShow();
  void aCopyIntoItsOwnFolderChangesNothing();
  void refusesIntoItselfAndBelow_data();
  void refusesIntoItselfAndBelow();
  void acceptsASiblingWhoseNameStartsTheSame();
  void movesTheSelectedDocumentAndSelectsItsNeighbour();
  void aMoveThatDidNotHappenIsReportedAndTheTreeStays();
  void theShownDocumentFollowsItsFolder();
  void whatACopyCouldNotCopyIsTold();
  void aDropIsTheSameMoveOrCopyWithoutTheDialog_data();
  void aDropIsTheSameMoveOrCopyWithoutTheDialog();
};

void TransferTest::theDialogOpensOnTheFolderOrTheDocumentsFolderAndShowsNoDocuments() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "g/y.txt");
  PromptScript prompts(&host.widget);
  TreeDialogSeen forFolder, forDocument;
  DialogScript dialogs(&host.widget);
  // One step for each dialog: the first call below uses the first, the second call the other.
  dialogs.Then(CancelDialog(&forFolder)).Then(CancelDialog(&forDocument));
  NoteOps::CopyToFolder(host, host.Node(dir / "f"));
  NoteOps::CopyToFolder(host, host.Node(dir / "g/y.txt"));
  QCOMPARE(dialogs.Runs(), 2);
  QCOMPARE(forFolder.title, std::string("フォルダの選択"));
  // For a folder the dialog opens on the folder itself, for a document on the folder that holds
  // it.
  QCOMPARE(forFolder.selectedAtOpening, dir / "f");
  QVERIFY(!forFolder.showsDocuments);
  QCOMPARE(forDocument.selectedAtOpening, dir / "g");
  QVERIFY(!forDocument.showsDocuments);
  QVERIFY(prompts.Asked().empty());
}

void TransferTest::cancelInTheDialogChangesNothing() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "a.txt");
  // Leaves the shown note modified, so that the command has to ask about saving before it goes on.
  host.box1->insertPlainText("edited ");
  PromptScript prompts(&host.widget);
  // Answers the save question. No confirmation is queued, since the cancelled dialog ends the move
  // before one is due.
  prompts.Answer(Prompt::IDNO);
  DialogScript dialogs(&host.widget);
  dialogs.Then(CancelDialog());
  NoteOps::OnMoveToFolder(host);
  QCOMPARE(int(prompts.Asked().size()), 1);  // only the save question
  QCOMPARE(prompts.Asked()[0].caption, std::string("ファイルの保存"));
  QVERIFY(File::Exists(dir / "a.txt"));
  QCOMPARE(host.SelectedPath(), dir / "a.txt");
}

void TransferTest::copiesAFolderWithItsContents() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "b.txt");
  PromptScript prompts(&host.widget);
  // A single answer is enough: g holds no f yet, so only the confirmation comes up.
  prompts.Answer(Prompt::IDOK);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir / "g"));

  NoteOps::CopyToFolder(host, host.Node(dir / "f"));

  QCOMPARE(int(prompts.Asked().size()), 1);
  CheckPrompt(prompts.Asked()[0], "フォルダのコピー", "フォルダ f をコピーします。\nコピー先: g", Prompt::OKCancel);
  QCOMPARE(TempDir::Read(dir / "g/f/x.txt"), std::string("x"));
  // A file two levels down shows that the copy takes in subfolders, not only the folder's own
  // files.
  QCOMPARE(TempDir::Read(dir / "g/f/sub/deep.txt"), std::string("deep"));
  QCOMPARE(TempDir::Read(dir / "f/x.txt"), std::string("x"));
  const TreeNode g = host.Node(dir / "g");
  QVERIFY(g.IsExpanded());
  // The new folder stands before the documents, although it was added last.
  QCOMPARE(Children(g), (std::vector<std::string>{"f", "a.txt", "y.txt"}));
  QVERIFY(host.Node(dir / "f").IsValid());
  // The selection stays where it was; only a move of the selected item has to shift it.
  QCOMPARE(host.SelectedPath(), dir / "b.txt");
}

void TransferTest::replacesADocumentOnlyWithYes_data() {
  QTest::addColumn<bool>("move");
  QTest::addColumn<int>("answer");
  QTest::addColumn<QString>("expected");
  QTest::newRow("copy, yes") << false << int(Prompt::IDYES) << "a";
  QTest::newRow("copy, no") << false << int(Prompt::IDNO) << "old";
  QTest::newRow("move, yes") << true << int(Prompt::IDYES) << "a";
  QTest::newRow("move, no") << true << int(Prompt::IDNO) << "old";
}

void TransferTest::replacesADocumentOnlyWithYes() {
  QFETCH(bool, move);
  QFETCH(int, answer);
  QFETCH(QString, expected);
  TempDir dir;
  MakeNotebook(dir);
  // b.txt is selected while a.txt is transferred, so the operation works on the node it is given,
  // and the selection must not change even when that node disappears.
  OpsTestHost host(dir.Path(), dir / "b.txt");
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK).Answer(answer);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir / "g"));

  if (move)
    NoteOps::MoveToFolder(host, host.Node(dir / "a.txt"), host.tree->SelectedNode());
  else
    NoteOps::CopyToFolder(host, host.Node(dir / "a.txt"));

  QCOMPARE(int(prompts.Asked().size()), 2);
  CheckPrompt(prompts.Asked()[0], move ? "ファイルの移動" : "ファイルのコピー",
              move ? "ファイル a.txt を移動します。\n移動先: g" : "ファイル a.txt をコピーします。\nコピー先: g",
              Prompt::OKCancel);
  CheckPrompt(prompts.Asked()[1], "ファイルの上書き",
              "ファイル a.txt と同名のフォルダまたはファイルが存在します。上書きしますか？",
              Prompt::YesNo);
  QCOMPARE(TempDir::Read(dir / "g/a.txt"), expected.toStdString());
  // A copy always leaves the original; a move takes it only when it happened.
  const bool gone = move && answer == Prompt::IDYES;
  // Of the four rows only "move, yes" takes the original away. After a No the move has not
  // happened, so a.txt stays on disk and in the tree.
  QCOMPARE(File::Exists(dir / "a.txt"), !gone);
  if (!gone) QCOMPARE(TempDir::Read(dir / "a.txt"), std::string("a"));
  QCOMPARE(host.Node(dir / "a.txt").IsValid(), !gone);
  QCOMPARE(host.SelectedPath(), dir / "b.txt");
}

void TransferTest::asksBeforeReplacingAnEntryTheTreeDoesNotShow() {
  TempDir dir;
  MakeNotebook(dir);
  // A file named like the folder, which the tree does not show (no ".txt").
  dir.Write("h/f", "keep me");
  OpsTestHost host(dir.Path(), dir / "b.txt");
  PromptScript prompts(&host.widget);
  // The second answer is needed because the check for a taken name looks at the disk; going by the
  // tree, h would seem empty and the file would be lost without a question.
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDNO);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir / "h"));

  NoteOps::CopyToFolder(host, host.Node(dir / "f"));

  QCOMPARE(int(prompts.Asked().size()), 2);
  CheckPrompt(prompts.Asked()[1], "フォルダの上書き",
              "フォルダ f と同名のフォルダまたはファイルが存在します。上書きしますか？",
              Prompt::YesNo);
  QCOMPARE(TempDir::Read(dir / "h/f"), std::string("keep me"));
}

void TransferTest::aCopyIntoItsOwnFolderChangesNothing() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "b.txt");
  PromptScript prompts(&host.widget);
  // Answers Yes on purpose: source and target are the same folder here, so replacing it in earnest
  // would destroy what is to be copied.
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDYES);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir.Path()));

  NoteOps::CopyToFolder(host, host.Node(dir / "f"));

  QCOMPARE(int(prompts.Asked().size()), 2);
  CheckPrompt(prompts.Asked()[1], "フォルダの上書き",
              "フォルダ f と同名のフォルダまたはファイルが存在します。上書きしますか？",
              Prompt::YesNo);
  QCOMPARE(TempDir::Read(dir / "f/x.txt"), std::string("x"));
  QCOMPARE(TempDir::Read(dir / "f/sub/deep.txt"), std::string("deep"));
  // The folder must not end up inside itself either.
  QVERIFY(!Directory::Exists(dir / "f/f"));
  const auto labels = Children(host.tree->RootNode());
  // One node for f, not a second one for the supposed copy. The 1L matches the type std::count
  // returns, since QCOMPARE wants both sides to be of one type.
  QCOMPARE(std::count(labels.begin(), labels.end(), std::string("f")), 1L);
}

void TransferTest::refusesIntoItselfAndBelow_data() {
  QTest::addColumn<bool>("move");
  QTest::addColumn<QString>("chosen");
  QTest::newRow("copy into itself") << false << "f";
  QTest::newRow("copy below itself") << false << "f/sub";
  QTest::newRow("move into itself") << true << "f";
  QTest::newRow("move below itself") << true << "f/sub";
}

void TransferTest::refusesIntoItselfAndBelow() {
  QFETCH(bool, move);
  QFETCH(QString, chosen);
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "b.txt");
  PromptScript prompts(&host.widget);
  // The one answer closes the refusal, which comes straight after the dialog; there is no
  // confirmation first.
  prompts.Answer(Prompt::IDOK);
  DialogScript dialogs(&host.widget);
  const std::string chosenPath = dir / chosen.toStdString();
  dialogs.Then(ChooseInTree(chosenPath));

  if (move)
    NoteOps::MoveToFolder(host, host.Node(dir / "f"), host.tree->SelectedNode());
  else
    NoteOps::CopyToFolder(host, host.Node(dir / "f"));

  QCOMPARE(int(prompts.Asked().size()), 1);
  if (move)
    CheckPrompt(prompts.Asked()[0], "フォルダの移動",
                "フォルダ " + (dir / "f") + " を " + chosenPath + " には移動できません。", Prompt::OK);
  else
    CheckPrompt(prompts.Asked()[0], "フォルダのコピー",
                "フォルダ " + (dir / "f") + " を " + chosenPath + " にはコピーできません。", Prompt::OK);
  // Looks for f/f or f/sub/f, depending on the row: the place where a copy would have started to
  // write into the folder it was still reading.
  QVERIFY(!Directory::Exists(chosenPath + "/f"));
  QVERIFY(Directory::Exists(dir / "f"));
  QVERIFY(host.Node(dir / "f").IsValid());
}

void TransferTest::acceptsASiblingWhoseNameStartsTheSame() {
  TempDir dir;
  dir.Write("notes/a/n.txt", "n");
  // "notes/a" is also the beginning of the string "notes/ab". A test for "below itself" that
  // compared bare prefixes would refuse this target, though it is a sibling.
  dir.MakeDir("notes/ab");
  OpsTestHost host(dir.Path(), dir / "notes/a");
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir / "notes/ab")).Then(ChooseInTree(dir / "notes/ab"));

  NoteOps::CopyToFolder(host, host.Node(dir / "notes/a"));
  QCOMPARE(TempDir::Read(dir / "notes/ab/a/n.txt"), std::string("n"));
  CheckPrompt(prompts.Asked()[0], "フォルダのコピー", "フォルダ a をコピーします。\nコピー先: ab", Prompt::OKCancel);

  // And moved there: gone from its place, the selection on its neighbour.
  Directory::Delete(dir / "notes/ab/a", true);
  // The copy was just deleted from the disk, so the name is free again and no question about
  // replacing comes up: two requests in all, one for each transfer.
  NoteOps::MoveToFolder(host, host.Node(dir / "notes/a"), host.tree->SelectedNode());
  QCOMPARE(int(prompts.Asked().size()), 2);
  CheckPrompt(prompts.Asked()[1], "フォルダの移動", "フォルダ a を移動します。\n移動先: ab", Prompt::OKCancel);
  QVERIFY(!Directory::Exists(dir / "notes/a"));
  QCOMPARE(TempDir::Read(dir / "notes/ab/a/n.txt"), std::string("n"));
  QVERIFY(host.Node(dir / "notes/a").IsNull());
  QVERIFY(host.Node(dir / "notes/ab/a").IsValid());
  // The moved folder was the selected one, so the selection passes to its sibling, which here is
  // also the folder it went into.
  QCOMPARE(host.SelectedPath(), dir / "notes/ab");
}

void TransferTest::movesTheSelectedDocumentAndSelectsItsNeighbour() {
  TempDir dir;
  MakeNotebook(dir);
  // Opening on a.txt makes it the selected node and the note shown in the upper box;
  // OnMoveToFolder takes the selected node as its source.
  OpsTestHost host(dir.Path(), dir / "a.txt");
  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir / "h"));

  NoteOps::OnMoveToFolder(host);

  QCOMPARE(int(prompts.Asked().size()), 1);
  CheckPrompt(prompts.Asked()[0], "ファイルの移動", "ファイル a.txt を移動します。\n移動先: h", Prompt::OKCancel);
  QVERIFY(!File::Exists(dir / "a.txt"));
  QCOMPARE(TempDir::Read(dir / "h/a.txt"), std::string("a"));
  QVERIFY(host.Node(dir / "a.txt").IsNull());
  QVERIFY(host.Node(dir / "h/a.txt").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "b.txt");
  // The upper box goes with the selection and shows b.txt, not the note that has left.
  QCOMPARE(host.box1->FilePath(), dir / "b.txt");
}

void TransferTest::aMoveThatDidNotHappenIsReportedAndTheTreeStays() {
  TempDir dir;
  MakeNotebook(dir);
  dir.Write("h/f/other.txt", "other");  // a folder f already in h
  OpsTestHost host(dir.Path(), dir / "f/x.txt");
  PromptScript prompts(&host.widget);
  // Yes is given to the question about replacing, so the failure reported afterwards is the
  // program's own rule and not the user's choice.
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDYES).Answer(Prompt::IDOK);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir / "h"));

  NoteOps::MoveToFolder(host, host.Node(dir / "f"), host.tree->SelectedNode());

  // A folder never replaces an existing one: nothing moved, and it says so.
  QCOMPARE(int(prompts.Asked().size()), 3);
  CheckPrompt(prompts.Asked()[1], "フォルダの上書き",
              "フォルダ f と同名のフォルダまたはファイルが存在します。上書きしますか？",
              Prompt::YesNo);
  CheckPrompt(prompts.Asked()[2], "フォルダの移動",
              "フォルダ " + (dir / "f") + " を " + (dir / "h") + " には移動できません。", Prompt::OK);
  QCOMPARE(TempDir::Read(dir / "f/x.txt"), std::string("x"));
  QVERIFY(host.Node(dir / "f").IsValid());
  QVERIFY(host.Node(dir / "f/x.txt").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "f/x.txt");
  // The box keeps the old path too: had it followed a move that did not happen, the next save
  // would go to the wrong place.
  QCOMPARE(host.box1->FilePath(), dir / "f/x.txt");

  // A document moved into the folder it is in: not moved either.
  prompts.Clear();
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDYES).Answer(Prompt::IDOK);
  dialogs.Then(ChooseInTree(dir / "f"));
  // The name found as taken in f is the note itself. A copy into its own folder ends quietly after
  // the Yes, but a move reports that it did not take place.
  NoteOps::MoveToFolder(host, host.Node(dir / "f/x.txt"), host.tree->SelectedNode());
  QCOMPARE(int(prompts.Asked().size()), 3);
  CheckPrompt(prompts.Asked()[2], "ファイルの移動",
              "ファイル " + (dir / "f/x.txt") + " を " + (dir / "f") + " には移動できません。",
              Prompt::OK);
  QVERIFY(host.Node(dir / "f/x.txt").IsValid());
  QCOMPARE(host.SelectedPath(), dir / "f/x.txt");
}

void TransferTest::theShownDocumentFollowsItsFolder() {
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "f/x.txt");
  host.box1->moveCursor(QTextCursor::End);
  // Makes the text "x unsaved" in the box while the file still holds "x".
  host.box1->insertPlainText(" unsaved");
  PromptScript prompts(&host.widget);
  // Keep the edit for now and move the folder holding the note: the folder
  // selected afterwards leaves the upper box as it is, and the box follows its
  // note, so the edit is saved to the note's new place.
  prompts.Answer(Prompt::IDNO).Answer(Prompt::IDOK);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir / "h"));

  NoteOps::MoveToFolder(host, host.Node(dir / "f"), host.tree->SelectedNode());

  QCOMPARE(int(prompts.Asked().size()), 2);
  QVERIFY(!Directory::Exists(dir / "f"));
  QCOMPARE(host.SelectedPath(), dir / "g");  // the folder's next sibling
  QVERIFY(host.Node(dir / "h/f").IsValid());
  // The box's path changes from f/x.txt to h/f/x.txt along with the folder, while the text and its
  // modified mark stay.
  QCOMPARE(host.box1->FilePath(), dir / "h/f/x.txt");
  QVERIFY(host.box1->IsModified());
  // Saving is the real proof: with the old path it would aim at a folder that no longer exists.
  QVERIFY(NoteActions::SaveIfModifiedSilently(*host.box1));
  QCOMPARE(TempDir::Read(dir / "h/f/x.txt"), std::string("x unsaved"));
}

// A copy that runs out of room goes on with what fits and says what it left
// out; a note copied over an older one that does not fit leaves the older one
// and says so. Nothing is passed over in silence.
void TransferTest::whatACopyCouldNotCopyIsTold() {
  TempDir dir;
  MakeNotebook(dir);
  // 64 KiB against a limit of 16 KiB, while x.txt with one byte and deep.txt with four stay far
  // below it. The large files have to be written before the limit is set.
  dir.Write("f/big.txt", std::string(64 * 1024, 'b'));
  dir.Write("big.txt", std::string(64 * 1024, 'n'));
  dir.Write("h/big.txt", "old");
  OpsTestHost host(dir.Path(), dir / "a.txt");
  FileSizeLimit limit(16 * 1024);

  PromptScript prompts(&host.widget);
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
  DialogScript dialogs(&host.widget);
  dialogs.Then(ChooseInTree(dir / "h"));
  NoteOps::CopyToFolder(host, host.Node(dir / "f"));
  QCOMPARE(int(prompts.Asked().size()), 2);
  // The message names the target that could not be written, not the source.
  CheckPrompt(prompts.Asked()[1], "フォルダのコピー",
              "次の項目はコピーできませんでした:\nDisk full while accessing " + (dir / "h/f/big.txt") +
                  ".",
              Prompt::OK);
  QCOMPARE(TempDir::Read(dir / "h/f/x.txt"), std::string("x"));
  QCOMPARE(TempDir::Read(dir / "h/f/sub/deep.txt"), std::string("deep"));
  // The part that did fit is not left behind: half a note under the right name would pass for the
  // whole one.
  QVERIFY(!File::Exists(dir / "h/f/big.txt"));
  QVERIFY(host.Node(dir / "h/f").IsValid());

  prompts.Clear();
  prompts.Answer(Prompt::IDOK).Answer(Prompt::IDYES).Answer(Prompt::IDOK);
  dialogs.Then(ChooseInTree(dir / "h"));
  NoteOps::CopyToFolder(host, host.Node(dir / "big.txt"));
  QCOMPARE(int(prompts.Asked().size()), 3);
  CheckPrompt(prompts.Asked()[2], "ファイルのコピー",
              "ファイル " + (dir / "big.txt") + " を " + (dir / "h") + " にはコピーできません。",
              Prompt::OK);
  // The older note is still complete, so it must not be emptied or removed before the new content
  // is known to fit.
  QCOMPARE(TempDir::Read(dir / "h/big.txt"), std::string("old"));
}

// A drag dropped on a folder: the questions and checks of the commands, the
// folder dialog answered by the drop; nothing else is asked.
void TransferTest::aDropIsTheSameMoveOrCopyWithoutTheDialog_data() {
  QTest::addColumn<QString>("source");
  QTest::addColumn<QString>("folder");
  QTest::addColumn<bool>("copy");
  QTest::addColumn<QStringList>("captions");  // the questions asked, in order
  QTest::addColumn<QString>("selectedAfter");
  // h is empty, so only the confirmation comes. The shown note leaves, and the selection goes to
  // its neighbour b.txt.
  QTest::newRow("move the shown note")
      << "a.txt" << "h" << false << QStringList{"ファイルの移動"} << "b.txt";
  QTest::newRow("copy the shown note (Ctrl)")
      << "a.txt" << "h" << true << QStringList{"ファイルのコピー"} << "a.txt";
  QTest::newRow("move over a note there: asked to replace")
      << "a.txt" << "g" << false << QStringList{"ファイルの移動", "ファイルの上書き"} << "b.txt";
  // The one caption belongs to the refusal here, not to a confirmation; both carry the same
  // caption.
  QTest::newRow("a folder into its own subfolder: refused")
      << "f" << "f/sub" << false << QStringList{"フォルダの移動"} << "a.txt";
}

void TransferTest::aDropIsTheSameMoveOrCopyWithoutTheDialog() {
  QFETCH(QString, source);
  QFETCH(QString, folder);
  QFETCH(bool, copy);
  QFETCH(QStringList, captions);
  QFETCH(QString, selectedAfter);
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "a.txt");
  // The host opens on a.txt in the root, so the subfolder that one row drops on is brought into
  // the tree first.
  host.tree->RootNode().SyncWithDisk(dir / "f/sub", true, false);
  PromptScript prompts(&host.widget);
  // Queues as many answers as the row expects questions: OK to the first and Yes to the one about
  // replacing.
  for (int i = 0; i < captions.size(); ++i) prompts.Answer(i == 0 ? Prompt::IDOK : Prompt::IDYES);
  DialogScript dialogs(&host.widget);  // none is expected

  const std::string from = dir / source.toStdString();
  const std::string to = dir / folder.toStdString();
  NoteOps::DropOnFolder(host, from, to, copy);

  QStringList asked;
  for (const Prompt::Request& r : prompts.Asked()) asked << QString::fromStdString(r.caption);
  // Comparing the whole list checks the number of questions and their order at once.
  QCOMPARE(asked, captions);
  QCOMPARE(dialogs.Runs(), 0);
  // Where the item would arrive: a.txt dropped on h gives h/a.txt, and f dropped on f/sub gives
  // f/sub/f.
  const std::string moved = Path::Combine(to, Path::GetFileName(from));
  const bool refused = source == "f";
  // The source is still there after a copy or a refusal and gone after a move. File and folder are
  // both asked for, because one row drags a folder.
  QCOMPARE(File::Exists(from) || Directory::Exists(from), copy || refused);
  QCOMPARE(File::Exists(moved) || Directory::Exists(moved), !refused);
  if (!refused) QCOMPARE(TempDir::Read(moved), std::string("a"));
  QCOMPARE(host.SelectedPath(), dir / selectedAfter.toStdString());
}

// Supplies main() with an application object, which the widgets need. The moc file included after
// it is there because the Q_OBJECT class is declared in a source file and not in a header.
QTEST_MAIN(TransferTest)
#include "tst_transfer.moc"
