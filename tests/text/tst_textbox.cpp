// The text box as the frame uses it: loading, saving and its questions,
// reloading on focus, the clipboard, select all, Shift+Down, drag selection,
// the context menu and the font.
#include <fcntl.h>
#include <sys/stat.h>

#include <QAbstractTextDocumentLayout>
#include <QTextLayout>
#include <QApplication>
#include <QClipboard>
#include <QFontDatabase>
#include <QContextMenuEvent>
#include <QMimeData>
#include <QLabel>
#include <QPushButton>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <chrono>
#include <filesystem>

#include "fs/FileIdentity.h"
#include "fs/FileOps.h"
#include "platform/ModalDialog.h"
#include "platform/Profile.h"
#include "support/PromptScript.h"
#include "support/TempDir.h"
#include "support/NoteBarParts.h"
#include "text/CQLTextBox.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "text/NoteActions.h"
#include "text/FontChooser.h"

namespace {

// Moves a file's time by some seconds, as another program's write would.
void Touch(const std::string& path, int seconds) {
  namespace fs = std::filesystem;
  // The shift is counted from the file's present time, not from now, so a negative value makes the
  // file look older. The tests call it right after a write because two writes close together may
  // otherwise carry the same time.
  fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(seconds));
}

// Paragraphs are joined by \n here, while GetText joins them by CR LF, so an expected string has
// to match the call it is compared with.
QString Shown(const CQLTextBox& box) { return box.toPlainText(); }

// The event goes straight to the box, so no window has to be active, and it is handled before
// sendEvent returns; the checks can follow on the next line.
void SendFocusIn(CQLTextBox& box) {
  QFocusEvent in(QEvent::FocusIn, Qt::ActiveWindowFocusReason);
  QApplication::sendEvent(&box, &in);
}

// Takes the middle between the caret before the character and the caret after it, in viewport
// coordinates. There must be a character at the position, and it must not be the last of a wrapped
// line, or the two carets stand on different lines and the x means nothing.
QPoint CharCentre(const CQLTextBox& box, int position) {
  QTextCursor a(box.document());
  a.setPosition(position);
  QTextCursor b(box.document());
  b.setPosition(position + 1);
  QRect ra = box.cursorRect(a), rb = box.cursorRect(b);
  return QPoint((ra.x() + rb.x()) / 2, ra.center().y());
}

// Counts wrapped lines from the top of the document, starting at 0: all lines of the paragraphs
// before, plus the line within the position's own paragraph. It reads the existing layout, so the
// box must have been laid out first.
int DisplayLine(const CQLTextBox& box, int position) {
  QTextBlock block = box.document()->findBlock(position);
  int line = 0;
  for (QTextBlock b = box.document()->firstBlock(); b != block; b = b.next())
    line += b.layout()->lineCount();
  // A layout counts from the start of its own paragraph, so the document position is made relative
  // to the block before it is looked up.
  return line + block.layout()->lineForTextPosition(position - block.position()).lineNumber();
}

}  // namespace

// Each test builds its own boxes and files, so the order of the slots does not matter. The
// clipboard is the one thing they share through the application, and every test that reads it
// fills it first.
class TextBoxTest : public QObject {
  Q_OBJECT

 private slots:
  void loadsAndSavesTheSameBytes();
  void scrollBarFollowsTheLoadedNote();
  void saveQuestionNamesTheFileOrTheManuscript();
  void deletedFileIsSavedBackToItsPlace();
  void failedLoadKeepsTheBoxAsItWas();
  void undecodableNoteIsReadOnlyAndNeverSaved();
  void unencodableTextIsNotSaved();
  void reloadsOnFocusWithoutUnsavedChanges();
  void aSaveOverAChangedFileAsksFirst();
  void aChangeOnDiskUnderUnsavedTextWaitsInTheBar();
  void theBarFitsInsideTheBoxBesideItsScrollBar();
  void ownSaveIsNotReloaded();
  void aKeptTextStaysModifiedWhateverIsUndone();
  // QTest finds the rows of a test by the name of its slot plus _data, so the two slots have to be
  // renamed together.
  void changesOnDiskAreToldByTheFilesIdentity_data();
  void changesOnDiskAreToldByTheFilesIdentity();
  void charactersComeBackAsTheyWere();
  void separatorsPutIntoABoxAreLineEndsInEveryNote();
  void clipboardGetsPlatformLineEndsAndWholeCharacters();
  void cutAndPlainPaste();
  void insertTextIsNotUndoable();
  void selectAllKeepsTheView();
  void shiftDownMovesOneDisplayLine();
  void shiftDownOnTheLastLineDoesNothing();
  void dragSelectsFromThePressedCharacter();
  void contextMenuGoesToTheOwner();
  void loadedFontAndEmptyFaceName();
};

void TextBoxTest::loadsAndSavesTheSameBytes() {
  TempDir dir;
  // Where a hex escape is followed by a letter that is also a hex digit, the literal is split, or
  // the compiler would read \xBFa as one escape. In the CP932 case 95 5C and 83 5C are two
  // characters whose second byte equals a backslash; only the third backslash is a real one.
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"crlf", "一\r\n二\r\n"},
      {"lf without final line end", "one\ntwo"},
      {"bom", "\xEF\xBB\xBF" "a\r\nb"},
      {"cp932 with 0x5C trail bytes", "\x95\x5C\x83\x5C\\\r\n"},
  };
  for (const auto& c : cases) {
    std::string path = dir.Write("n.txt", c.bytes);
    CQLTextBox box;
    box.LoadFile(path);
    QCOMPARE(box.FilePath(), path);
    QVERIFY(!box.IsModified());
    // Typing and removing it again leaves the text as it was, but modified.
    QTest::keyClick(&box, Qt::Key_X);
    QTest::keyClick(&box, Qt::Key_Backspace);
    QVERIFY2(box.IsModified(), c.name);
    // A save that wrote nothing would leave the bytes of dir.Write in place and still pass the
    // comparison below. That is why the box is first made to count as modified.
    NoteActions::SaveIfModifiedSilently(box);
    QVERIFY2(!box.IsModified(), c.name);
    QCOMPARE(TempDir::Read(path), c.bytes);
  }
  // The text as the frame sees it: CR LF between paragraphs.
  std::string path = dir.Write("lf.txt", "a\nあ");
  CQLTextBox box;
  box.LoadFile(path);
  // The file has a bare LF, yet the text is given with CR LF. The file's own line end is therefore
  // kept apart from the text and put back on saving, as the LF case above shows.
  QCOMPARE(box.GetText(), std::string("a\r\nあ"));
}

// The width the first paragraph is wrapped at.
qreal LayoutWidth(CQLTextBox& box) {
  const QTextBlock first = box.document()->firstBlock();
  box.document()->documentLayout()->blockBoundingRect(first);  // lays it out
  // The width of a line is the room the layout gave it, not the length of its words, so even a
  // short note tells whether the scroll bar took space. With no line laid out the result is -1,
  // which the caller's check for a positive width catches.
  return first.layout()->lineCount() > 0 ? first.layout()->lineAt(0).width() : -1;
}

// Loading puts the vertical bar up before the text goes in (so a long note is
// laid out once, at its final width); afterwards the bar is there exactly when
// the note needs it, and the box's policy is as it was.
void TextBoxTest::scrollBarFollowsTheLoadedNote() {
  TempDir dir;
  std::string longNote(3000, 'w');  // a first paragraph that wraps
  longNote += "\r\n";
  for (int i = 0; i < 2000; ++i) longNote += "line " + std::to_string(i) + "\r\n";
  const std::string longPath = dir.Write("long.txt", longNote);
  const std::string shortPath = dir.Write("short.txt", "one line");
  // Laid out as in a box whose bar is always there.
  CQLTextBox reference;
  reference.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  reference.resize(300, 200);
  reference.show();
  QVERIFY(QTest::qWaitForWindowExposed(&reference));
  reference.LoadFile(longPath);
  QApplication::processEvents();
  const qreal narrow = LayoutWidth(reference);
  // The same window now measures the other width: with a short note and the bar only as needed,
  // the bar goes and the text gets its room.
  reference.LoadFile(shortPath);
  reference.setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  QApplication::processEvents();
  const qreal wide = LayoutWidth(reference);
  // If the bar took no room in the current style, both widths would be equal and the comparisons
  // below would prove nothing.
  QVERIFY(narrow > 0 && wide > narrow);

  CQLTextBox box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  // isVisibleTo asks whether the bar itself is hidden inside the box, whatever the state of the
  // window around it.
  QVERIFY(!box.verticalScrollBar()->isVisibleTo(&box));
  box.LoadFile(longPath);
  QApplication::processEvents();
  QCOMPARE(box.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  QVERIFY(box.verticalScrollBar()->isVisibleTo(&box));
  QVERIFY(box.verticalScrollBar()->maximum() > 0);
  // The long first paragraph and 2000 numbered lines make 2001; the CR LF at the end opens one
  // more, empty paragraph, which gives 2002.
  QCOMPARE(box.document()->blockCount(), 2002);
  QCOMPARE(LayoutWidth(box), narrow);
  box.LoadFile(shortPath);
  QApplication::processEvents();
  QCOMPARE(box.verticalScrollBarPolicy(), Qt::ScrollBarAsNeeded);
  QVERIFY(!box.verticalScrollBar()->isVisibleTo(&box));
  QCOMPARE(box.GetText(), std::string("one line"));
  QCOMPARE(LayoutWidth(box), wide);
  // A box told to keep its bar keeps it through a short note.
  box.setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // The long note comes first so that the bar is really in use before the short note could take it
  // away.
  box.LoadFile(longPath);
  box.LoadFile(shortPath);
  QApplication::processEvents();
  QCOMPARE(box.verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
  QVERIFY(box.verticalScrollBar()->isVisibleTo(&box));
}

void TextBoxTest::saveQuestionNamesTheFileOrTheManuscript() {
  TempDir dir;
  std::string path = dir.Write("sub/note.txt", "x");
  CQLTextBox box;
  CQLTextBox& ref = box;
  ref.LoadFile(path);
  // After loading, the caret stands at the start, so the text becomes "new x".
  ref.InsertText("new ");

  // The script stands in for the person at the screen: answers queued with Answer are used up in
  // order, and Asked keeps caption, text, buttons and owner window of each question.
  PromptScript script(&box);
  script.Answer(Prompt::IDNO);
  NoteActions::SaveIfModifiedAsk(ref);
  QCOMPARE(script.Asked().size(), std::size_t(1));
  QCOMPARE(script.Asked()[0].caption, std::string("ファイルの保存"));
  // The file lies in the folder sub, but the question shows only the last part of the path.
  QCOMPARE(script.Asked()[0].text, std::string("ファイル note.txt は変更されています。保存しますか？"));
  QCOMPARE(script.Asked()[0].buttons, int(Prompt::YesNo));
  QCOMPARE(script.Asked()[0].window, static_cast<Prompt::Window>(&box));
  QVERIFY(box.IsModified());  // No keeps the text modified
  QCOMPARE(TempDir::Read(path), std::string("x"));

  // Forgets the recorded question, so the count below starts from zero again. The text is still
  // modified after the No, which is what lets the next call ask.
  script.Clear();
  script.Answer(Prompt::IDYES);
  NoteActions::SaveIfModified(ref, "原稿");
  QCOMPARE(script.Asked().size(), std::size_t(1));
  QCOMPARE(script.Asked()[0].text, std::string("原稿 は変更されています。保存しますか？"));
  QVERIFY(!box.IsModified());
  QCOMPARE(TempDir::Read(path), std::string("new x"));

  // Nothing modified: nothing asked.
  script.Clear();
  NoteActions::SaveIfModifiedAsk(ref);
  QVERIFY(script.Asked().empty());
}

// A note another program deleted while it was edited: its text goes back to
// its place (its folder is still there), asked about as any modified note.
void TextBoxTest::deletedFileIsSavedBackToItsPlace() {
  TempDir dir;
  std::string path = dir.Write("note.txt", "x");
  CQLTextBox box;
  box.LoadFile(path);
  box.InsertText("y");
  std::filesystem::remove(path);
  PromptScript script(&box);
  script.Answer(Prompt::IDYES);
  QVERIFY(NoteActions::SaveIfModifiedAsk(box));
  QCOMPARE(script.Asked().size(), std::size_t(1));
  QCOMPARE(script.Asked()[0].caption, std::string("ファイルの保存"));
  QCOMPARE(TempDir::Read(path), std::string("yx"));
  QVERIFY(!box.IsModified());

  box.InsertText("z");
  std::filesystem::remove(path);
  // The caret stayed behind the y, so z lands between y and x. The count of questions remains at
  // the one from the first half: this save writes the missing file anew without asking.
  QVERIFY(NoteActions::SaveIfModifiedSilently(box));
  QCOMPARE(script.Asked().size(), std::size_t(1));
  QCOMPARE(TempDir::Read(path), std::string("yzx"));
}

void TextBoxTest::failedLoadKeepsTheBoxAsItWas() {
  TempDir dir;
  std::string first = dir.Write("first.txt", "first");
  CQLTextBox box;
  box.LoadFile(first);
  box.InsertText("edited ");
  // Kept to show that a failed load leaves the remembered file state alone too. With the path of
  // one file and the time of another, the next focus would compare the wrong things.
  const DateTime time = box.Document().File().Time();

  PromptScript script(&box);
  script.Answer(Prompt::IDOK);
  box.LoadFile(dir / "missing.txt");
  QCOMPARE(script.Asked().size(), std::size_t(1));
  QCOMPARE(script.Asked()[0].caption, std::string("エラー"));
  QVERIFY(script.Asked()[0].text.find("missing.txt") != std::string::npos);
  QCOMPARE(box.FilePath(), first);
  QVERIFY(box.Document().File().Time() == time);
  QCOMPARE(Shown(box), QString("edited first"));
  QVERIFY(box.IsModified());

  // A note with more characters than a box holds is refused, never cut.
  std::string big = dir.Write("big.txt", std::string(notefile::kMaxChars + 1, 'a'));
  // The note is one character over the limit, the smallest that must be refused. The script was
  // not cleared, so this question is the second in the record.
  script.Answer(Prompt::IDOK);
  box.LoadFile(big);
  QCOMPARE(script.Asked().size(), std::size_t(2));
  QCOMPARE(script.Asked()[1].caption, std::string("ファイルを開けません"));
  QCOMPARE(script.Asked()[1].text, "ファイル " + big +
                                       " は大きすぎるため開けません。開けるのは 16,777,215 "
                                       "文字までです。");
  QCOMPARE(box.FilePath(), first);
  QCOMPARE(Shown(box), QString("edited first"));

  // A later save writes the text to its own file, not to the one that failed.
  NoteActions::SaveIfModifiedSilently(box);
  QCOMPARE(TempDir::Read(first), std::string("edited first"));
  // Read gives "<missing>" for a file that does not exist, so this shows that the save did not
  // create the file whose load failed.
  QCOMPARE(TempDir::Read(dir / "missing.txt"), std::string("<missing>"));
}

void TextBoxTest::undecodableNoteIsReadOnlyAndNeverSaved() {
  TempDir dir;
  // The bytes FF and FE occur in no UTF-8 text, so the note cannot be read as it stands although
  // its beginning is plain ASCII.
  std::string path = dir.Write("bad.txt", "ok\xFF\xFE");
  CQLTextBox box;
  PromptScript script(&box);
  // One answer is for the notice at loading, the other for the refusal at saving.
  script.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
  box.LoadFile(path);
  QCOMPARE(script.Asked().size(), std::size_t(1));
  QCOMPARE(script.Asked()[0].caption, std::string("読み取り専用"));
  QVERIFY(script.Asked()[0].text.find("bad.txt") != std::string::npos);
  QVERIFY(box.IsReadOnlyNote());
  QVERIFY(box.isReadOnly());
  QCOMPARE(box.FilePath(), path);
  // Qt's read-only flag stops the user's editing but not changes made by code, so InsertText is
  // tried on its own; the box must stay unmodified.
  box.InsertText("lost");
  QVERIFY(!box.IsModified());
  // SaveFile is called directly because the box is unmodified. The refusal has to come from the
  // save itself, not from there being nothing to save.
  NoteActions::SaveFile(box, path);
  QCOMPARE(script.Asked().size(), std::size_t(2));
  QCOMPARE(script.Asked()[1].caption, std::string("ファイルを保存できません"));
  QCOMPARE(TempDir::Read(path), std::string("ok\xFF\xFE"));
}

void TextBoxTest::unencodableTextIsNotSaved() {
  TempDir dir;
  std::string path = dir.Write("sjis.txt", "\x95\x5C");
  CQLTextBox box;
  box.LoadFile(path);
  // 95 cannot begin a UTF-8 character, so the two bytes are taken as one CP932 character. The
  // encoding found here is the one the save must use.
  QCOMPARE(box.Document().File().Format().encoding, notefile::Encoding::Cp932);
  box.InsertText("\xF0\x9F\x98\x80");  // no such character in CP932
  PromptScript script(&box);
  script.Answer(Prompt::IDOK);
  // Silent means only that the save is not asked about; a failure is still reported. The box stays
  // modified, so the text is not taken for saved.
  NoteActions::SaveIfModifiedSilently(box);
  QCOMPARE(script.Asked().size(), std::size_t(1));
  QVERIFY(script.Asked()[0].text.find("Shift_JIS") != std::string::npos);
  QVERIFY(box.IsModified());
  QCOMPARE(TempDir::Read(path), std::string("\x95\x5C"));
}

void TextBoxTest::reloadsOnFocusWithoutUnsavedChanges() {
  TempDir dir;
  std::string path = dir.Write("n.txt", "old");
  CQLTextBox box;
  box.LoadFile(path);
  dir.Write("n.txt", "new");
  Touch(path, 10);
  PromptScript script(&box);
  SendFocusIn(box);
  QVERIFY(box.IsFocused());
  QVERIFY(script.Asked().empty());
  QCOMPARE(Shown(box), QString("new"));
  QVERIFY(!box.IsModified());
  // The reload must also take over the new time. If the old one were kept, each later focus would
  // find the same change again.
  QVERIFY(box.Document().File().Time() == File::GetLastWriteTime(path));

  // A deleted file is not reloaded; the box keeps its text.
  std::filesystem::remove(path);
  // With the file gone there is nothing to read, and the text in the box may be the last copy.
  SendFocusIn(box);
  QCOMPARE(Shown(box), QString("new"));
}

// Unsaved text is never replaced and nothing asks: the bar above the text
// says what happened and waits; keys typed meanwhile stay in the box.
void TextBoxTest::aChangeOnDiskUnderUnsavedTextWaitsInTheBar() {
  TempDir dir;
  std::string path = dir.Write("n.txt", "old");
  CQLTextBox box;
  box.LoadFile(path);
  box.InsertText("mine ");
  dir.Write("n.txt", "theirs");
  Touch(path, 10);

  PromptScript script(&box);
  SendFocusIn(box);
  QVERIFY(script.Asked().empty());
  QVERIFY(box.Bar().IsShown());
  QCOMPARE(BarMessage(box.Bar()),
           QStringLiteral("ファイル n.txt はほかのプログラムで変更されています。保存していない変更を破棄"
                          "して読み込み直すか、このまま編集を続けるかを選んでください。"));
  QStringList buttons;
  for (QPushButton* b : BarButtons(box.Bar())) buttons << b->text();
  QCOMPARE(buttons, (QStringList{"読み込み直す", "このまま編集を続ける"}));
  // No button may have the focus or be the default, or the Return typed below would press it
  // instead of starting a new line.
  for (QPushButton* b : BarButtons(box.Bar())) QVERIFY(!b->hasFocus() && !b->isDefault());
  QTest::keyClicks(&box, "y n");
  QTest::keyClick(&box, Qt::Key_Return);
  // The caret stood behind "mine ", so the keys and the line break land there, ahead of the loaded
  // "old".
  QCOMPARE(Shown(box), QString("mine y n\nold"));
  QVERIFY(box.IsModified());
  QVERIFY(box.Bar().IsShown());

  // Kept: the bar goes; the file's state is known, and the text saves over it
  // without another word.
  BarButtons(box.Bar())[1]->click();
  QVERIFY(!box.Bar().IsShown());
  // A second focus finds the file just as it was when the user chose to keep the text, so the bar
  // must not come back for the same change.
  SendFocusIn(box);
  QVERIFY(!box.Bar().IsShown());
  QVERIFY(NoteActions::SaveIfModifiedSilently(box));
  // The loaded file had no line end to follow; the line break typed into it is written as CR LF.
  QCOMPARE(TempDir::Read(path), std::string("mine y n\r\nold"));
  QVERIFY(script.Asked().empty());

  // Changed again, and reloaded by choice.
  box.InsertText("more ");
  dir.Write("n.txt", "theirs again");
  Touch(path, 20);
  SendFocusIn(box);
  QVERIFY(box.Bar().IsShown());
  BarButtons(box.Bar())[0]->click();
  QCOMPARE(Shown(box), QString("theirs again"));
  QVERIFY(!box.IsModified());
  QVERIFY(!box.Bar().IsShown());
  QVERIFY(script.Asked().empty());
}

// While the bar is up, a save asks before it writes over the other
// program's text; No keeps both.
void TextBoxTest::aSaveOverAChangedFileAsksFirst() {
  TempDir dir;
  std::string path = dir.Write("n.txt", "old");
  CQLTextBox box;
  box.LoadFile(path);
  box.InsertText("mine ");
  dir.Write("n.txt", "theirs");
  Touch(path, 10);
  SendFocusIn(box);
  QVERIFY(box.Bar().IsShown());
  PromptScript script(&box);
  // The first save is answered No, the second Yes. The script is made after the focus event, so it
  // holds only what the saves ask.
  script.Answer(Prompt::IDNO).Answer(Prompt::IDYES);
  // The result is false when the user says No, so a caller can tell that the text is still
  // unsaved. File, modified state and bar all stay as they were, and the next save asks again.
  QVERIFY(!NoteActions::SaveIfModifiedSilently(box));
  QCOMPARE(script.Asked().size(), std::size_t(1));
  QCOMPARE(script.Asked()[0].caption, std::string("ファイルの上書き"));
  QCOMPARE(script.Asked()[0].text,
           std::string("ファイル n.txt はほかのプログラムで変更されています。その変更に上書きして保存しますか？"));
  QCOMPARE(script.Asked()[0].buttons, int(Prompt::YesNo));
  QCOMPARE(TempDir::Read(path), std::string("theirs"));
  QVERIFY(box.IsModified());
  QVERIFY(box.Bar().IsShown());
  QVERIFY(NoteActions::SaveIfModifiedSilently(box));
  QCOMPARE(TempDir::Read(path), std::string("mine old"));
  QVERIFY(!box.Bar().IsShown());
}

// Keeping the text over a changed file: it is no longer the file's at any
// step of its undo, so undoing every edit must not make the box count as
// saved (it would close without a question, showing a text the file no
// longer holds).
void TextBoxTest::aKeptTextStaysModifiedWhateverIsUndone() {
  TempDir dir;
  std::string path = dir.Write("n.txt", "old");
  CQLTextBox box;
  box.LoadFile(path);
  // insertPlainText leaves an undo step, which InsertText does not. With InsertText there would be
  // nothing to undo and the loop below would not run.
  box.insertPlainText("mine ");
  dir.Write("n.txt", "theirs");
  Touch(path, 10);
  SendFocusIn(box);
  QVERIFY(box.Bar().IsShown());
  BarButtons(box.Bar())[1]->click();
  while (box.CanUndo()) box.Undo();
  // The text is again the one that was loaded, which Qt's own undo state would count as
  // unmodified, but the file now holds "theirs".
  QCOMPARE(Shown(box), QString("old"));
  QVERIFY(box.IsModified());
}

void TextBoxTest::ownSaveIsNotReloaded() {
  TempDir dir;
  std::string path = dir.Write("n.txt", "a");
  // The file is made older before it is loaded, so the save is sure to give it a different time. A
  // box that went on remembering the loaded time would then take its own save for a change by
  // another program.
  Touch(path, -100);
  CQLTextBox box;
  box.LoadFile(path);
  box.InsertText("b");
  NoteActions::SaveIfModifiedSilently(box);
  QVERIFY(box.Document().File().Time() == File::GetLastWriteTime(path));
  // An unsaved edit is present when the focus comes, so a mistaken reload would show as a lost c.
  // Each insertion goes in at the caret: b before a, then c behind b, which gives "bca".
  box.InsertText("c");
  PromptScript script(&box);
  SendFocusIn(box);
  QVERIFY(script.Asked().empty());
  QCOMPARE(Shown(box), QString("bca"));
}

void TextBoxTest::changesOnDiskAreToldByTheFilesIdentity_data() {
  QTest::addColumn<int>("seconds");  // moved from the time of the note as loaded
  QTest::addColumn<int>("nanoseconds");
  QTest::newRow("within the same second") << 0 << 1;
  QTest::newRow("a backup copied back with its older time") << -3600 << 0;
}

// Any change of the file is seen, not only a later time: another program
// writing within the second of the load, or an older copy put back.
void TextBoxTest::changesOnDiskAreToldByTheFilesIdentity() {
  QFETCH(int, seconds);
  QFETCH(int, nanoseconds);
  TempDir dir;
  const std::string path = dir.Write("n.txt", "old");
  CQLTextBox box;
  box.LoadFile(path);
  const FileIdentity loaded = box.Document().File().Identity().file;
  // Both texts are three bytes long, so the size of the file cannot give the change away.
  dir.Write("n.txt", "new");
  // The write above set the time to now, so it is set again here to the exact value of the row.
  // The first entry is the access time, which UTIME_OMIT leaves alone; the second is the time of
  // the last change.
  struct timespec times[2] = {{0, UTIME_OMIT}, {loaded.seconds + seconds, loaded.nanoseconds}};
  // Keeps the moved time within the same second. From 5 the nanoseconds go to 6; from 999999999
  // one more would reach a full second, so they go down to 999999998 instead.
  if (nanoseconds != 0)
    times[1] = loaded.nanoseconds + nanoseconds < 1000000000
                   ? timespec{loaded.seconds, loaded.nanoseconds + nanoseconds}
                   : timespec{loaded.seconds, loaded.nanoseconds - nanoseconds};
  QCOMPARE(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
  PromptScript script(&box);
  SendFocusIn(box);
  QVERIFY(script.Asked().empty());
  QCOMPARE(Shown(box), QString("new"));
  // The box must now hold the identity of the file as it is on disk, or the next focus would
  // reload it once more.
  QCOMPARE(box.Document().File().Identity().file, FileIdentity::Of(path));
}

// A note's characters come back exactly, whatever the document does with
// them; where it would change them, the note opens read-only and says why.
void TextBoxTest::charactersComeBackAsTheyWere() {
  TempDir dir;
  // A second byte-order mark is a character of the text.
  const std::string twoMarks = "\xEF\xBB\xBF\xEF\xBB\xBF" "first\r\nsecond\r\n";
  const std::string path = dir.Write("marks.txt", twoMarks);
  CQLTextBox box;
  box.LoadFile(path);
  QVERIFY(!box.IsReadOnlyNote());
  // The note ends in CR LF, so the end is an empty last paragraph and "third" is added without
  // touching the bytes before it, the second mark included.
  box.moveCursor(QTextCursor::End);
  box.insertPlainText(QStringLiteral("third"));
  QVERIFY(NoteActions::SaveFile(box, path));
  QCOMPARE(TempDir::Read(path), twoMarks + "third");

  // Characters the document takes as structure: read-only, with the reason.
  struct {
    const char* name;
    std::string bytes;
  } cases[] = {{"frame mark", "a \xEF\xB7\x90 b\r\n"},
               {"paragraph separator", "a\xE2\x80\xA9" "b"},
               {"frame mark in a long note", std::string()}};
  for (int i = 0; i < 17000; ++i)
    cases[2].bytes += (i == 100 ? "line \xEF\xB7\x91" : "line ") + std::to_string(i) + "\r\n";
  for (const auto& c : cases) {
    const std::string note = dir.Write("reserved.txt", c.bytes);
    CQLTextBox reserved;
    PromptScript script(&reserved);
    // The first answer is for the notice at loading and the second for the refused save.
    // InsertText in between returns false without asking anything.
    script.Answer(Prompt::IDOK).Answer(Prompt::IDOK);
    reserved.LoadFile(note);
    QVERIFY2(reserved.IsReadOnlyNote(), c.name);
    QCOMPARE(script.Asked().size(), std::size_t(1));
    QCOMPARE(script.Asked()[0].caption, std::string("読み取り専用"));
    QCOMPARE(script.Asked()[0].text,
             "ファイル " + note +
                 " には編集欄で扱えない文字 (U+2029、U+FDD0 または U+FDD1) があるため、読み取り専用"
                 "で開きました。保存はできません。");
    QVERIFY2(!reserved.InsertText("x"), c.name);
    QVERIFY2(!NoteActions::SaveFile(reserved, note), c.name);
    QCOMPARE(TempDir::Read(note), c.bytes);
  }
}

// U+2028, U+2029 and the frame marks in text pasted, dropped or transferred
// into a box are line ends, shown and written as such, in a short note and in
// a long one alike.
void TextBoxTest::separatorsPutIntoABoxAreLineEndsInEveryNote() {
  TempDir dir;
  std::string longNote;
  for (int i = 0; i < 17000; ++i) longNote += "line " + std::to_string(i) + "\r\n";
  for (const std::string& original : {std::string("short\r\n"), longNote}) {
    const std::string path = dir.Write("n.txt", original);
    CQLTextBox box;
    box.LoadFile(path);
    box.moveCursor(QTextCursor::Start);
    QGuiApplication::clipboard()->setText(QString::fromUtf8("a\u2028b\u2029c\uFDD0d"));
    box.Paste();
    // The literal is split before f, which would otherwise be read as part of the hex escape.
    QVERIFY(box.InsertText("e\xE2\x80\xA8" "f"));
    QMimeData dropped;
    dropped.setText(QString::fromUtf8("g\u2028h"));
    // Dropped at the top left of the view: the note's start.
    box.verticalScrollBar()->setValue(0);
    // The drop is played by hand: enter first, as in a real drag, then the drop, both sent to the
    // viewport, where a scroll area receives its mouse and drag events.
    QDragEnterEvent enter(QPoint(1, 1), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &enter);
    QDropEvent drop(QPointF(1, 1), Qt::CopyAction, &dropped, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(box.viewport(), &drop);
    QVERIFY(NoteActions::SaveFile(box, path));
    const std::string saved = TempDir::Read(path);
    for (const char* piece : {"a\r\nb\r\nc\r\nd", "e\r\nf", "g\r\nh"})
      QVERIFY2(saved.find(piece) != std::string::npos, piece);
    // These are U+2028, U+2029 and U+FDD0 in UTF-8. Finding the pieces with CR LF is not enough,
    // since a separator could have been kept elsewhere in the file.
    for (const char* separator : {"\xE2\x80\xA8", "\xE2\x80\xA9", "\xEF\xB7\x90"})
      QVERIFY(saved.find(separator) == std::string::npos);
    QCOMPARE(saved, box.GetText());
  }
}

void TextBoxTest::clipboardGetsPlatformLineEndsAndWholeCharacters() {
  CQLTextBox box;
  box.setPlainText("first\nsecond");
  box.SelectAll();
  // The same line break has three forms: CR in the selected text, LF on the clipboard here, and CR
  // LF in GetText.
  QCOMPARE(box.GetSelectedText(), std::string("first\rsecond"));
  box.Copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("first\nsecond"));

  box.setPlainText("xあい");
  QTextCursor c(box.document());
  c.setPosition(0);
  // Positions count characters of the document, not bytes. あ is three bytes in UTF-8, so an end at
  // 2 treated as a byte offset would cut it apart.
  c.setPosition(2, QTextCursor::KeepAnchor);
  box.setTextCursor(c);
  box.Copy();
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("xあ"));
  QCOMPARE(box.GetSelectedText(), std::string("xあ"));
}

void TextBoxTest::cutAndPlainPaste() {
  CQLTextBox box;
  box.setPlainText("abc");
  QTextCursor c(box.document());
  c.setPosition(1);
  c.setPosition(2, QTextCursor::KeepAnchor);
  box.setTextCursor(c);
  QVERIFY(box.HasSelection());
  box.Cut();
  QCOMPARE(Shown(box), QString("ac"));
  QCOMPARE(QGuiApplication::clipboard()->text(), QString("b"));
  QVERIFY(box.CanUndo());

  // The clipboard takes ownership of the data, so it is made with new and not deleted here. It
  // offers both HTML and plain text, and Paste has to choose the plain one.
  auto* data = new QMimeData;
  data->setHtml("<b>bold</b>");
  data->setText("one\r\ntwo");
  QGuiApplication::clipboard()->setMimeData(data);
  QVERIFY(box.CanPaste());
  box.Paste();
  QCOMPARE(Shown(box), QString("aone\ntwoc"));
  QCOMPARE(box.document()->blockCount(), 2);
  // The last paragraph ends in pasted text, so a weight that differs from the first would mean
  // that the bold of the HTML came through.
  QCOMPARE(box.document()->firstBlock().charFormat().fontWeight(),
           box.document()->lastBlock().charFormat().fontWeight());
  // One undo takes back the whole paste, both lines of it, and leaves the cut before it in place.
  box.Undo();
  QCOMPARE(Shown(box), QString("ac"));
}

void TextBoxTest::insertTextIsNotUndoable() {
  CQLTextBox box;
  box.setPlainText("ab");
  QTextCursor c(box.document());
  c.setPosition(1);
  box.setTextCursor(c);
  box.InsertText("x\r\ny");
  QCOMPARE(Shown(box), QString("ax\nyb"));
  QVERIFY(box.IsModified());
  // The insertion marks the box as modified but leaves no undo step. Tests that need something to
  // undo must therefore type or use insertPlainText.
  QVERIFY(!box.CanUndo());
}

void TextBoxTest::selectAllKeepsTheView() {
  CQLTextBox box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  QStringList lines;
  for (int i = 0; i < 500; ++i) lines << QString("line %1").arg(i);
  box.setPlainText(lines.join('\n'));
  QScrollBar* bar = box.verticalScrollBar();
  // Halfway down, a jump to either end of the text would change the value of the bar.
  bar->setValue(bar->maximum() / 2);
  const int before = bar->value();
  QVERIFY(before > 0);
  box.SelectAll();
  QCOMPARE(bar->value(), before);
  QCOMPARE(box.textCursor().selectionStart(), 0);
  // characterCount includes the separator that ends the last paragraph, so the last caret position
  // is one less.
  QCOMPARE(box.textCursor().selectionEnd(), box.document()->characterCount() - 1);
}

void TextBoxTest::shiftDownMovesOneDisplayLine() {
  CQLTextBox box;
  box.resize(300, 400);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.setPlainText(QString("word ").repeated(120) + "\nend");
  // At least four lines ensure that two steps down from the first stay inside this paragraph, so a
  // move by whole paragraphs would be noticed.
  QVERIFY(box.document()->firstBlock().layout()->lineCount() >= 4);
  QTextCursor c(box.document());
  c.setPosition(7);
  box.setTextCursor(c);
  const int x = box.cursorRect().x();

  QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(box.textCursor().anchor(), 7);
  QCOMPARE(DisplayLine(box, box.textCursor().position()), 1);
  QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
  QCOMPARE(box.textCursor().anchor(), 7);
  QCOMPARE(DisplayLine(box, box.textCursor().position()), 2);
  // Below the starting column (within one character).
  QVERIFY(qAbs(box.cursorRect().x() - x) <= box.fontMetrics().horizontalAdvance('w'));
}

void TextBoxTest::shiftDownOnTheLastLineDoesNothing() {
  CQLTextBox box;
  box.resize(300, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.setPlainText("first\nlast line");
  QTextCursor c(box.document());
  // "first" and its line break take positions 0 to 5, so 8 lies behind "la" in the last line. The
  // caret must stay there and not run on to the end of the text.
  c.setPosition(8);
  box.setTextCursor(c);
  QTest::keyClick(&box, Qt::Key_Down, Qt::ShiftModifier);
  QVERIFY(!box.textCursor().hasSelection());
  QCOMPARE(box.textCursor().position(), 8);
}

void TextBoxTest::dragSelectsFromThePressedCharacter() {
  CQLTextBox box;
  box.resize(400, 200);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  box.setPlainText("alpha beta gamma");
  QWidget* vp = box.viewport();
  // Position 8 is the t of "beta". One pixel left of its middle makes the nearest caret the one
  // before the t, so the selection must start at 8 and not at the word's beginning.
  const QPoint from = CharCentre(box, 8) - QPoint(1, 0);  // inside "beta"
  const QPoint to = CharCentre(box, 13);                  // inside "gamma"
  QMouseEvent press(QEvent::MouseButtonPress, from, vp->mapToGlobal(from), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &press);
  // A move is caused by no button but must report the left one as held; without that it is no
  // drag. The selection then runs from 8 to 13, which is "ta ga".
  QMouseEvent move(QEvent::MouseMove, to, vp->mapToGlobal(to), Qt::NoButton, Qt::LeftButton,
                   Qt::NoModifier);
  QApplication::sendEvent(vp, &move);
  QMouseEvent release(QEvent::MouseButtonRelease, to, vp->mapToGlobal(to), Qt::LeftButton,
                      Qt::NoButton, Qt::NoModifier);
  QApplication::sendEvent(vp, &release);
  QCOMPARE(box.textCursor().selectionStart(), 8);
  QCOMPARE(box.textCursor().selectionEnd(), 13);
}

void TextBoxTest::contextMenuGoesToTheOwner() {
  CQLTextBox box;
  std::vector<QPoint> menus;
  QObject::connect(&box, &CQLTextBox::contextMenuRequested,
                   [&](const QPoint& at) { menus.push_back(at); });
  box.resize(200, 100);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  // The global point does not match where the window really is, so the test can tell that the
  // signal passes on the event's global position and not one worked out from the local point.
  QContextMenuEvent unattached(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(105, 205));
  QApplication::sendEvent(box.viewport(), &unattached);
  QVERIFY(menus.empty());

  box.Attach("textBox2", "/notes");
  QContextMenuEvent mouse(QContextMenuEvent::Mouse, QPoint(5, 5), QPoint(105, 205));
  QApplication::sendEvent(box.viewport(), &mouse);
  QCOMPARE(menus.size(), std::size_t(1));
  QCOMPARE(menus[0], QPoint(105, 205));
  QContextMenuEvent key(QContextMenuEvent::Keyboard, QPoint(0, 0), box.mapToGlobal(QPoint(0, 0)));
  QApplication::sendEvent(box.viewport(), &key);
  QCOMPARE(menus.size(), std::size_t(2));
  // For a menu opened by the keyboard the event's own point is not passed on; the owner gets the
  // point one pixel above and left of the box's corner.
  QCOMPARE(menus[1], box.mapToGlobal(QPoint(-1, -1)));

  // Under this name the same mouse event no longer reaches the owner, so the count stays at two:
  // it depends on the attached name whether a menu is asked for.
  box.Attach("other", "/notes");
  QApplication::sendEvent(box.viewport(), &mouse);
  QCOMPARE(menus.size(), std::size_t(2));
}

void TextBoxTest::loadedFontAndEmptyFaceName() {
  TempDir dir;
  const std::string ini = dir.Write("s.qli",
                                    "[Font]\nEffects=2\nHeight=280\nTextColor=65280\n"
                                    "CharSet=0\nPitchAndFamily=0\nFaceName=Serif\n"
                                    "[Empty]\nEffects=1\nHeight=400\nFaceName=\n");
  CQLTextBox box;
  // The expected values follow from the section: Height 280 gives 14 points, 20 units to a point;
  // Effects 2 is italic; TextColor 65280 is 255 times 256, which is full green.
  box.SetTextFont({textfont::Read(ini, "Font"), false});
  QVERIFY(!box.Font().changed);
  QCOMPARE(box.font().family(), QString("Serif"));
  QVERIFY(box.font().italic());
  QCOMPARE(box.font().pointSizeF(), 14.0);
  QCOMPARE(box.palette().color(QPalette::Text), QColor(0, 255, 0));
  // An empty face name discards the whole section, not just the name. Height 400 would be 20
  // points and Effects 1 would be bold, yet the box gets the default format with 12 points and no
  // bold.
  box.SetTextFont({textfont::Read(ini, "Empty"), false});
  QVERIFY(box.Font().format == TextFont::DefaultFormat());
  QCOMPARE(box.font().pointSizeF(), 12.0);
  QVERIFY(!box.font().bold());
}

// The bar above a note long enough to scroll lies inside the box at any
// width: beside the scroll bar, never under it; its message wraps, a long
// path too, and is whole; its buttons are whole, on a second row where one
// row is too narrow; the text begins below it.
void TextBoxTest::theBarFitsInsideTheBoxBesideItsScrollBar() {
  CQLTextBox box;
  QString text;
  for (int i = 0; i < 300; ++i) text += QStringLiteral("長いノートの %1 行目 line of a note that scrolls\n").arg(i);
  box.setPlainText(text);
  box.resize(800, 300);
  box.show();
  QVERIFY(QTest::qWaitForWindowExposed(&box));
  // The 120 letters have no space to break at, so the message fits a narrow box only if it can be
  // broken inside the path.
  const QString message = QStringLiteral("ファイル /home/someone/notes/") + QString(120, QLatin1Char('x')) +
                          QStringLiteral(".txt はほかのプログラムで変更されています。保存していない変更を"
                                         "破棄して読み込み直すか、このまま編集を続けるかを選んでください。");
  box.Bar().Show(NoteBar::Kind::Changed, message, {{QStringLiteral("読み込み直す"), {}},
                              {QStringLiteral("このまま編集を続ける"), {}},
                              {QStringLiteral("閉じる"), {}}});
  // The label is looked up by its object name, so the name given in the bar and the one here must
  // stay the same.
  const auto* label = box.Bar().findChild<QLabel*>(QStringLiteral("noteBarMessage"));
  QVERIFY(label != nullptr);
  // Gives the rectangle of any part in the coordinates of the box, so that parts with different
  // parents can be compared.
  const auto within = [&box](const QWidget* part) { return QRect(part->mapTo(&box, QPoint(0, 0)), part->size()); };
  for (const int width : {1200, 800, 560, 300}) {
    box.resize(width, 300);
    // Lets the layouts and the scroll bar settle at the new width before anything is measured.
    QApplication::processEvents();
    const QScrollBar* scroll = box.verticalScrollBar();
    // Without a visible scroll bar the check that the two do not overlap would say nothing.
    QVERIFY2(scroll->isVisible(), qPrintable(QString::number(width)));
    const QRect bar = within(&box.Bar());
    const QRect scrollBar = within(scroll);
    QVERIFY2(!bar.intersects(scrollBar), qPrintable(QStringLiteral("%1: the bar ends at %2, the scroll bar begins at %3")
                                                        .arg(width).arg(bar.right()).arg(scrollBar.left())));
    QVERIFY(box.rect().contains(bar));
    // bottom() is the last row that still belongs to the bar, so the viewport has to begin
    // strictly below it.
    QVERIFY2(within(box.viewport()).top() > bar.bottom(), qPrintable(QString::number(width)));
    QVERIFY2(bar.contains(within(label)), qPrintable(QString::number(width)));
    QVERIFY2(label->height() >= label->heightForWidth(label->width()),
             qPrintable(QStringLiteral("%1: the message is %2 high, needs %3")
                            .arg(width).arg(label->height()).arg(label->heightForWidth(label->width()))));
    const QList<QPushButton*> buttons = BarButtons(box.Bar());
    QCOMPARE(buttons.size(), 3);
    for (const QPushButton* button : buttons) {
      QVERIFY2(bar.contains(within(button)),
               qPrintable(QStringLiteral("%1: %2 lies at %3..%4 of a bar at %5..%6")
                              .arg(width).arg(button->text()).arg(within(button).left())
                              .arg(within(button).right()).arg(bar.left()).arg(bar.right())));
      // Lying inside the bar is not enough: a button squeezed below its preferred width would cut
      // its text.
      QVERIFY2(button->width() >= button->sizeHint().width(), qPrintable(button->text()));
    }
  }
}

// Creates the QApplication that widgets need and then runs the slots. The moc output is included
// below it because the Q_OBJECT class is declared in a .cpp.
QTEST_MAIN(TextBoxTest)
#include "tst_textbox.moc"
