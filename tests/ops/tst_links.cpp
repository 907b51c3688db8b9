// Opening links from the text boxes, and inserting note paths into them.
#include <QTest>

#include "fs/FileOps.h"
#include "fs/Path.h"
#include "ops/LinkOps.h"
#include "text/NoteDocument.h"
#include "support/OpsTestHost.h"
#include "support/PromptScript.h"
#include "support/TempDir.h"

namespace {

// Positions are QTextCursor positions, the end exclusive; equal values, such as 4 and 4, select
// nothing and only place the caret.
void Select(CQLTextBox* box, int start, int end) {
  QTextCursor c = box->textCursor();
  // Without KeepAnchor this moves anchor and position together; the next call moves the position
  // alone, and the stretch between them is the selection.
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  box->setTextCursor(c);
}

// root: notes/n.txt, notes/sub/doc.txt, a/n.txt, b/y.txt.
void MakeNotebook(const TempDir& dir) {
  dir.Write("notes/n.txt", "");
  dir.Write("notes/sub/doc.txt", "doc");
  // Left empty so that after an insertion the text of the whole box can be compared with the
  // inserted path.
  dir.Write("a/n.txt", "");
  dir.Write("b/y.txt", "y");
}

// Opens text as a link from box, as a user does: the text selected in the box
// (put at its start, the box left unmodified), then 'open link'.
void OpenAsLink(CQLTextBox* box, const std::string& text) {
  // A new cursor stands at position 0 with nothing selected, so the text goes in front of whatever
  // the box holds and replaces none of it.
  QTextCursor c(box->document());
  box->setTextCursor(c);
  box->InsertText(text);
  // Opening a link may show another note; with the box still marked as modified, a save question
  // could come up, and the callers check that nothing is asked.
  box->SetModified(false);
  c.setPosition(0);
  // The length is taken from the QString because cursor positions count UTF-16 units, while
  // std::string counts bytes: a Japanese character of three UTF-8 bytes is one position.
  c.setPosition(int(QString::fromStdString(text).size()), QTextCursor::KeepAnchor);
  box->setTextCursor(c);
  box->OpenLinkAtSelection();
}

}  // namespace

// Qt Test runs each slot without the _data ending once per row of its _data partner, or once if it
// has none. Every run builds its own folder and host, so no run depends on another.
class LinksTest : public QObject {
  Q_OBJECT

 private slots:
  void addressesAndOutsidePathsGoToTheDesktop_data();
  void addressesAndOutsidePathsGoToTheDesktop();
  void pathsInsideTheRootAreShownInTheTree_data();
  void pathsInsideTheRootAreShownInTheTree();
  void commandOpensTheSelectionOrNothing();
  void insertsRelativeAndAbsolutePaths_data();
  void insertsRelativeAndAbsolutePaths();
  void theInsertedPathIsALinkAtOnceAndUndoable();
  void cancelAndTheFocusRule();
};

void LinksTest::addressesAndOutsidePathsGoToTheDesktop_data() {
  QTest::addColumn<QString>("text");
  QTest::addColumn<QString>("opened");
  QTest::newRow("url") << "http://a/b" << "http://a/b";
  QTest::newRow("mail") << "someone@example.com" << "mailto:someone@example.com";
  QTest::newRow("mailto url, unchanged") << "mailto:x@example.com" << "mailto:x@example.com";
  QTest::newRow("absolute path outside") << "/elsewhere/x.txt" << "/elsewhere/x.txt";
  // From notes/, the first ".." reaches the root and the second its parent. The <root> in the
  // expected column only marks this row for the looser check below; it is not compared literally.
  QTest::newRow("relative path leaving the root") << "../../outside.txt" << "<root>/../outside.txt";
}

void LinksTest::addressesAndOutsidePathsGoToTheDesktop() {
  QFETCH(QString, text);
  QFETCH(QString, opened);
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "notes/n.txt");
  OpenRecorder shell(&host.widget);
  PromptScript prompts(&host.widget);
  OpenAsLink(host.box1, text.toStdString());
  std::string expected = opened.toStdString();
  if (opened.startsWith("<root>")) {
    // Resolved against the note's folder, then found outside the root.
    expected = "";
    // QCOMPARE leaves the function when it fails, so the element access below is reached only with
    // exactly one entry.
    QCOMPARE(int(shell.opened.size()), 1);
    QVERIFY(!Path::IsUnder(shell.opened[0], dir.Path(), true));
    QVERIFY(shell.opened[0].find("outside.txt") != std::string::npos);
  } else {
    QCOMPARE(shell.opened, std::vector<std::string>{expected});
  }
  // A link handed to the desktop must leave the tree where it was, on the note holding the link.
  QCOMPARE(host.SelectedPath(), dir / "notes/n.txt");
  QVERIFY(prompts.Asked().empty());
}

void LinksTest::pathsInsideTheRootAreShownInTheTree_data() {
  QTest::addColumn<bool>("fromManuscript");
  QTest::addColumn<QString>("text");       // <root> stands for the root path
  QTest::addColumn<QString>("selected");   // relative to the root; "" the root
  QTest::newRow("relative in a note") << false << "./sub/doc.txt" << "notes/sub/doc.txt";
  // The same form of link depends on the box: "./" in the manuscript starts at the root, in the
  // note at the note's own folder, notes/.
  QTest::newRow("relative in the manuscript") << true << "./b/y.txt" << "b/y.txt";
  QTest::newRow("parent relative") << false << "../b/y.txt" << "b/y.txt";
  QTest::newRow("absolute inside") << false << "<root>/b/y.txt" << "b/y.txt";
  QTest::newRow("file url inside") << false << "file://<root>/b/y.txt" << "b/y.txt";
  QTest::newRow("missing inside: the root") << false << "<root>/nothing.txt" << "";
}

void LinksTest::pathsInsideTheRootAreShownInTheTree() {
  QFETCH(bool, fromManuscript);
  QFETCH(QString, text);
  QFETCH(QString, selected);
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "notes/n.txt");
  OpenRecorder shell(&host.widget);
  PromptScript prompts(&host.widget);
  const std::string link = text.replace("<root>", QString::fromStdString(dir.Path())).toStdString();
  OpenAsLink(fromManuscript ? host.box2 : host.box1, link);
  QVERIFY(shell.opened.empty());
  const std::string expected = selected.isEmpty() ? dir.Path() : dir / selected.toStdString();
  QCOMPARE(host.SelectedPath(), expected);
  // When the root is selected there is no document to compare with, so the box is checked only for
  // rows naming one.
  if (!selected.isEmpty()) QCOMPARE(host.box1->FilePath(), expected);
  QVERIFY(prompts.Asked().empty());
}

void LinksTest::commandOpensTheSelectionOrNothing() {
  TempDir dir;
  dir.Write("n.txt", "http://a and more\r\nsee http://b");
  OpsTestHost host(dir.Path(), dir / "n.txt");
  OpenRecorder shell(&host.widget);
  QVERIFY(host.FocusTree());
  // With the focus in the tree there is no text box to take a link from.
  QVERIFY(!LinkOps::CanOpenLink(host));
  QVERIFY(host.FocusBox(host.box1));
  Select(host.box1, 0, 17);
  QVERIFY(LinkOps::CanOpenLink(host));
  LinkOps::OnOpenLink(host);
  // The selection is opened as a whole, spaces included; the link is not cut at the first blank.
  QCOMPARE(shell.opened, std::vector<std::string>{"http://a and more"});
  Select(host.box1, 18, 30);  // "see http://b": no link at its start
  LinkOps::OnOpenLink(host);
  // Still one entry: the second call opened nothing.
  QCOMPARE(int(shell.opened.size()), 1);
  // The manuscript, when it has the focus.
  host.box2->setPlainText("mailto:m@example.com");
  QVERIFY(host.FocusBox(host.box2));
  Select(host.box2, 0, 20);
  LinkOps::OnOpenLink(host);
  QCOMPARE(shell.opened.back(), std::string("mailto:m@example.com"));
}

void LinksTest::insertsRelativeAndAbsolutePaths_data() {
  QTest::addColumn<bool>("fromManuscript");
  QTest::addColumn<QString>("choose");  // relative to the root; "" the root
  QTest::addColumn<bool>("absolute");
  QTest::addColumn<QString>("inserted");  // <root> stands for the root path
  // The note lies in a/, so the path climbs to the root and descends again: ../b/y.txt. For the
  // manuscript the same choice gives ./b/y.txt.
  QTest::newRow("note, relative") << false << "b/y.txt" << false << "../b/y.txt";
  QTest::newRow("note, absolute") << false << "b/y.txt" << true << "<root>/b/y.txt";
  QTest::newRow("note, its own document") << false << "a/n.txt" << false << "./n.txt";
  QTest::newRow("note, a folder") << false << "b" << false << "../b";
  QTest::newRow("root, absolute") << false << "" << true << "<root>";
  QTest::newRow("manuscript, relative") << true << "b/y.txt" << false << "./b/y.txt";
  QTest::newRow("manuscript, absolute") << true << "b/y.txt" << true << "<root>/b/y.txt";
}

void LinksTest::insertsRelativeAndAbsolutePaths() {
  QFETCH(bool, fromManuscript);
  QFETCH(QString, choose);
  QFETCH(bool, absolute);
  QFETCH(QString, inserted);
  TempDir dir;
  MakeNotebook(dir);
  OpsTestHost host(dir.Path(), dir / "a/n.txt");
  CQLTextBox* box = fromManuscript ? host.box2 : host.box1;
  QVERIFY(host.FocusBox(box));
  QVERIFY(LinkOps::CanInsertPath(host));
  TreeDialogSeen seen;
  DialogScript dialogs(&host.widget);
  // The answer has to be queued before the command runs, since the command returns only when its
  // dialog is done.
  dialogs.Then(ChooseInTree(choose.isEmpty() ? dir.Path() : dir / choose.toStdString(), &seen,
                            absolute));

  LinkOps::OnInsertPath(host);

  QCOMPARE(dialogs.Runs(), 1);
  QCOMPARE(seen.title, std::string("文書またはフォルダの選択"));
  // Holds for the absolute rows too, so it is the state at opening, before the script makes its
  // choice.
  QVERIFY(seen.relativeChecked);
  QVERIFY(seen.showsDocuments);
  // The dialog opens on the file of the box that has the focus, not on the tree's selection.
  QCOMPARE(seen.selectedAtOpening, fromManuscript ? dir / "main.txt" : dir / "a/n.txt");
  const std::string expected =
      inserted.replace("<root>", QString::fromStdString(dir.Path())).toStdString();
  QCOMPARE(box->GetText(), expected);
  // The caret ends up behind the inserted path, ready for further typing.
  QCOMPARE(box->textCursor().position(), int(QString::fromStdString(expected).size()));
}

void LinksTest::theInsertedPathIsALinkAtOnceAndUndoable() {
  TempDir dir;
  MakeNotebook(dir);
  // Replaces the empty note before the host loads it. The caret goes to 4, between the two spaces,
  // so the path gets a blank on either side.
  dir.Write("a/n.txt", "see  here");
  OpsTestHost host(dir.Path(), dir / "a/n.txt");
  host.SetLinksShown(true);
  QVERIFY(host.FocusBox(host.box1));
  Select(host.box1, 4, 4);
  DialogScript dialogs(&host.widget);
  TreeDialogSeen first, second;
  // The scripts are used up in order, one per dialog: the first chooses an absolute path, the
  // second keeps the relative one.
  dialogs.Then(ChooseInTree(dir / "b/y.txt", &first, true))
      .Then(ChooseInTree(dir / "b/y.txt", &second));

  LinkOps::OnInsertPath(host);
  const std::string path = dir / "b/y.txt";
  const int end = 4 + int(QString::fromStdString(path).size());
  QCOMPARE(host.box1->GetText(), "see " + path + " here");
  // One mark, covering exactly the path: it starts at 4 and its end is exclusive, so neither blank
  // belongs to the link.
  QCOMPARE(host.box1->Document().Links().All(), (std::vector<std::pair<int, int>>{{4, end}}));
  QVERIFY(host.box1->IsModified());

  // Undone in one step, mark and all.
  QVERIFY(host.box1->CanUndo());
  host.box1->Undo();
  QCOMPARE(host.box1->GetText(), std::string("see  here"));
  QVERIFY(host.box1->Document().Links().All().empty());

  // With links hidden it is plain text; and "相対パス" is checked again.
  host.SetLinksShown(false);
  QVERIFY(host.FocusBox(host.box1));
  // The caret is set anew rather than relying on where the undo left it.
  Select(host.box1, 4, 4);
  LinkOps::OnInsertPath(host);
  QCOMPARE(dialogs.Runs(), 2);
  QVERIFY(second.relativeChecked);
  QCOMPARE(host.box1->GetText(), std::string("see ../b/y.txt here"));
  QVERIFY(host.box1->Document().Links().All().empty());
}

void LinksTest::cancelAndTheFocusRule() {
  TempDir dir;
  MakeNotebook(dir);
  dir.Write("a/n.txt", "text");
  OpsTestHost host(dir.Path(), dir / "a/n.txt");
  DialogScript dialogs(&host.widget);
  QVERIFY(host.FocusTree());
  QVERIFY(!LinkOps::CanInsertPath(host));
  LinkOps::OnInsertPath(host);
  QCOMPARE(dialogs.Runs(), 0);

  QVERIFY(host.FocusBox(host.box1));
  dialogs.Then(CancelDialog());
  LinkOps::OnInsertPath(host);
  // The count shows that the dialog did open this time, so the unchanged text below is due to the
  // cancel and not to the focus rule.
  QCOMPARE(dialogs.Runs(), 1);
  QCOMPARE(host.box1->GetText(), std::string("text"));
  QVERIFY(!host.box1->IsModified());
}

// The class with Q_OBJECT is declared in this source file, so the moc output has to be included
// here, after the declaration.
QTEST_MAIN(LinksTest)
#include "tst_links.moc"
