// A note of many lines is loaded with several lines to a paragraph; the box
// must not show it: the same text, bytes, positions, selections, links and
// scroll bar as a note loaded one line to a paragraph.
#include <QApplication>
#include <QRandomGenerator>
#include <QClipboard>
#include <QScrollBar>
#include <QImage>
#include <QInputMethodEvent>
#include <QTest>
#include <QTextBlock>
#include <string>

#include "fs/Path.h"
#include "support/TempDir.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "text/NoteActions.h"

namespace {

constexpr int kLines = 17000;  // above the point where lines are joined

// Lines of varied length: ASCII, Japanese, a surrogate pair, two addresses in
// every hundred lines (one at a line's start), and one line long enough to end
// a paragraph on its own.
std::string LongNote(const std::string& lineEnd, bool finalLineEnd) {
  std::string text;
  for (int i = 0; i < kLines; ++i) {
    if (i > 0) text += lineEnd;
    if (i % 100 == 50) text += "http://example.com/start/" + std::to_string(i) + " ";
    text += "line " + std::to_string(i);
    if (i % 7 == 0) text += " 灯台守の日記";
    if (i % 11 == 0) text += " \xF0\x9F\x98\x80";
    if (i % 100 == 0) text += " see http://example.com/p/" + std::to_string(i);
    if (i == 5000) text += std::string(5000, 'w');
  }
  if (finalLineEnd) text += lineEnd;
  return text;
}

std::string Replace(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// A box loaded one line to a paragraph, for comparison.
void LoadUnjoined(CQLTextBox& box, const std::string& text) {
  box.setPlainText(QString::fromStdString(text));
}

// The box on screen, at a size where the first paragraphs are in view.
bool Shown(CQLTextBox& box) {
  box.resize(400, 300);
  box.show();
  return QTest::qWaitForWindowExposed(&box);
}

void Select(CQLTextBox& box, int anchor, int position) {
  QTextCursor c(box.document());
  c.setPosition(anchor);
  c.setPosition(position, QTextCursor::KeepAnchor);
  box.setTextCursor(c);
}

// The marks on screen that are not drawn: for each, the box as drawn is
// looked at where the mark's second character is, for the link colour.
int MarksNotDrawn(CQLTextBox& box) {
  QApplication::processEvents();
  const QImage shown = box.viewport()->grab().toImage();
  const QColor link = box.palette().color(QPalette::Link);
  int missing = 0;
  int seen = 0;
  for (const QTextEdit::ExtraSelection& mark : box.extraSelections()) {
    QTextCursor c(box.document());
    c.setPosition(mark.cursor.selectionStart() + 1);
    const QRect at = box.cursorRect(c).adjusted(0, 0, 8, 0).intersected(shown.rect());
    if (at.height() < 4) continue;  // out of sight
    ++seen;
    bool drawn = false;
    for (int y = at.top(); y <= at.bottom() && !drawn; ++y)
      for (int x = at.left(); x <= at.right() && !drawn; ++x) {
        const QColor pixel = shown.pixelColor(x, y);
        drawn = std::abs(pixel.red() - link.red()) < 60 && std::abs(pixel.green() - link.green()) < 60 &&
                std::abs(pixel.blue() - link.blue()) < 60;
      }
    missing += drawn ? 0 : 1;
  }
  return seen == 0 ? -1 : missing;
}

}  // namespace

class LongNoteTest : public QObject {
  Q_OBJECT

 private slots:
  void keepsItsBytesAndItsText();
  void editsAreWrittenAsLines();
  void savedAfterAnyEditsAsTheTextReads();
  void anEditSplitsItsJoinedParagraphInTheSameUndoStep_data();
  void anEditSplitsItsJoinedParagraphInTheSameUndoStep();
  void noteWithItsOwnLineSeparatorsIsLoadedAsItWas();
  void selectionsLinksAndKeysSeeLines();
  void tripleClickSelectsOneLine();
  void scrollBarSpansTheNote();
  void theCaretStaysInViewTypingAtTheEnd();
  void linkMarksFollowTheTextThroughASplit();
};

void LongNoteTest::keepsItsBytesAndItsText() {
  TempDir dir;
  const std::string crlf = LongNote("\r\n", true);
  const auto noPair = [](const std::string& s) { return Replace(s, " \xF0\x9F\x98\x80", ""); };
  struct Case {
    const char* name;
    std::string bytes;
    std::string text;  // as the program sees it: UTF-8, CR LF between lines
  } cases[] = {
      {"crlf", crlf, crlf},
      {"lf, no final line end", LongNote("\n", false), LongNote("\r\n", false)},
      {"bom", "\xEF\xBB\xBF" + crlf, crlf},
      // The same lines in CP932 (which has no character for the surrogate pair).
      {"cp932", Replace(noPair(crlf), "灯台守の日記", "\x93\x94\x91\xE4\x8E\xE7\x82\xCC\x93\xFA\x8B\x4C"),
       noPair(crlf)},
  };
  for (const auto& c : cases) {
    const std::string path = dir.Write("long.txt", c.bytes);
    CQLTextBox box;
    box.LoadFile(path);
    QVERIFY2(box.document()->blockCount() < kLines / 10, c.name);  // joined
    QVERIFY2(!box.IsModified() && !box.CanUndo(), c.name);
    QVERIFY2(box.GetText() == c.text, c.name);
    QVERIFY2(box.toPlainText() == QString::fromStdString(Replace(c.text, "\r\n", "\n")), c.name);
    // Saved untouched, it gives back its bytes.
    const std::string copy = dir / "copy.txt";
    NoteActions::SaveFile(box, copy);
    QVERIFY2(TempDir::Read(copy) == c.bytes, c.name);
  }
}

void LongNoteTest::editsAreWrittenAsLines() {
  TempDir dir;
  const std::string original = LongNote("\r\n", true);
  const std::string path = dir.Write("long.txt", original);
  CQLTextBox box;
  box.LoadFile(path);
  QVERIFY(box.document()->blockCount() < kLines / 10);
  // Line 3 ends inside the first paragraph: a paragraph end typed there, a
  // line end of the note removed further on, and some text.
  const QString shown = box.toPlainText();
  const int endOf3 = int(shown.indexOf(QLatin1Char('\n'), shown.indexOf(QStringLiteral("line 3"))));
  Select(box, endOf3, endOf3);
  QTest::keyClicks(&box, "ab");
  QTest::keyClick(&box, Qt::Key_Return);
  QTest::keyClicks(&box, "cd");
  const int startOf10 = int(box.toPlainText().indexOf(QStringLiteral("line 10")));
  Select(box, startOf10, startOf10);
  QTest::keyClick(&box, Qt::Key_Backspace);  // joins lines 9 and 10
  NoteActions::SaveFile(box, path);
  std::string expected = Replace(original, "line 3\r\n", "line 3ab\r\ncd\r\n");
  expected = Replace(expected, "line 9\r\nline 10", "line 9line 10");
  QCOMPARE(TempDir::Read(path), expected);
  // Undone, the note is as it was.
  while (box.CanUndo()) box.Undo();
  NoteActions::SaveFile(box, path);
  QCOMPARE(TempDir::Read(path), original);
}

// Saving writes the paragraphs not changed since the load from the text the
// note was loaded from, the others from the document. After any mix of edits
// (typing, paragraph ends, cuts across paragraphs, joining lines, undo) the
// file must be the text the box shows, in the note's format.
void LongNoteTest::savedAfterAnyEditsAsTheTextReads() {
  TempDir dir;
  const struct {
    const char* name;
    std::string bom, lineEnd;
  } formats[] = {{"crlf", "", "\r\n"}, {"lf with bom", "\xEF\xBB\xBF", "\n"}};
  const QString pieces[] = {QStringLiteral("x"), QStringLiteral("灯台"), QStringLiteral("a\nb"),
                            QStringLiteral("\n"), QStringLiteral("\U0001F600 see http://x.org/ ")};
  for (const auto& f : formats) {
    const std::string path = dir.Write("long.txt", f.bom + LongNote(f.lineEnd, true));
    CQLTextBox box;
    box.LoadFile(path);
    const int paragraphs = box.document()->blockCount();
    QVERIFY2(paragraphs < kLines / 10 && box.Document().UnchangedParagraphs() == paragraphs, f.name);
    QRandomGenerator random(7);
    for (int step = 1; step <= 300; ++step) {
      QTextDocument* doc = box.document();
      const int size = doc->characterCount() - 1;
      QTextCursor c(doc);
      c.setPosition(random.bounded(size + 1));
      switch (random.bounded(8)) {
        case 0:
        case 1:
          c.insertText(pieces[random.bounded(int(std::size(pieces)))]);
          break;
        case 4:  // pasted separators the document takes as structure
          box.setTextCursor(c);
          QGuiApplication::clipboard()->setText(QString::fromUtf8("p\u2028q\u2029r\uFDD0s\uFDD1t"));
          box.Paste();
          break;
        case 2:  // a cut, now and then across paragraphs
          c.setPosition(std::min(size, c.position() + random.bounded(3000)), QTextCursor::KeepAnchor);
          c.removeSelectedText();
          break;
        case 3:  // two lines made one
          c.movePosition(QTextCursor::EndOfLine);
          c.deleteChar();
          break;
        case 5:  // keys through the box: the paragraph is split first
          box.setTextCursor(c);
          QTest::keyClick(&box, random.bounded(2) ? Qt::Key_K : Qt::Key_Backspace);
          if (random.bounded(4) == 0) QTest::keyClick(&box, Qt::Key_Return);
          break;
        case 6:  // a paste over a selection across several paragraphs
          c.setPosition(std::min(size, c.position() + random.bounded(5000)), QTextCursor::KeepAnchor);
          box.setTextCursor(c);
          QGuiApplication::clipboard()->setText(QStringLiteral("pasted\nover"));
          box.Paste();
          break;
        default:
          box.Undo();
      }
      if (step % 30 != 0) continue;
      NoteActions::SaveFile(box, path);
      const std::string expected = f.bom + Replace(box.GetText(), "\r\n", f.lineEnd);
      QVERIFY2(TempDir::Read(path) == expected, qPrintable(QString("%1, step %2").arg(f.name).arg(step)));
    }
    // Both ways were taken.
    QVERIFY2(box.Document().UnchangedParagraphs() > 0, f.name);
    QVERIFY2(box.Document().UnchangedParagraphs() < box.document()->blockCount(), f.name);
  }
}

void LongNoteTest::anEditSplitsItsJoinedParagraphInTheSameUndoStep_data() {
  QTest::addColumn<QString>("edit");
  for (const char* edit : {"key", "backspace", "return", "paste over paragraphs", "cut", "key over all"})
    QTest::newRow(edit) << QString::fromLatin1(edit);
}

// An edit that starts in a paragraph of joined lines turns it back into one
// paragraph per line first, so that it and the edits after it lay out one
// line; the text is what the same edit makes of the note loaded unjoined, and
// one undo gives back the note as loaded, unmodified.
void LongNoteTest::anEditSplitsItsJoinedParagraphInTheSameUndoStep() {
  QFETCH(QString, edit);
  TempDir dir;
  const std::string original = LongNote("\r\n", true);
  const std::string path = dir.Write("long.txt", original);
  CQLTextBox box;
  box.LoadFile(path);
  QVERIFY(Shown(box));
  CQLTextBox plain;
  LoadUnjoined(plain, Replace(original, "\r\n", "\n"));
  const int paragraphs = box.document()->blockCount();
  const std::string text = box.GetText();
  // In the middle of the note, inside a joined paragraph, with the view on it.
  const QTextBlock joined = box.document()->findBlock(box.document()->characterCount() / 2);
  QVERIFY(joined.text().contains(QChar(0x2028)));
  const int at = joined.position() + joined.text().indexOf(QChar(0x2028)) + 3;
  const bool all = edit == "key over all";
  const bool across = edit == "paste over paragraphs" || edit == "cut" || all;
  const int start = all ? 0 : at;
  const int end = all ? box.document()->characterCount() - 1 : across ? at + 3000 : at;
  for (CQLTextBox* b : {&box, &plain}) {
    Select(*b, start, end);
    b->ensureCursorVisible();
  }
  const int scroll = box.verticalScrollBar()->value();
  QGuiApplication::clipboard()->setText(QStringLiteral("pasted\nover"));
  for (CQLTextBox* b : {&box, &plain}) {
    if (edit == "key" || all) QTest::keyClick(b, Qt::Key_K);
    if (edit == "backspace") QTest::keyClick(b, Qt::Key_Backspace);
    if (edit == "return") QTest::keyClick(b, Qt::Key_Return);
    if (edit == "paste over paragraphs") b->Paste();
    if (edit == "cut") b->Cut();
  }
  QCOMPARE(box.GetText(), plain.GetText());
  if (!across) QVERIFY(box.document()->blockCount() > paragraphs);
  QVERIFY(!box.textCursor().block().text().contains(QChar(0x2028)));
  QVERIFY(box.IsModified());
  // The split moves no line on screen (an edit that adds a line may scroll).
  if (edit == "key" || edit == "backspace") QCOMPARE(box.verticalScrollBar()->value(), scroll);
  // A key typed next lays out one line: its paragraph holds no joined lines.
  QTest::keyClick(&box, Qt::Key_Z);
  QVERIFY(!box.textCursor().block().text().contains(QChar(0x2028)));
  const std::string edited = box.GetText();
  const int editedParagraphs = box.document()->blockCount();
  box.Undo();
  box.Undo();
  QCOMPARE(box.GetText(), text);
  QCOMPARE(box.document()->blockCount(), paragraphs);
  QVERIFY(!box.IsModified());
  // Redo brings each edit back with its split, as Undo took them: no step
  // of it only splits (the text changes at every one), and at the end the
  // text and paragraphs are those before the undo. Undone again, the lines
  // are joined as they were loaded.
  QVERIFY(box.CanRedo());
  for (int step = 0; step < 4 && box.CanRedo(); ++step) {
    box.Redo();
    QVERIFY2(box.GetText() != text, qPrintable(QStringLiteral("redo step %1 changed no text").arg(step)));
  }
  QCOMPARE(box.GetText(), edited);
  QCOMPARE(box.document()->blockCount(), editedParagraphs);
  QVERIFY(!box.CanRedo());
  QVERIFY(box.IsModified());
  box.Undo();
  box.Undo();
  QCOMPARE(box.GetText(), text);
  QCOMPARE(box.document()->blockCount(), paragraphs);
  QVERIFY(!box.IsModified());
  QVERIFY(NoteActions::SaveFile(box, path));
  QCOMPARE(TempDir::Read(path), original);
}

// A U+2028 of the note's own is a character of a line, not a line end: such a
// note is loaded one line to a paragraph and written back as it was.
void LongNoteTest::noteWithItsOwnLineSeparatorsIsLoadedAsItWas() {
  TempDir dir;
  const std::string bytes = LongNote("\r\n", true) + "a\xE2\x80\xA8" "b\r\n";
  const std::string path = dir.Write("long.txt", bytes);
  CQLTextBox box;
  box.LoadFile(path);
  QCOMPARE(box.document()->blockCount(), kLines + 2);
  NoteActions::SaveFile(box, path);
  QCOMPARE(TempDir::Read(path), bytes);
}

void LongNoteTest::selectionsLinksAndKeysSeeLines() {
  TempDir dir;
  const std::string note = LongNote("\r\n", true);
  const std::string path = dir.Write("long.txt", note);
  CQLTextBox box, reference;
  QVERIFY(Shown(box) && Shown(reference));
  box.LoadFile(path);
  LoadUnjoined(reference, Replace(note, "\r\n", "\n"));
  QVERIFY(box.document()->blockCount() < kLines / 10);
  QCOMPARE(reference.document()->blockCount(), kLines + 1);
  QCOMPARE(box.toPlainText(), reference.toPlainText());

  // Pieces across line ends come out with the program's line ends.
  const int from = int(box.toPlainText().indexOf(QStringLiteral("line 20")));
  const int to = int(box.toPlainText().indexOf(QStringLiteral("line 23")));
  QCOMPARE(box.GetTextRange(from, to), reference.GetTextRange(from, to));
  QCOMPARE(box.GetTextRange(from, to).find('\r'), std::string("line 20").size());
  Select(box, from, to);
  Select(reference, from, to);
  QCOMPARE(box.GetSelectedText(), reference.GetSelectedText());
  box.Copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), QString::fromStdString(
                                                     Replace(reference.GetSelectedText(), "\r", "\n")));

  // The same links at the same places, once the marking that goes on from the
  // event loop has come to the end.
  box.ShowLinks(true);
  reference.ShowLinks(true);
  QVERIFY(!box.Document().MarkingDone());
  QTRY_VERIFY(box.Document().MarkingDone() && reference.Document().MarkingDone());
  QCOMPARE(box.Document().Links().All().size(), std::size_t(kLines / 100 * 2));
  QVERIFY(box.Document().Links().All() == reference.Document().Links().All());
  // A press left of a line's first character is on that character, also where
  // the line starts inside a paragraph: the link there is the one remembered.
  const int linkStart = int(box.toPlainText().indexOf(QStringLiteral("http://example.com/start/50")));
  QCOMPARE(box.document()->characterAt(linkStart - 1), QChar(0x2028));
  QTextCursor c(box.document());
  c.setPosition(linkStart);
  box.setTextCursor(c);
  box.ensureCursorVisible();
  QApplication::processEvents();
  const QRect caret = box.cursorRect(c);
  QVERIFY(caret.x() >= 2);
  QTest::mousePress(box.viewport(), Qt::LeftButton, {}, QPoint(caret.x() - 2, caret.center().y()));
  QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, QPoint(caret.x() - 2, caret.center().y()));
  // With the caret only (no selection), opening the link opens the remembered one.
  QVERIFY(!box.HasSelection());
  QVERIFY(box.CanOpenLink());
  std::string opened;
  auto opens = QObject::connect(&box, &CQLTextBox::linkActivated,
                                [&](const std::string& link, const std::string&, links::LinkKind) { opened = link; });
  box.OpenLinkAtSelection();
  QObject::disconnect(opens);
  const auto held = box.Document().Links().Holding(linkStart);
  QCOMPARE(held.first, linkStart);
  QCOMPARE(opened, box.GetTextRange(held.first, held.second));

  // Shift+Down goes one line down across a joined line end, and End stops
  // before it.
  const int at = from + 2;
  Select(box, at, at);
  box.setFocus();
  QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(box.GetSelectedText(), box.GetTextRange(at, int(box.toPlainText().indexOf(QStringLiteral("line 21"))) + 2));
  Select(box, at, at);
  QTest::keyClick(&box, Qt::Key_End);
  QCOMPARE(box.textCursor().position(), int(box.toPlainText().indexOf(QLatin1Char('\n'), at)));
}

void LongNoteTest::tripleClickSelectsOneLine() {
  TempDir dir;
  const std::string path = dir.Write("long.txt", LongNote("\r\n", true));
  CQLTextBox box;
  QVERIFY(Shown(box));
  box.LoadFile(path);
  // The third line on screen, inside the first paragraph.
  const QString shown = box.toPlainText();
  const int start = int(shown.indexOf(QStringLiteral("line 2")));
  const int end = int(shown.indexOf(QLatin1Char('\n'), start)) + 1;
  QTextCursor c(box.document());
  c.setPosition(start + 2);
  const QPoint point = box.cursorRect(c).center();
  QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, point);
  QTest::mousePress(box.viewport(), Qt::LeftButton, {}, point);
  QTest::mouseRelease(box.viewport(), Qt::LeftButton, {}, point);
  QCOMPARE(box.textCursor().selectionStart(), start);
  QCOMPARE(box.textCursor().selectionEnd(), end);
  QCOMPARE(box.GetSelectedText(), std::string("line 2\r"));
}

// The bar counts the note's lines from the start, not its paragraphs, and its
// end shows the note's end.
void LongNoteTest::scrollBarSpansTheNote() {
  TempDir dir;
  const std::string path = dir.Write("long.txt", LongNote("\r\n", false));
  CQLTextBox box;
  QVERIFY(Shown(box));
  box.LoadFile(path);
  QApplication::processEvents();
  QScrollBar* bar = box.verticalScrollBar();
  QVERIFY2(bar->maximum() > kLines - 100, qPrintable(QString::number(bar->maximum())));
  bar->setValue(bar->maximum());
  QApplication::processEvents();
  const QTextCursor last = box.cursorForPosition(box.viewport()->rect().bottomLeft() - QPoint(0, 5));
  QVERIFY(last.block() == box.document()->lastBlock());
  QVERIFY(box.document()->lastBlock().text().endsWith(QStringLiteral("line 16999")));
  // A new width or font lays the note out again from nothing; the bar still
  // counts its lines.
  bar->setValue(0);
  box.resize(500, 300);
  QApplication::processEvents();
  QVERIFY2(bar->maximum() > kLines - 100, qPrintable(QString::number(bar->maximum())));
  QFont font = box.font();
  font.setPointSize(font.pointSize() + 4);
  box.setFont(font);
  QApplication::processEvents();
  QVERIFY2(bar->maximum() > kLines - 100, qPrintable(QString::number(bar->maximum())));
}

// Typed at the end of a long note, the caret and what is typed stay in view
// at any height of the box, in a note that ends with a line end and one that
// does not: the first key splits the last joined paragraph into its lines,
// which are laid out anew.
void LongNoteTest::theCaretStaysInViewTypingAtTheEnd() {
  TempDir dir;
  std::string note;
  for (int i = 1; i <= 40000; ++i) note += "第" + std::to_string(i) + "行 灯台守の記録 keeper notes\r\n";
  const std::string ended = dir.Write("ended.txt", note);
  note.resize(note.size() - 2);
  const std::string open = dir.Write("open.txt", note);
  CQLTextBox box;
  QVERIFY(Shown(box));
  QStringList faults;
  for (const std::string& path : {ended, open}) {
    for (int height = 150; height <= 360; height += 5) {
      box.resize(400, height);
      box.LoadFile(path);
      QVERIFY(box.Document().JoinedLines());
      QApplication::processEvents();
      QTest::keyClick(&box, Qt::Key_End, Qt::ControlModifier);
      QApplication::processEvents();
      // Typed as an input method types Japanese: a composition shown, then
      // committed; and keys.
      for (const char* typed : {"preedit", "commit", "a", "b", "\r", "c"}) {
        if (typed == std::string("preedit")) {
          QInputMethodEvent composing(QStringLiteral("にほん"), {});
          QApplication::sendEvent(&box, &composing);
        } else if (typed == std::string("commit")) {
          QInputMethodEvent committed;
          committed.setCommitString(QStringLiteral("日本"));
          QApplication::sendEvent(&box, &committed);
        } else if (typed[0] == '\r') {
          QTest::keyClick(&box, Qt::Key_Return);
        } else {
          QTest::keyClicks(&box, typed);
        }
        QApplication::processEvents();
        // The caret's line whole in the view (its rectangle reaches one
        // pixel below the line).
        if (!box.viewport()->rect().contains(box.cursorRect().adjusted(0, 0, 0, -1)))
          faults << QStringLiteral("%1, height %2, after %3: the caret at %4..%5 of a view of %6")
                        .arg(QString::fromStdString(Path::GetFileName(path)))
                        .arg(height)
                        .arg(typed[0] == '\r' ? QStringLiteral("Return") : QString::fromLatin1(typed))
                        .arg(box.cursorRect().top())
                        .arg(box.cursorRect().bottom())
                        .arg(box.viewport()->height());
      }
    }
  }
  QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
}

QTEST_MAIN(LongNoteTest)
#include "tst_longnote.moc"

// Typing into a joined paragraph with links shown: the split into lines moves
// no character, so every mark stays where its link is, in the edited
// paragraph and around it, as in a note loaded one line to a paragraph.
void LongNoteTest::linkMarksFollowTheTextThroughASplit() {
  TempDir dir;
  // Long lines, a link every hundred bytes or so, a few megabytes.
  std::string note;
  for (int i = 0; i < kLines; ++i) {
    note += "word " + std::to_string(i) + " http://example.com/" + std::to_string(i) +
            "/a more text here and there; word " + std::to_string(i) + " http://example.com/" +
            std::to_string(i) + "/b tail; \r\n";
  }
  const std::string path = dir.Write("links.txt", note);
  CQLTextBox box, reference;
  QVERIFY(Shown(box) && Shown(reference));
  box.LoadFile(path);
  LoadUnjoined(reference, Replace(note, "\r\n", "\n"));
  for (CQLTextBox* b : {&box, &reference}) {
    b->ShowLinks(true);
    b->Document().FinishMarking();
  }
  QVERIFY(box.Document().Links().All() == reference.Document().Links().All());
  QCOMPARE(box.Document().Links().All().size(), std::size_t(kLines * 2));

  for (const double where : {0.5, 1.0}) {
    const int at = where < 1.0 ? int(box.toPlainText().indexOf(
                                     QStringLiteral("word"), int(box.document()->characterCount() * where)))
                               : box.document()->characterCount() - 1;
    for (CQLTextBox* b : {&box, &reference}) {
      QTextCursor c(b->document());
      c.setPosition(at);
      b->setTextCursor(c);
      b->ensureCursorVisible();
      b->setFocus();
      QTest::keyClick(b, Qt::Key_X);
    }
    QApplication::processEvents();
    QVERIFY2(box.Document().Links().All() == reference.Document().Links().All(), where == 0.5 ? "middle" : "end");
    // Every mark in view is drawn, wrapped lines included.
    QCOMPARE(MarksNotDrawn(box), 0);
    // A link in view is still one where it was: a double-click there opens it.
    const int link = where < 1.0 ? int(box.toPlainText().indexOf(QStringLiteral("http://"), at))
                                 : int(box.toPlainText().lastIndexOf(QStringLiteral("http://")));
    QCOMPARE(box.Document().Links().Holding(link + 3).first, link);
  }
  // Undo takes the key and the split back: the marks stay too.
  for (CQLTextBox* b : {&box, &reference}) b->Undo();
  QApplication::processEvents();
  QCOMPARE(box.toPlainText(), reference.toPlainText());
  QVERIFY(box.Document().Links().All() == reference.Document().Links().All());
  QCOMPARE(MarksNotDrawn(box), 0);
}
