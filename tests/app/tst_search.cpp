// Searching from the main window: the bar and its keys, results from UTF-8 and
// CP932 notes opened through the tree with the usual save question, patterns,
// stopping, and F3 / Shift+F3 in the text boxes, short and long notes.
#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QStatusBar>
#include <QTest>
#include <memory>

#include "app/CMainFrame.h"
#include "note/NoteFile.h"
#include "ops/SearchPanel.h"
#include "support/ScriptedSeams.h"
#include "support/StartedFrame.h"
#include "support/TempDir.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "tree/CQLTreeView.h"

namespace {

// root: default.txt, a.txt (UTF-8), sub/c.txt (CP932), sub/d.txt (neither).
void MakeNotebook(const TempDir& dir) {
  dir.Write("default.txt", "");
  dir.Write("a.txt", "first line\r\n岬の灯台守 writes\r\n");
  dir.Write("sub/c.txt", *notefile::Utf8ToCp932("一行目\r\n灯台守の記録\r\n"));
  dir.Write("sub/d.txt", "\x80\xFF broken \x81");
}

QString Message(CMainFrame& frame) { return frame.statusBar()->currentMessage(); }

QListWidget* Results(CMainFrame& frame) {
  return frame.SearchBar()->findChild<QListWidget*>(QStringLiteral("searchResults"));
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

}  // namespace

class SearchTest : public QObject {
  Q_OBJECT

 private slots:
  void findsInEveryEncodingAndOpensEachResultWithEnter();
  void openingAResultAsksAboutTheUnsavedNoteFirst();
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
  QListWidget* list = Results(*frame);
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(list->count(), 2);
  QCOMPARE(list->item(0)->text(), QStringLiteral("a.txt:2: 岬の灯台守 writes"));
  QCOMPARE(list->item(1)->text(), QStringLiteral("sub/c.txt:2: 灯台守の記録"));
  QVERIFY(list->hasFocus());
  const QString done = Message(*frame);
  QVERIFY2(done.startsWith(QStringLiteral("2 件 (2 ノート)。5 ノートを")), qPrintable(done));
  QVERIFY2(done.contains(QStringLiteral("読めないノート 1 件は飛ばしました")), qPrintable(done));

  CQLTextBox* box1 = frame->textBox1();
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(box1->FilePath(), dir / "a.txt");
  QCOMPARE(frame->treeView()->SelectedNode().FullPath(), dir / "a.txt");
  QCOMPARE(Selected(box1), QStringLiteral("灯台守"));

  QTest::keyClick(list, Qt::Key_Down);
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(box1->FilePath(), dir / "sub/c.txt");
  QCOMPARE(frame->treeView()->SelectedNode().FullPath(), dir / "sub/c.txt");
  QCOMPARE(Selected(box1), QStringLiteral("灯台守"));
  QCOMPARE(seams.Asked().size(), std::size_t(0));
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
  QListWidget* list = Results(*frame);
  QTRY_COMPARE(list->count(), 1);

  // Escape: the note and its text stay.
  seams.Answer(Prompt::IDCANCEL);
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(seams.Asked().size(), std::size_t(1));
  QCOMPARE(seams.Asked()[0].caption, std::string("ファイルの保存"));
  QCOMPARE(seams.Asked()[0].buttons, int(Prompt::YesNo));
  QCOMPARE(box1->FilePath(), dir / "default.txt");
  QCOMPARE(box1->toPlainText(), QStringLiteral("unsaved"));
  QTRY_COMPARE(frame->treeView()->SelectedNode().FullPath(), selectedBefore);

  // Yes: saved, then the result opens.
  seams.Clear();
  seams.Answer(Prompt::IDYES);
  QTest::keyClick(list, Qt::Key_Return);
  QCOMPARE(TempDir::Read(dir / "default.txt"), std::string("unsaved"));
  QCOMPARE(box1->FilePath(), dir / "a.txt");
  QCOMPARE(Selected(box1), QStringLiteral("writes"));
}

void SearchTest::patternsAndABadPattern() {
  TempDir dir;
  MakeNotebook(dir);
  dir.Write("e.txt", "ＬＩＧＨＴ house\nlight-house\n");
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  SearchPanel* bar = frame->SearchBar();
  bar->findChild<QCheckBox*>(QStringLiteral("searchPattern"))->setChecked(true);
  Search(*frame, QStringLiteral("灯台[守人]の?記"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Results(*frame)->count(), 1);
  QCOMPARE(Results(*frame)->item(0)->text(), QStringLiteral("sub/c.txt:2: 灯台守の記録"));
  // Without regard to case in a pattern too, full-width letters included.
  Search(*frame, QStringLiteral("^light.house$"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Results(*frame)->count(), 1);
  Search(*frame, QStringLiteral("ｌｉｇｈｔ"));
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Results(*frame)->count(), 1);
  QCOMPARE(Results(*frame)->item(0)->text(), QStringLiteral("e.txt:1: ＬＩＧＨＴ house"));

  Search(*frame, QStringLiteral("(["));
  QCOMPARE(Results(*frame)->count(), 0);
  QCOMPARE(Message(*frame),
           QStringLiteral("正規表現が正しくありません: 文字クラスを閉じる ] がありません (パターンの末尾)"));
  // No search started: nothing comes to say otherwise.
  QTest::qWait(100);
  QCOMPARE(Message(*frame),
           QStringLiteral("正規表現が正しくありません: 文字クラスを閉じる ] がありません (パターンの末尾)"));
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
  QCOMPARE(Results(*frame)->count(), 2);
  QCOMPARE(Results(*frame)->item(0)->text(), QStringLiteral("bad\\x80name.txt:1: a needle"));
  QCOMPARE(Results(*frame)->item(1)->text(), QStringLiteral("two\u21B5lines.txt:1: the needle"));
  CQLTextBox* box1 = frame->textBox1();
  for (int row = 0; row < 2; ++row) {
    Results(*frame)->setCurrentRow(row);
    QTest::keyClick(Results(*frame), Qt::Key_Return);
    QCOMPARE(box1->FilePath(), dir / (row == 0 ? "bad\x80name.txt" : "two\nlines.txt"));
    QCOMPARE(Selected(box1), QStringLiteral("needle"));
  }
}

// In the window as it starts (800 x 600, the tree 250 pixels wide) a row far
// wider than the list still shows its match; the row's text, which a screen
// reader reads, stays whole, and its tooltip gives the note's full path and
// line number and the line.
void SearchTest::aLongRowKeepsItsMatchInSight() {
  TempDir dir;
  dir.Write("default.txt", "");
  const std::string filler(150, 'x');
  dir.Write("a.txt", filler + " needle " + filler + "\n");
  dir.Write("sub/deeper/folders/b.txt", "first\n" + filler + " <needle> " + filler + "\n");
  ScriptedSeams seams;
  auto frame = StartFrame(dir.Path(), seams);
  Search(*frame, QStringLiteral("needle"));
  QTRY_VERIFY(Finished(*frame));
  QListWidget* list = Results(*frame);
  QCOMPARE(list->count(), 2);
  QVERIFY(list->width() < 260);
  QListWidgetItem* row = list->item(1);
  const QString line = QString::fromStdString(filler + " <needle> " + filler);
  QCOMPARE(row->text(), QStringLiteral("sub/deeper/folders/b.txt:2: ") + line);
  QCOMPARE(row->toolTip(), QStringLiteral("<p>%1:2<br>%2</p>")
                               .arg(QString::fromStdString(dir / "sub/deeper/folders/b.txt").toHtmlEscaped(),
                                    line.toHtmlEscaped()));

  // The match of a row not chosen is drawn on the selection's colour: it
  // must lie within the list's width.
  const QImage shot = list->viewport()->grab().toImage();
  const QRect rect = list->visualItemRect(row);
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
  QCOMPARE(Results(*frame)->count(), 0);
  QCOMPARE(Message(*frame), QStringLiteral("検索を中止しました。"));
  // A new search runs to the end.
  QTest::keyClick(bar->Field(), Qt::Key_Return);
  QTRY_VERIFY(Finished(*frame));
  QCOMPARE(Results(*frame)->count(), 400);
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

  frame->SearchBar()->SetTerm(QStringLiteral("absent"));
  QTest::keyClick(box1, Qt::Key_F3);
  QCOMPARE(Message(*frame), QStringLiteral("「absent」は見つかりませんでした。"));
  QCOMPARE(lineOfSelection(), 2);
}

QTEST_MAIN(SearchTest)
#include "tst_search.moc"
