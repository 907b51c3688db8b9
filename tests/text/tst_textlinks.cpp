// Links in a text box: where the marks fall, that marking leaves the text's
// state alone, that marks follow edits, and what clicks on them do.
#include <QApplication>
#include <QInputMethodEvent>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <cstring>

#include "support/PromptScript.h"
#include "support/TempDir.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "text/NoteActions.h"

namespace {

// Records what a box asks its window to open.
class OpenedLinks {
 public:
  struct Opened {
    std::string link, document, kind;
  };
  explicit OpenedLinks(CQLTextBox& box) {
    QObject::connect(&box, &CQLTextBox::linkActivated,
                     [this](const std::string& link, const std::string& document, links::LinkKind kind) {
                       opened.push_back({link, document, std::string(links::KindName(kind))});
                     });
  }
  std::vector<Opened> opened;
};

using Ranges = std::vector<std::pair<int, int>>;

std::pair<int, int> RangeOf(const CQLTextBox& box, const QString& text) {
  int at = box.toPlainText().indexOf(text);
  return {at, at + int(text.size())};
}

// The marks as drawn: the box's extra selections, as ranges.
// The marks on screen, once the box has rebuilt them (it does so from the
// event loop, never in the middle of a change of its text).
Ranges Drawn(const CQLTextBox& box) {
  QCoreApplication::processEvents();
  Ranges out;
  for (const auto& mark : box.extraSelections())
    out.emplace_back(mark.cursor.selectionStart(), mark.cursor.selectionEnd());
  std::sort(out.begin(), out.end());
  return out;
}

QPoint CharCentre(const CQLTextBox& box, int position) {
  QTextCursor a(box.document());
  a.setPosition(position);
  QTextCursor b(box.document());
  b.setPosition(position + 1);
  QRect ra = box.cursorRect(a), rb = box.cursorRect(b);
  return QPoint((ra.x() + rb.x()) / 2, ra.center().y());
}

}  // namespace

class TextLinksTest : public QObject {
  Q_OBJECT

 private slots:
  void marksFallOnCharacterPositions();
  void showingAndHidingKeepTheModifiedFlagAndUndo();
  void marksFollowEdits();
  void marksFollowEditsAnywhere();
  void marksStayOnTheirTextThroughAComposition();
  void onlyLinksOnScreenAreDrawn();
  void refreshFindsNewLinks();
  void notesReplaceEachOtherWithLinksShown();
  void aLongNoteIsMarkedFromTheScreenOnWhileItIsEdited();
  void doubleClickOpensTheLinkOnce();
  void singleClickRemembersTheLink();
  void openLinkAtSelection();
};

void TextLinksTest::marksFallOnCharacterPositions() {
  TempDir dir;
  // CR LF line ends, Japanese, a character outside the BMP before a link.
  std::string path = dir.Write("n.txt",
                               "日本 http://x/y ok\r\n"
                               "い ./a/b.txt\r\n"
                               "\xF0\x9F\x98\x80 me@ex.com");
  CQLTextBox box;
  CQLTextBox& ref = box;
  ref.ShowLinks(true);
  ref.LoadFile(path);
  const Ranges expected = {RangeOf(box, "http://x/y"), RangeOf(box, "./a/b.txt"),
                           RangeOf(box, "me@ex.com")};
  QCOMPARE(expected[0], std::make_pair(3, 13));
  QCOMPARE(box.Document().Links().All(), expected);
  QCOMPARE(Drawn(box), expected);
  QVERIFY(!box.IsModified());
  QCOMPARE(box.Document().Links().Holding(12), expected[0]);
  QCOMPARE(box.Document().Links().Holding(13), std::make_pair(-1, -1));
  QCOMPARE(box.GetTextRange(expected[2].first, expected[2].second), std::string("me@ex.com"));

  ref.ShowLinks(false);
  QVERIFY(box.Document().Links().All().empty());
  QVERIFY(Drawn(box).empty());
  QVERIFY(!ref.CanRefreshLinks());
}

void TextLinksTest::showingAndHidingKeepTheModifiedFlagAndUndo() {
  CQLTextBox box;
  box.setPlainText("see http://a/b");
  QTextCursor c(box.document());
  c.movePosition(QTextCursor::End);
  box.setTextCursor(c);
  QTest::keyClick(&box, Qt::Key_X);
  QVERIFY(box.IsModified());
  QVERIFY(box.CanUndo());
  c = box.textCursor();
  c.setPosition(1);
  c.setPosition(3, QTextCursor::KeepAnchor);
  box.setTextCursor(c);

  box.ShowLinks(true);
  QCOMPARE(box.Document().Links().All(), Ranges({{4, 15}}));  // the typed x joined the address
  QVERIFY(box.IsModified());
  QVERIFY(box.CanUndo());  // the history stays: marks are no edit
  QCOMPARE(box.textCursor().anchor(), 1);
  QCOMPARE(box.textCursor().position(), 3);
  box.ShowLinks(false);
  QVERIFY(box.IsModified());

  box.SetModified(false);
  box.ShowLinks(true);
  QVERIFY(!box.IsModified());
  box.ShowLinks(false);
  QVERIFY(!box.IsModified());
}

void TextLinksTest::marksFollowEdits() {
  CQLTextBox box;
  box.setPlainText("a http://x/y b\nmail me@ex.com\n");
  box.ShowLinks(true);
  const Ranges before = box.Document().Links().All();
  QCOMPARE(before.size(), std::size_t(2));

  QTextCursor c(box.document());
  c.setPosition(0);
  box.setTextCursor(c);
  QTest::keyClick(&box, Qt::Key_Z);  // before everything: both move by one
  QCOMPARE(box.Document().Links().All(), Ranges({{before[0].first + 1, before[0].second + 1},
                                     {before[1].first + 1, before[1].second + 1}}));
  QCOMPARE(Drawn(box), box.Document().Links().All());

  // A paragraph end typed before the address: the mark moves to the new
  // paragraph and stays on the same characters.
  c.setPosition(2);
  box.setTextCursor(c);
  QTest::keyClick(&box, Qt::Key_Return);
  QCOMPARE(box.Document().Links().All()[0], RangeOf(box, "http://x/y"));
  QCOMPARE(box.Document().Links().All()[1], RangeOf(box, "me@ex.com"));
  QCOMPARE(Drawn(box), box.Document().Links().All());

  // Deleting the end of the address shortens its mark.
  const auto link = box.Document().Links().All()[0];
  c.setPosition(link.second - 2);
  c.setPosition(link.second + 2, QTextCursor::KeepAnchor);  // "/y b"
  box.setTextCursor(c);
  QTest::keyClick(&box, Qt::Key_Delete);
  QCOMPARE(box.Document().Links().All()[0], std::make_pair(link.first, link.second - 2));
  QCOMPARE(box.Document().Links().All()[1], RangeOf(box, "me@ex.com"));
  QCOMPARE(Drawn(box), box.Document().Links().All());

  // Undo brings the text back; the marks stay in step with it.
  box.Undo();
  QCOMPARE(box.Document().Links().All()[1], RangeOf(box, "me@ex.com"));
  QCOMPARE(Drawn(box), box.Document().Links().All());
}

// Many edits at changing places: the marks stay on the characters they were
// on, as a plain pass over the list after each edit says.
void TextLinksTest::marksFollowEditsAnywhere() {
  CQLTextBox box;
  QString text;
  for (int i = 0; i < 40; ++i) text += QString("l%1 http://h/%1 x\n").arg(i);
  box.setPlainText(text);
  box.ShowLinks(true);
  Ranges model = box.Document().Links().All();
  QCOMPARE(model.size(), std::size_t(40));
  auto apply = [&model](int position, int removed, int added) {
    Ranges next;
    for (auto [s, e] : model) {
      if (e <= position) {
      } else if (s >= position + removed) {
        s += added - removed;
        e += added - removed;
      } else {
        if (s >= position) s = position + added;
        e = e > position + removed ? e + added - removed : position;
      }
      if (s < e) next.emplace_back(s, e);
    }
    model = next;
  };
  // (position, characters removed, text added): typing at one place, then
  // elsewhere before and behind it, deleting whole links and across lines.
  const struct {
    int position, removed;
    const char* added;
  } edits[] = {{100, 0, "ab"}, {102, 0, "c"}, {5, 0, "z"}, {300, 0, "\n"}, {50, 30, ""},
               {0, 0, "q"},    {200, 0, "yy"}, {10, 3, "w"}, {400, 60, "k"}, {201, 0, "i"},
               {3, 0, "\n\n"}};
  for (const auto& edit : edits) {
    QTextCursor c(box.document());
    c.setPosition(edit.position);
    c.setPosition(edit.position + edit.removed, QTextCursor::KeepAnchor);
    c.insertText(edit.added);
    apply(edit.position, edit.removed, int(strlen(edit.added)));
    QCOMPARE(box.Document().Links().All(), model);
    for (const auto& r : model) QCOMPARE(box.Document().Links().Holding(r.first), r);
  }
}

// An input method's composition lies in the layout, not the text: while it
// lasts the marks stay where they are in the text and are drawn beside it,
// and what it commits moves them as typing does.
void TextLinksTest::marksStayOnTheirTextThroughAComposition() {
  CQLTextBox box;
  box.resize(400, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.setPlainText("see http://x/y here\nnext http://a/b\n");
  box.ShowLinks(true);
  const Ranges before = box.Document().Links().All();
  QCOMPARE(before, Ranges({RangeOf(box, "http://x/y"), RangeOf(box, "http://a/b")}));
  QTextCursor c(box.document());
  c.setPosition(4);  // just before the first address
  box.setTextCursor(c);

  // Where the link's colour is drawn on the first line, between two of the
  // layout's positions (the composition counted in).
  const QColor link = box.palette().color(QPalette::Link);
  auto linkColourBetween = [&](int from, int to) {
    QCoreApplication::processEvents();
    const QImage shot = box.viewport()->grab().toImage();
    const QTextLine line = box.document()->firstBlock().layout()->lineAt(0);
    const QRect start = box.cursorRect(QTextCursor(box.document()));
    const qreal left = start.left() - line.cursorToX(0);
    for (int x = int(left + line.cursorToX(from)) + 1; x < int(left + line.cursorToX(to)) - 1; ++x)
      for (int y = start.top(); y <= start.bottom() + 2; ++y)
        if (shot.pixelColor(x, y) == link) return true;
    return false;
  };
  QVERIFY(linkColourBetween(4, 14));

  QInputMethodEvent compose(QStringLiteral("にほんご"), {});
  QApplication::sendEvent(&box, &compose);
  QCOMPARE(box.Document().Links().All(), before);
  QCOMPARE(box.toPlainText(), QStringLiteral("see http://x/y here\nnext http://a/b\n"));
  QVERIFY2(!linkColourBetween(4, 8), "the composition is drawn as a link");
  QVERIFY2(linkColourBetween(8, 18), "the address is not drawn as a link");
  QCOMPARE(Drawn(box), Ranges({before[1]}));  // the other paragraph's as ever

  QInputMethodEvent commit;
  commit.setCommitString(QStringLiteral("日本語"));
  QApplication::sendEvent(&box, &commit);
  QCOMPARE(box.toPlainText(), QStringLiteral("see 日本語http://x/y here\nnext http://a/b\n"));
  QCOMPARE(box.Document().Links().All(), Ranges({RangeOf(box, "http://x/y"), RangeOf(box, "http://a/b")}));
  QCOMPARE(Drawn(box), box.Document().Links().All());
  QVERIFY(!linkColourBetween(4, 7));
  QVERIFY(linkColourBetween(7, 17));

  // A composition in the address takes it into the mark, as typed text does.
  c.setPosition(RangeOf(box, "http://x/y").first + 4);
  box.setTextCursor(c);
  QInputMethodEvent inside(QStringLiteral("あ"), {});
  QApplication::sendEvent(&box, &inside);
  QCOMPARE(box.Document().Links().All(), Ranges({RangeOf(box, "http://x/y"), RangeOf(box, "http://a/b")}));
  QVERIFY(linkColourBetween(7, 18));
  QInputMethodEvent cancelled;  // the composition given up: nothing changes
  QApplication::sendEvent(&box, &cancelled);
  QCOMPARE(box.Document().Links().All(), Ranges({RangeOf(box, "http://x/y"), RangeOf(box, "http://a/b")}));
  QCOMPARE(Drawn(box), box.Document().Links().All());
}

void TextLinksTest::onlyLinksOnScreenAreDrawn() {
  CQLTextBox box;
  box.resize(300, 150);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QString text;
  for (int i = 0; i < 3000; ++i) text += QString("line %1 http://h/%1\n").arg(i);
  box.setPlainText(text);
  box.ShowLinks(true);
  box.Document().FinishMarking();
  QCOMPARE(box.Document().Links().All().size(), std::size_t(3000));
  Ranges drawn = Drawn(box);
  QVERIFY(!drawn.empty());
  QVERIFY(drawn.size() < 100);
  QCOMPARE(drawn.front(), box.Document().Links().All().front());
  // Scrolling to the end brings the last links in.
  box.verticalScrollBar()->setValue(box.verticalScrollBar()->maximum());
  QApplication::processEvents();
  drawn = Drawn(box);
  QVERIFY(!drawn.empty());
  QCOMPARE(drawn.back(), box.Document().Links().All().back());
  box.ShowLinks(false);
  QVERIFY(Drawn(box).empty());
}

// Loading a note replaces the document under the marks on screen: an empty
// note after one full of links, and back, with links shown, in a box on
// screen. The marks must never be rebuilt while the document changes (Qt
// frees their cursors while it holds them; valgrind sees the heap corrupted:
// the test runs under it too, see CMakeLists.txt).
void TextLinksTest::notesReplaceEachOtherWithLinksShown() {
  TempDir dir;
  std::string links;
  for (int i = 0; i < 40; ++i)
    links += "line " + std::to_string(i) + " https://example.com/" + std::to_string(i) +
             " me" + std::to_string(i) + "@example.org\r\n";
  const std::string full = dir.Write("links.txt", links);
  const std::string empty = dir.Write("empty.txt", "");
  CQLTextBox box;
  box.resize(400, 300);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.ShowLinks(true);
  for (int round = 0; round < 3; ++round) {
    box.LoadFile(full);
    QCOMPARE(box.Document().Links().All().size(), std::size_t(80));
    QVERIFY(!Drawn(box).empty());
    box.LoadFile(empty);
    QVERIFY(box.Document().Links().All().empty());
    QVERIFY(Drawn(box).empty());
    box.insertPlainText(QStringLiteral("typed http://x.org "));
    box.RefreshLinks();
    QCOMPARE(Drawn(box).size(), std::size_t(1));
  }
}

// A long note shows the links on screen at once and marks the rest from the
// event loop; edits made meanwhile, before and after where it has got to,
// leave every link marked where it is.
void TextLinksTest::aLongNoteIsMarkedFromTheScreenOnWhileItIsEdited() {
  CQLTextBox box;
  box.resize(400, 300);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QString text;
  for (int i = 0; i < 20000; ++i) text += QStringLiteral("line %1 http://h/%1 words\n").arg(i);
  box.setPlainText(text);
  box.ShowLinks(true);
  QVERIFY(!box.Document().MarkingDone());
  QVERIFY(box.Document().Links().All().size() < 20000);
  const Ranges drawn = Drawn(box);
  QVERIFY(!drawn.empty());  // the screen is marked at once
  QCOMPARE(drawn.front(), RangeOf(box, "http://h/0"));
  // Edits before and behind the place the marking has reached.
  QTextCursor c(box.document());
  c.setPosition(3);
  c.insertText(QStringLiteral("http://new.example/ "));
  c.setPosition(box.document()->characterCount() - 40);
  c.insertText(QStringLiteral("\nhttp://end.example/ \n"));
  QTRY_VERIFY(box.Document().MarkingDone());
  CQLTextBox reference;
  reference.setPlainText(box.toPlainText());
  reference.ShowLinks(true);
  reference.Document().FinishMarking();
  QVERIFY(box.Document().Links().All() == reference.Document().Links().All());
}

void TextLinksTest::refreshFindsNewLinks() {
  CQLTextBox box;
  box.setPlainText("plain ");
  box.ShowLinks(true);
  QVERIFY(box.Document().Links().All().empty());
  QVERIFY(box.CanRefreshLinks());
  QTextCursor c(box.document());
  c.movePosition(QTextCursor::End);
  box.setTextCursor(c);
  for (char ch : std::string("http://n")) QTest::keyClick(&box, ch);
  QVERIFY(box.Document().Links().All().empty());  // typing does not scan
  box.RefreshLinks();
  QCOMPARE(box.Document().Links().All(), Ranges({{6, 14}}));
}

void TextLinksTest::doubleClickOpensTheLinkOnce() {
  TempDir dir;
  std::string path = dir.Write("n.txt", "go http://a/b now");
  CQLTextBox box;
  box.Attach("textBox1", "/notes");
  OpenedLinks frame(box);
  box.resize(400, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.ShowLinks(true);
  box.LoadFile(path);

  QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, CharCentre(box, 6));
  QCOMPARE(frame.opened.size(), std::size_t(1));
  QCOMPARE(frame.opened[0].link, std::string("http://a/b"));
  QCOMPARE(frame.opened[0].document, path);
  QCOMPARE(frame.opened[0].kind, std::string("url"));
  QVERIFY(!box.textCursor().hasSelection());

  // Ordinary text: the word is selected, nothing opens.
  QTest::mouseDClick(box.viewport(), Qt::LeftButton, {}, CharCentre(box, 15));
  QCOMPARE(frame.opened.size(), std::size_t(1));
  QCOMPARE(box.textCursor().selectedText(), QString("now"));
}

void TextLinksTest::singleClickRemembersTheLink() {
  CQLTextBox box;
  box.Attach("textBox2", "/notes");
  OpenedLinks frame(box);
  box.resize(400, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.setPlainText("go http://a/b now");
  box.ShowLinks(true);
  QVERIFY(!box.CanOpenLink());  // nothing remembered, nothing selected
  QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, CharCentre(box, 8));
  QVERIFY(frame.opened.empty());
  QVERIFY(!box.textCursor().hasSelection());
  // A click elsewhere keeps what was remembered: a selection inside the
  // clicked link opens the whole link.
  QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, CharCentre(box, 15));
  QVERIFY(!box.textCursor().hasSelection());
  QVERIFY(!box.CanOpenLink());
  box.SelectRange(5, 3);
  QVERIFY(box.CanOpenLink());
  box.OpenLinkAtSelection();
  QCOMPARE(frame.opened.size(), std::size_t(1));
  QCOMPARE(frame.opened[0].link, std::string("http://a/b"));
}

void TextLinksTest::openLinkAtSelection() {
  CQLTextBox box;
  box.Attach("textBox1", "/notes");
  OpenedLinks frame(box);
  box.resize(400, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.setPlainText("see http://a and more\nme@ex.com");
  box.ShowLinks(true);
  QVERIFY(!box.CanOpenLink());  // no selection, no remembered link

  // A selected text is opened whole when it starts with a link.
  QTextCursor c(box.document());
  c.setPosition(4);
  c.setPosition(21, QTextCursor::KeepAnchor);
  box.setTextCursor(c);
  QVERIFY(box.CanOpenLink());
  box.OpenLinkAtSelection();
  QCOMPARE(frame.opened.size(), std::size_t(1));
  QCOMPARE(frame.opened[0].link, std::string("http://a and more"));

  // Not starting with a link: nothing opens.
  c.setPosition(0);
  c.setPosition(12, QTextCursor::KeepAnchor);
  box.setTextCursor(c);
  box.OpenLinkAtSelection();
  QCOMPARE(frame.opened.size(), std::size_t(1));

  // The caret inside a clicked link opens the whole link; a bare mail address
  // is of kind "mail".
  QTest::mouseClick(box.viewport(), Qt::LeftButton, {}, CharCentre(box, 25));
  QVERIFY(!box.textCursor().hasSelection());
  QVERIFY(box.CanOpenLink());
  box.OpenLinkAtSelection();
  QCOMPARE(frame.opened.size(), std::size_t(2));
  QCOMPARE(frame.opened[1].link, std::string("me@ex.com"));
  QCOMPARE(frame.opened[1].kind, std::string("mail"));
}

QTEST_MAIN(TextLinksTest)
#include "tst_textlinks.moc"
