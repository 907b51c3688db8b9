// Searching from the main window: the bar and its keys, results grouped by
// note in the tree's order under headings, from UTF-8 and CP932 notes, opened
// through the tree with the usual save question; a note open with unsaved
// edits searched as its box holds it and its result selected in that text,
// also after it changed; patterns and what cannot be taken; stopping; and
// F3 / Shift+F3 in the text boxes, short and long notes.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListView>
#include <QStatusBar>
#include <QTest>
#include <QTreeWidgetItemIterator>
#include <memory>

#include "app/CMainFrame.h"
#include "note/NoteFile.h"
#include "ops/SearchPanel.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/TempDir.h"
#include "text/CQLTextBox.h"
#include "text/NoteDocument.h"
#include "tree/CQLTreeView.h"
#include "tree/TreeNode.h"

namespace {

// root: default.txt, a.txt (UTF-8), sub/c.txt (CP932), sub/d.txt (neither).
void MakeNotebook(const TempDir& dir) {
  dir.Write("default.txt", "");
  dir.Write("a.txt", "first line\r\n岬の灯台守 writes\r\n");
  dir.Write("sub/c.txt", *notefile::Utf8ToCp932("一行目\r\n灯台守の記録\r\n"));
  dir.Write("sub/d.txt", "\x80\xFF broken \x81");
}

QString Message(CMainFrame& frame) { return frame.statusBar()->currentMessage(); }

QListView* Results(CMainFrame& frame) {
  return frame.SearchBar()->findChild<QListView*>(QStringLiteral("searchResults"));
}

// The rows as the list shows them.
QStringList Rows(CMainFrame& frame) {
  QStringList rows;
  const QAbstractItemModel* model = Results(frame)->model();
  for (int r = 0; r < model->rowCount(); ++r) rows << model->index(r, 0).data().toString();
  return rows;
}

// A search has ended when the status bar says how long it took.
bool Finished(CMainFrame& frame) {
  return Message(frame).contains(QStringLiteral("秒で検索しました。"));
}

QString Selected(CQLTextBox* box) { return box->textCursor().selectedText(); }

// Opens the bar with its key and searches for term.
void Search(CMainFrame& frame, const QString& term) {
  QTest::keyClick(frame.treeView(), Qt::Key_F, Qt::ControlModifier | Qt::ShiftModifier);
  SearchPanel* bar = frame.SearchBar();
  QVERIFY(bar->isVisible());
  QTRY_VERIFY(bar->Field()->hasFocus());
  bar->Field()->selectAll();
  // Typed as key events carrying text (QTest's key clicks know ASCII only).
  for (const QChar c : term) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(bar->Field(), &press);
  }
  QTest::keyClick(bar->Field(), Qt::Key_Return);
}

// A window whose upper box shows a.txt, holding text.
std::unique_ptr<CMainFrame> ShowingNote(const TempDir& dir, ScriptedSeams& seams, const std::string& text) {
  dir.Write("default.txt", "");
  dir.Write("a.txt", text);
  auto frame = StartFrame(dir.Path(), seams);
  frame->treeView()->ShowPath(dir / "a.txt", true, false);
  return frame;
}

// Opens the row: Enter on it.
void Open(CMainFrame& frame, int row) {
  QListView* list = Results(frame);
  list->setCurrentIndex(list->model()->index(row, 0));
  QTest::keyClick(list, Qt::Key_Return);
}

}  // namespace

class SearchTest : public QObject {
  Q_OBJECT

 private slots:
  void findsInEveryEncodingAndOpensEachResultWithEnter();
  void resultsComeInTheTreesOrderUnderHeadings();
  void openingAResultAsksAboutTheUnsavedNoteFirst();
  void aNoteWithUnsavedEditsIsSearchedAndSelectedInItsText();
  void aResultInATextChangedSinceIsFoundAgainNearItsLine();
  void patternsAndABadPattern();
  void oddNamesAreShownAsTheTreeShowsThemAndOpen();
  void aLongRowKeepsItsMatchInSight();
  void escapeStopsThenGoesBackThenCloses();
  void aStoppedSearchAddsNothingMore();
  void findNextAndPreviousWrapAround_data();
  void findNextAndPreviousWrapAround();
};

void SearchTest::findsInEveryEncodingAndOpensEachResultWithEnter() {
  TempDir dir;
  MakeNotebook(dir);
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  Search(*frame, QStringLiteral("灯台守"));
  QTRY_VERIFY(Finished(*frame));
  // The folder first, as the tree shows it; each note under its heading.
  QCOMPARE(Rows(*frame), (QStringList{"sub/c.txt", "2: 灯台守の記録", "a.txt", "2: 岬の灯台守 writes"}));
  QListView* list = Results(*frame);
  QVERIFY(list->hasFocus());
  QCOMPARE(list->currentIndex().row(), 1);  // the first line
  const QString done = Message(*frame);
  QVERIFY2(done.startsWith(QStringLiteral("2 件 (2 ノート)。5 ノートを")), qPrintable(done));
  QVERIFY2(done.contains(QStringLiteral("読めないノート 1 件は飛ばしました")), qPrintable(done));
  // A screen reader hears where each line is.
  QCOMPARE(list->model()->index(3, 0).data(Qt::AccessibleTextRole).toString(),
           QStringLiteral("a.txt:2: 岬の灯台守 writes"));
  QCOMPARE(list->model()->index(2, 0).data(Qt::AccessibleTextRole).toString(), QStringLiteral("a.txt (1 行)"));

  CQLTextBox* box1 = frame->textBox1();
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(box1->FilePath(), dir / "sub/c.txt");
  QCOMPARE(frame->treeView()->SelectedNode().FullPath(), dir / "sub/c.txt");
  QCOMPARE(Selected(box1), QStringLiteral("灯台守"));

  // A heading opens its note at its first line.
  Open(*frame, 2);
  QCOMPARE(box1->FilePath(), dir / "a.txt");
  QCOMPARE(frame->treeView()->SelectedNode().FullPath(), dir / "a.txt");
  QCOMPARE(Selected(box1), QStringLiteral("灯台守"));
  QCOMPARE(seams.Asked().size(), std::size_t(0));
}

// The notes under their headings in the very order the tree, opened whole,
// shows them: folders before notes at every level, names without regard to
// case, whatever order the disk and the threads gave them in.
void SearchTest::resultsComeInTheTreesOrderUnderHeadings() {
  TempDir dir;
  dir.Write("default.txt", "");  // the window makes main.txt
  const std::vector<std::string> notes = {"b.txt", "A.txt", "a/z.txt", "a/b/c.txt", "B/a.txt", "a/B.txt",
                                          "ab.txt", "a b/x.txt", "日記/一.txt", "Zeta/deep/er/n.txt"};
  for (const std::string& note : notes) dir.Write(note, "one needle\ntwo\nneedle three\n");
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  Search(*frame, QStringLiteral("needle"));
  QTRY_VERIFY(Finished(*frame));

  // The tree's own order, every folder read.
  CQLTreeView* tree = frame->treeView();
  for (const std::string& note : notes) tree->ShowPath(dir / note, true, false);
  QStringList inTree;
  for (QTreeWidgetItemIterator it(tree); *it != nullptr; ++it) {
    const TreeNode node(tree, *it);
    const std::string path = node.FullPath();
    if (node.IsDocument() && path != dir / "default.txt" && path != dir / "main.txt")
      inTree << QString::fromStdString(path.substr(dir.Path().size() + 1));
  }
  QCOMPARE(inTree.size(), int(notes.size()));
  QStringList expected;
  for (const QString& note : inTree) expected << note << "1: one needle" << "3: needle three";
  QCOMPARE(Rows(*frame), expected);
}

void SearchTest::openingAResultAsksAboutTheUnsavedNoteFirst() {
  TempDir dir;
  MakeNotebook(dir);
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTextBox* box1 = frame->textBox1();
  box1->insertPlainText(QStringLiteral("unsaved"));
  const std::string selectedBefore = frame->treeView()->SelectedNode().FullPath();
  Search(*frame, QStringLiteral("writes"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame).size(), 2);

  // Escape: the note and its text stay.
  seams.Answer(Prompt::IDCANCEL);
  Open(*frame, 1);
  QCOMPARE(seams.Asked().size(), std::size_t(1));
  QCOMPARE(seams.Asked()[0].caption, std::string("ファイルの保存"));
  QCOMPARE(seams.Asked()[0].buttons, int(Prompt::YesNo));
  QCOMPARE(box1->FilePath(), dir / "default.txt");
  QCOMPARE(box1->toPlainText(), QStringLiteral("unsaved"));
  QTRY_COMPARE(frame->treeView()->SelectedNode().FullPath(), selectedBefore);

  // Yes: saved, then the result opens.
  seams.Clear();
  seams.Answer(Prompt::IDYES);
  Open(*frame, 1);
  QCOMPARE(TempDir::Read(dir / "default.txt"), std::string("unsaved"));
  QCOMPARE(box1->FilePath(), dir / "a.txt");
  QCOMPARE(Selected(box1), QStringLiteral("writes"));
}

// The note shown with unsaved edits is searched in its box's text: what was
// typed is found, what was deleted is not, and Enter selects the words found,
// not the file's offsets in the edited text.
void SearchTest::aNoteWithUnsavedEditsIsSearchedAndSelectedInItsText() {
  TempDir dir;
  ScriptedSeams seams;
  auto frame = ShowingNote(dir, seams, "first line\nthe keeper writes\nlast\n");
  CQLTextBox* box1 = frame->textBox1();
  QTextCursor c(box1->document());
  c.insertText(QStringLiteral("新しい一行と長い前置き\n"));
  c.movePosition(QTextCursor::End);
  c.insertText(QStringLiteral("a keeper typed\n"));
  QVERIFY(box1->IsModified());

  Search(*frame, QStringLiteral("keeper"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame), (QStringList{"a.txt", "3: the keeper writes", "5: a keeper typed"}));
  Open(*frame, 1);
  QCOMPARE(seams.Asked().size(), std::size_t(0));  // the same note: nothing asked
  QCOMPARE(box1->FilePath(), dir / "a.txt");
  QCOMPARE(Selected(box1), QStringLiteral("keeper"));
  QCOMPARE(box1->textCursor().selectionStart(), int(QStringLiteral("新しい一行と長い前置き\nfirst line\nthe ").size()));
  Open(*frame, 2);
  QCOMPARE(Selected(box1), QStringLiteral("keeper"));
  QCOMPARE(box1->textCursor().block().text(), QStringLiteral("a keeper typed"));
  QVERIFY(box1->IsModified());
}

// A result whose text changed after the search (typed into, reloaded) is
// found again near its line in the text the box holds now; one that is gone
// leaves the caret on its line and says so.
void SearchTest::aResultInATextChangedSinceIsFoundAgainNearItsLine() {
  TempDir dir;
  ScriptedSeams seams;
  auto frame = ShowingNote(dir, seams, "needle one\nsecond\nthird needle\n");
  CQLTextBox* box1 = frame->textBox1();
  Search(*frame, QStringLiteral("needle"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame), (QStringList{"a.txt", "1: needle one", "3: third needle"}));

  // Typed into after the search: two lines before, text before the match.
  QTextCursor c(box1->document());
  c.insertText(QStringLiteral("xx\nyy\n"));
  c.setPosition(QStringLiteral("xx\nyy\nneedle one\nsecond\n").size());
  c.insertText(QStringLiteral("words before the "));
  Open(*frame, 2);
  QCOMPARE(Selected(box1), QStringLiteral("needle"));
  QCOMPARE(box1->textCursor().block().text(), QStringLiteral("words before the third needle"));

  // Changed on disk and reloaded (no unsaved edits): the result was found in
  // the file as it was.
  box1->Document().SetModified(false);
  Search(*frame, QStringLiteral("needle"));
  QTRY_VERIFY(Finished(*frame));
  dir.Write("a.txt", "a new first line\nneedle one\nsecond\nthird needle\n");
  QTRY_VERIFY(box1->toPlainText().startsWith(QStringLiteral("a new first line")));
  Open(*frame, 1);
  QCOMPARE(Selected(box1), QStringLiteral("needle"));
  QCOMPARE(box1->textCursor().block().text(), QStringLiteral("needle one"));

  // Gone altogether.
  box1->selectAll();
  box1->insertPlainText(QStringLiteral("nothing\nhere\nat all\n"));
  Open(*frame, 2);
  QCOMPARE(Selected(box1), QString());
  QCOMPARE(box1->textCursor().blockNumber(), 2);
  QCOMPARE(Message(*frame), QStringLiteral("ノートが検索の後で変わり、3 行目のあたりにはもう見つかりません。"));
}

void SearchTest::patternsAndABadPattern() {
  TempDir dir;
  MakeNotebook(dir);
  dir.Write("e.txt", "ＬＩＧＨＴ house\nlight-house\n第１２３号\n");
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  SearchPanel* bar = frame->SearchBar();
  bar->findChild<QCheckBox*>(QStringLiteral("searchPattern"))->setChecked(true);
  Search(*frame, QStringLiteral("灯台[守人]の?記"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame), (QStringList{"sub/c.txt", "2: 灯台守の記録"}));
  // Without regard to case in a pattern too, full-width letters included;
  // classes are Unicode's.
  Search(*frame, QStringLiteral("^light.house$"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame), (QStringList{"e.txt", "2: light-house"}));
  Search(*frame, QStringLiteral("ｌｉｇｈｔ"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame), (QStringList{"e.txt", "1: ＬＩＧＨＴ house"}));
  Search(*frame, QStringLiteral("\\d{3}"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame), (QStringList{"e.txt", "3: 第１２３号"}));

  Search(*frame, QStringLiteral("(["));
  QCOMPARE(Rows(*frame).size(), 0);
  QCOMPARE(Message(*frame),
           QStringLiteral("正規表現が正しくありません: 文字クラスを閉じる ] がありません (パターンの末尾)"));
  // No search started: nothing comes to say otherwise.
  QTest::qWait(100);
  QCOMPARE(Message(*frame),
           QStringLiteral("正規表現が正しくありません: 文字クラスを閉じる ] がありません (パターンの末尾)"));
  Search(*frame, QStringLiteral("(灯台)\\1"));
  QCOMPARE(Message(*frame), QStringLiteral("この正規表現は使えません: 後方参照には対応していません (5 文字目)"));
  Search(*frame, QStringLiteral("灯台)"));
  QCOMPARE(Message(*frame),
           QStringLiteral("正規表現が正しくありません: 対応する開きかっこのない ) があります (3 文字目)"));
  // F3 in a box says so too, instead of finding nothing.
  CQLTextBox* box1 = frame->textBox1();
  box1->Focus();
  QTRY_VERIFY(box1->IsFocused());
  frame->statusBar()->clearMessage();
  QTest::keyClick(box1, Qt::Key_F3);
  QCOMPARE(Message(*frame),
           QStringLiteral("正規表現が正しくありません: 対応する開きかっこのない ) があります (3 文字目)"));
}

void SearchTest::oddNamesAreShownAsTheTreeShowsThemAndOpen() {
  TempDir dir;
  dir.Write("default.txt", "");
  dir.Write("bad\x80name.txt", "a needle\n");
  dir.Write("two\nlines.txt", "the needle\n");
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  Search(*frame, QStringLiteral("needle"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame), (QStringList{"bad\\x80name.txt", "1: a needle", "two\u21B5lines.txt", "1: the needle"}));
  CQLTextBox* box1 = frame->textBox1();
  for (int row : {1, 3}) {
    Open(*frame, row);
    QCOMPARE(box1->FilePath(), dir / (row == 1 ? "bad\x80name.txt" : "two\nlines.txt"));
    QCOMPARE(Selected(box1), QStringLiteral("needle"));
  }
}

// In the window as it starts (800 x 600, the tree 250 pixels wide) a row far
// wider than the list still shows its match; the row's tooltip gives the
// note's full path and line number and the line.
void SearchTest::aLongRowKeepsItsMatchInSight() {
  TempDir dir;
  dir.Write("default.txt", "");
  const std::string filler(150, 'x');
  dir.Write("sub/deeper/folders/b.txt", "first\n" + filler + " <needle> " + filler + "\n");
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  Search(*frame, QStringLiteral("needle"));
  QTRY_VERIFY(Finished(*frame));
  QListView* list = Results(*frame);
  QCOMPARE(Rows(*frame).size(), 2);
  QVERIFY(list->width() < 260);
  const QModelIndex row = list->model()->index(1, 0);
  const QString line = QString::fromStdString(filler + " <needle> " + filler);
  QCOMPARE(row.data().toString(), QStringLiteral("2: ") + line);
  QCOMPARE(row.data(Qt::ToolTipRole).toString(),
           QStringLiteral("<p>%1:2<br>%2</p>")
               .arg(QString::fromStdString(dir / "sub/deeper/folders/b.txt").toHtmlEscaped(), line.toHtmlEscaped()));

  // The match of a row not chosen is drawn on the selection's colour: it
  // must lie within the list's width.
  list->setCurrentIndex(list->model()->index(0, 0));
  const QImage shot = list->viewport()->grab().toImage();
  const QRect rect = list->visualRect(row);
  const QColor highlight = list->palette().color(QPalette::Highlight);
  int matchPixels = 0;
  for (int x = rect.left(); x < std::min(rect.right(), shot.width()); ++x)
    for (int y = rect.top(); y <= rect.bottom(); ++y) matchPixels += shot.pixelColor(x, y) == highlight;
  QVERIFY2(matchPixels > 100, qPrintable(QString::number(matchPixels)));
}

void SearchTest::escapeStopsThenGoesBackThenCloses() {
  TempDir dir;
  MakeNotebook(dir);
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  SearchPanel* bar = frame->SearchBar();
  Search(*frame, QStringLiteral("line"));
  QTRY_VERIFY(Finished(*frame));
  QVERIFY(Results(*frame)->hasFocus());
  QTest::keyClick(Results(*frame), Qt::Key_Escape);
  QVERIFY(bar->Field()->hasFocus());
  QVERIFY(bar->isVisible());
  // The field keeps the clipboard keys from the window's commands.
  QApplication::clipboard()->setText(QStringLiteral("pasted"));
  bar->Field()->clear();
  QTest::keyClick(bar->Field(), Qt::Key_V, Qt::ControlModifier);
  QCOMPARE(bar->Field()->text(), QStringLiteral("pasted"));
  QTest::keyClick(bar->Field(), Qt::Key_Escape);
  QVERIFY(!bar->isVisible());
  QTRY_VERIFY(frame->treeView()->hasFocus());
}

void SearchTest::aStoppedSearchAddsNothingMore() {
  TempDir dir;
  for (int i = 0; i < 400; ++i) dir.Write("n" + std::to_string(i) + ".txt", "needle\n");
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  SearchPanel* bar = frame->SearchBar();
  bar->OpenBar();
  bar->SetTerm(QStringLiteral("needle"));
  // Escape right after Enter, before the window's thread saw any batch.
  QTest::keyClick(bar->Field(), Qt::Key_Return);
  QTest::keyClick(bar->Field(), Qt::Key_Escape);
  QCOMPARE(Message(*frame), QStringLiteral("検索を中止しました。"));
  QTest::qWait(200);
  QCOMPARE(Rows(*frame).size(), 0);
  QCOMPARE(Message(*frame), QStringLiteral("検索を中止しました。"));
  // A new search runs to the end.
  QTest::keyClick(bar->Field(), Qt::Key_Return);
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Rows(*frame).size(), 800);
}

void SearchTest::findNextAndPreviousWrapAround_data() {
  QTest::addColumn<int>("lines");
  QTest::newRow("short note") << 10;
  QTest::newRow("long note, lines joined") << 20000;
}

void SearchTest::findNextAndPreviousWrapAround() {
  QFETCH(int, lines);
  TempDir dir;
  std::string text;
  for (int i = 0; i < lines; ++i) {
    if (i == 2) text += "a Term here\r\n";
    else if (i == lines - 2) text += "last TERM\r\n";
    else text += "line " + std::to_string(i) + "\r\n";
  }
  dir.Write("default.txt", text);
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  CQLTextBox* box1 = frame->textBox1();
  box1->Focus();
  QTRY_VERIFY(box1->IsFocused());
  frame->SearchBar()->SetTerm(QStringLiteral("term"));
  auto lineOfSelection = [&] {
    return box1->toPlainText().left(box1->textCursor().selectionStart()).count(QLatin1Char('\n'));
  };

  QTest::keyClick(box1, Qt::Key_F3);
  QCOMPARE(Selected(box1), QStringLiteral("Term"));
  QCOMPARE(lineOfSelection(), 2);
  QTest::keyClick(box1, Qt::Key_F3);
  QCOMPARE(Selected(box1), QStringLiteral("TERM"));
  QCOMPARE(lineOfSelection(), lines - 2);
  QVERIFY(Message(*frame).isEmpty());
  QTest::keyClick(box1, Qt::Key_F3);
  QCOMPARE(lineOfSelection(), 2);
  QCOMPARE(Message(*frame), QStringLiteral("末尾まで検索したので先頭から続けました。"));
  QTest::keyClick(box1, Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(lineOfSelection(), lines - 2);
  QCOMPARE(Message(*frame), QStringLiteral("先頭まで検索したので末尾から続けました。"));
  QTest::keyClick(box1, Qt::Key_F3, Qt::ShiftModifier);
  QCOMPARE(lineOfSelection(), 2);
  // Finding changes nothing in the note.
  QVERIFY(!box1->IsModified());

  // A pattern, with Unicode's classes, as the bar takes it.
  frame->SearchBar()->SetPatternMode(true);
  frame->SearchBar()->SetTerm(QStringLiteral("^line \\d*5$"));
  QTest::keyClick(box1, Qt::Key_F3);
  QCOMPARE(Selected(box1), QStringLiteral("line 5"));
  frame->SearchBar()->SetPatternMode(false);

  frame->SearchBar()->SetTerm(QStringLiteral("absent"));
  QTest::keyClick(box1, Qt::Key_F3);
  QCOMPARE(Message(*frame), QStringLiteral("「absent」は見つかりませんでした。"));
  QCOMPARE(lineOfSelection(), 5);
}

QTEST_MAIN(SearchTest)
#include "tst_search.moc"
