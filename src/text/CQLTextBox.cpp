#include "text/CQLTextBox.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QPlainTextDocumentLayout>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextLayout>
#include <algorithm>
#include <limits>
#include <new>
#include <string_view>

#include "fs/AtomicFile.h"
#include "fs/Exceptions.h"
#include "fs/FileIdentity.h"
#include "fs/FileOps.h"
#include "fs/Path.h"
#include "links/LinkScanner.h"
#include "note/NoteFile.h"
#include "platform/ModalDialog.h"
#include "platform/QtBytes.h"
#include "prompts/Prompt.h"
#include "prompts/StringTable.h"
#include "text/FontChooser.h"
#include "text/TextOwnerFrame.h"
#include "text/Recovery.h"
#include "text/SaveAsDialog.h"
#include "text/TextStrings.h"

namespace {

constexpr QChar kParagraph(0x2029);
constexpr QChar kLine(0x2028);
// The document's property listing where in its undo stack a split of joined
// lines lies (the number of steps right after it), for Undo.
constexpr const char* kSplitSteps = "quillerySplitSteps";

// Qt's document costs about as much per paragraph as a thousand characters
// cost, so a note of a hundred thousand short lines would take ten times its
// decoding to load. A note of more than kJoinFrom lines is therefore loaded
// with up to kJoinLines of its lines in one paragraph, a U+2028 (which Qt lays
// out as a line break) between them, as long as the paragraph is not yet
// kJoinChars long: few enough paragraphs to load fast, short enough that a
// key press lays out little. Other notes load one line to a paragraph.
constexpr qsizetype kJoinFrom = 16384;
constexpr int kJoinLines = 32;
constexpr qsizetype kJoinChars = 1024;

// Whether a note (its text as UTF-8) is one to join as above: more than
// kJoinFrom lines, and no U+2028 or U+2029 of its own, which must be written
// back as it was. Looks at the bytes, before the text is converted, and stops
// counting at kJoinFrom.
bool IsToBeJoined(std::string_view utf8) {
  qsizetype lineEnds = 0;
  for (std::size_t i = utf8.find('\n'); lineEnds < kJoinFrom; i = utf8.find('\n', i + 1)) {
    if (i == std::string_view::npos) return false;
    ++lineEnds;
  }
  for (std::size_t i = utf8.find('\xE2'); i != std::string_view::npos; i = utf8.find('\xE2', i + 1))
    if (utf8.compare(i, 3, "\xE2\x80\xA8") == 0 || utf8.compare(i, 3, "\xE2\x80\xA9") == 0)
      return false;
  return true;
}

// Joins the lines of such a note and gives the number of lines in each
// paragraph.
std::vector<int> JoinLines(QString& text) {
  std::vector<int> paragraphs;
  QChar* const d = text.data();
  qsizetype start = 0;
  int joined = 1;
  for (qsizetype i = text.indexOf(QLatin1Char('\n')); i >= 0; i = text.indexOf(QLatin1Char('\n'), i + 1)) {
    if (joined < kJoinLines && i - start < kJoinChars) {
      d[i] = kLine;
      ++joined;
    } else {
      paragraphs.push_back(joined);
      start = i + 1;
      joined = 1;
    }
  }
  paragraphs.push_back(joined);
  return paragraphs;
}

// Where an unchanged paragraph of a joined note lies in the text the note was
// decoded to. Qt keeps it with the paragraph through edits elsewhere; a change
// in the paragraph drops it.
struct LoadedRange : QTextBlockUserData {
  LoadedRange(std::size_t begin, std::size_t size) : begin(begin), size(size) {}
  std::size_t begin, size;
};

// Text put into a box: CR LF, a lone CR and a lone LF all end a paragraph; so
// do the separators and frame marks the document takes as structure (U+2028,
// U+2029, U+FDD0, U+FDD1), which it shows as line breaks. Written out, each is
// then the note's own line end, as the box shows it, in every note alike.
QString NormaliseLineEnds(QString text) {
  text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  QChar* const d = text.data();
  for (qsizetype i = 0, n = text.size(); i < n; ++i) {
    const char16_t c = d[i].unicode();
    if (c == u'\r' || c == 0x2028 || c == 0x2029 || c == 0xFDD0 || c == 0xFDD1) d[i] = u'\n';
  }
  return text;
}

Prompt::Window WindowOf(const QWidget* w) { return const_cast<QWidget*>(w); }

// Whether a key press changes the text (the box's own keys for it, typing
// included), as against moving or selecting.
bool IsEditKey(const QKeyEvent& event) {
  switch (event.key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Delete:
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Tab:
      return true;
    default:
      break;
  }
  if (event.matches(QKeySequence::Cut) || event.matches(QKeySequence::Paste) ||
      event.matches(QKeySequence::DeleteEndOfLine) || event.matches(QKeySequence::DeleteEndOfWord) ||
      event.matches(QKeySequence::DeleteStartOfWord) || event.matches(QKeySequence::DeleteCompleteLine))
    return true;
  const QString text = event.text();
  return !text.isEmpty() && text.at(0).isPrint() &&
         !(event.modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

}  // namespace

CQLTextBox::CQLTextBox(QWidget* parent) : QPlainTextEdit(parent) {
  setLineWrapMode(QPlainTextEdit::WidgetWidth);
  setWordWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
  // A right click never moves the keyboard focus: the text commands of its menu
  // act on the box that has it. The focus comes with the other buttons, from
  // mousePressEvent (Qt's own click focus comes before the button is known).
  setFocusPolicy(Qt::TabFocus);
  bar = new NoteBar(this);
  connect(bar, &NoteBar::changed, this, &CQLTextBox::PlaceBar);
  UseDocument(document());
  connect(this, &QPlainTextEdit::updateRequest, this, [this] {
    if (!links.Empty() || marksOnScreen) ScheduleMarksUpdate();
  });
  ApplyFont();
}

void CQLTextBox::UseDocument(QTextDocument* doc) {
  if (document() != doc) {
    disconnect(document(), nullptr, this, nullptr);
    setDocument(doc);
  }
  doc->setDefaultFont(font());
  connect(doc, &QTextDocument::contentsChange, this, &CQLTextBox::OnContentsChange,
          Qt::UniqueConnection);
  connect(doc, &QTextDocument::contentsChange, this,
          [this](int position, int, int added) { ForgetLoadedRanges(position, added); });
}

CQLTextBox::~CQLTextBox() = default;

void CQLTextBox::Attach(TextOwnerFrame* owner, const std::string& name) {
  ownerFrame = owner;
  boxName = name;
}

std::string CQLTextBox::GetTextRange(int start, int end) const {
  const int last = document()->characterCount() - 1;
  start = std::clamp(start, 0, last);
  end = std::clamp(end, start, last);
  QTextCursor c(document());
  c.setPosition(start);
  c.setPosition(end, QTextCursor::KeepAnchor);
  return qtbytes::ToUtf8(WithLineEnds(c.selectedText(), QStringLiteral("\r")));
}

bool CQLTextBox::IsModified() const { return document()->isModified(); }
void CQLTextBox::SetModified(bool modified) { document()->setModified(modified); }

// ---------------------------------------------------------------- documents

void CQLTextBox::LoadFile(const std::string& path) { LoadFile(path, false); }

void CQLTextBox::LoadFile(const std::string& path, bool passive) {
  // One file, one text: the file the other box shows is shown from its text,
  // so that an edit in either box is an edit of both.
  if (peer != nullptr && peer->HoldsFile(path)) {
    if (!SharesTextWith(peer)) {
      ShareTextOf(peer);
      return;
    }
  } else if (SharesTextWith(peer)) {
    TakeOwnText();
  }
  ReadInto(path, passive);
}

bool CQLTextBox::HoldsFile(const std::string& path) const {
  if (note->Path().empty() || path.empty()) return false;
  if (note->Path() == path) return true;
  const FileIdentity there = FileIdentity::Of(path);
  const FileIdentity mine = FileIdentity::Of(note->Path());
  return there.exists && mine.exists && there.device == mine.device && there.inode == mine.inode;
}

void CQLTextBox::ShareTextOf(CQLTextBox* other) {
  setExtraSelections({});
  // This box's own document goes with the call (Qt deletes a document the
  // editor is the parent of when another takes its place).
  note = other->note;
  UseDocument(other->document());
  // Both boxes lay out the one document at one width: they are as wide as
  // each other, so each keeps its scroll bar up while they share it, lest the
  // bar of one narrow the text of the other.
  for (CQLTextBox* box : {this, other}) box->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  AfterTextReplaced();
}

void CQLTextBox::TakeOwnText() {
  setExtraSelections({});
  QTextDocument* shared = document();
  // The shared document stays with the peer, whichever box made it.
  if (shared->parent() == this) shared->setParent(peer);
  auto* own = new QTextDocument(this);
  own->setDocumentLayout(new QPlainTextDocumentLayout(own));
  note = std::make_shared<Note>();
  UseDocument(own);
  for (CQLTextBox* box : {this, peer}) box->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  AfterTextReplaced();
}

void CQLTextBox::AfterTextReplaced() {
  DismissBar();
  setExtraSelections({});
  marksOnScreen = false;
  links.Clear();
  linkStart = 0;
  linkEnd = -1;
  setReadOnly(note->ReadOnly());
  MarkLinks();
  emit notePathChanged();
}

void CQLTextBox::Tell(int captionId, int prefixId, const std::string& name, int textId, bool passive) {
  if (!passive) {
    Prompt::Inform(WindowOf(this), captionId, prefixId, name, textId);
    return;
  }
  ShowBar(BarState::Info,
          QString::fromUtf8(
              Prompt::Join(LoadString(prefixId), Prompt::Join(name, LoadString(textId))).c_str()),
          {{BarText(textstrings::kCloseButton), {}}});
}

void CQLTextBox::TellError(const std::exception& e, bool passive) {
  if (!passive) {
    Prompt::ReportError(WindowOf(this), e);
    return;
  }
  const auto* own = dynamic_cast<const CException*>(&e);
  ShowBar(BarState::Info, QString::fromUtf8(own != nullptr ? own->GetErrorMessage().c_str() : e.what()),
          {{BarText(textstrings::kCloseButton), {}}});
}

void CQLTextBox::ReadInto(const std::string& path, bool passive) {
  // Everything is read and decoded before the box changes: a load that fails
  // leaves path, time, text and modified flag as they were.
  try {
    NoteRead read = Note::Read(path);
    if (read.outcome != NoteRead::Read) {
      // A named pipe or a device is never waited on, nor shown as a note; a
      // note too large for a box is refused, never cut.
      Tell(textstrings::kCannotOpenCaption, textstrings::kCannotOpenPrefix, path,
           read.outcome == NoteRead::NotRegular ? textstrings::kNotRegularText
                                                : textstrings::kTooLargeText,
           passive);
      return;
    }
    notefile::Decoded& decoded = read.decoded;
    QString text = qtbytes::FromUtf8(decoded.text);
    // A note the box may not write back is never joined either: its lines stay
    // as the document splits them.
    const bool join = decoded.status == notefile::Status::Ok && IsToBeJoined(decoded.text);
    // A joined UTF-8 note keeps the text it was decoded to: saving writes the
    // paragraphs not changed since from there. Other notes give it back now,
    // not at the end: the box is about to take its own copy.
    std::string loaded;
    if (join && decoded.format.encoding == notefile::Encoding::Utf8) loaded.swap(decoded.text);
    std::string().swap(decoded.text);
    const std::vector<int> joined = join ? JoinLines(text) : std::vector<int>();

    // The marks of the old text go before the document changes (see
    // UpdateVisibleMarks); those of the new one come once it is in.
    setExtraSelections({});
    marksOnScreen = false;
    marksPending = false;
    links.Clear();
    markFrom = -1;
    linkStart = 0;
    linkEnd = -1;
    // A long note brings up the vertical scroll bar, which narrows the view, and
    // Qt then makes a layout object for every paragraph of the new document just
    // to clear it (three times the note's size at the peak, and time). So the
    // bar is up before the text goes in and the document starts at its final
    // width; back to the usual policy afterwards, the bar stays while the text
    // needs it (a short note drops it and is laid out again, cheaply).
    const Qt::ScrollBarPolicy barPolicy = verticalScrollBarPolicy();
    const bool raiseBar = barPolicy == Qt::ScrollBarAsNeeded && !verticalScrollBar()->isVisibleTo(this);
    if (raiseBar) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    note->DropKeptText();  // the old note's ranges go with its paragraphs
    setPlainText(text);
    document()->setProperty(kSplitSteps, QVariant());
    // Ranges are kept only where every paragraph is one of the join's.
    if (joined.size() != std::size_t(document()->blockCount())) std::string().swap(loaded);
    note->Adopt(path, read, join, std::move(loaded));
    CountJoinedLines(joined);
    SetLoadedRanges(joined);
    if (raiseBar) setVerticalScrollBarPolicy(barPolicy);
    setReadOnly(note->ReadOnly());
    MarkLinks();
    SetModified(false);
    DismissBar();
    if (SharesTextWith(peer)) peer->AfterTextReplaced();
    emit notePathChanged();
    if (decoded.status == notefile::Status::Undecodable)
      Tell(textstrings::kReadOnlyCaption, textstrings::kReadOnlyPrefix, path,
           textstrings::kReadOnlyText, passive);
    else if (decoded.status == notefile::Status::Reserved)
      Tell(textstrings::kReadOnlyCaption, textstrings::kReadOnlyPrefix, path,
           textstrings::kReservedText, passive);
  } catch (const CException& e) {
    TellError(e, passive);
  } catch (const std::bad_alloc& e) {
    TellError(e, passive);
  }
}

void CQLTextBox::CountJoinedLines(const std::vector<int>& known) {
  // The scroll bar counts the lines of the paragraphs laid out and one line for
  // each of the others; a paragraph of joined lines counts as those lines, so
  // the bar spans the note from the start as it does for a note of short lines.
  // Qt forgets the counts whenever it lays the whole note out again; they are
  // then counted in the paragraphs' text (a load knows them from the join).
  if (!note->JoinedLines()) return;
  QTextDocument* doc = document();
  bool changed = false;
  std::size_t i = 0;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next(), ++i) {
    if (b.layout()->lineCount() != 0) continue;  // laid out: its count is exact
    const int lines = i < known.size() ? known[i] : 1 + int(b.text().count(kLine));
    if (b.lineCount() == lines) continue;
    b.setLineCount(lines);
    changed = true;
  }
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  if (changed) emit layout->documentSizeChanged(layout->documentSize());
}

void CQLTextBox::SetLoadedRanges(const std::vector<int>& lines) {
  if (note->KeptText().empty()) return;
  const std::string_view text(note->KeptText());
  std::size_t begin = 0;
  std::size_t i = 0;
  for (QTextBlock b = document()->begin(); b.isValid() && i < lines.size(); b = b.next(), ++i) {
    // The paragraph's lines end at its lines[i]-th line end (the last at the text's end).
    std::size_t end = begin;
    for (int n = 0; n < lines[i] && end != std::string_view::npos; ++n)
      end = text.find('\n', n == 0 ? end : end + 1);
    if (end == std::string_view::npos) end = text.size();
    b.setUserData(new LoadedRange(begin, end - begin));
    begin = end + 1;
  }
}

int CQLTextBox::UnchangedParagraphs() const {
  int n = 0;
  for (QTextBlock b = document()->begin(); b.isValid(); b = b.next()) n += b.userData() != nullptr;
  return n;
}

void CQLTextBox::EditSplittingJoined(const std::function<void()>& edit) {
  if (!note->JoinedLines() || isReadOnly()) {
    edit();
    return;
  }
  QTextDocument* doc = document();
  const QTextCursor selection = textCursor();
  // Only the selection's first and last paragraphs keep text through the
  // edit: what lies between is replaced whole (a select-all and a key in a
  // note of 10 MB splits two paragraphs, not thirteen thousand).
  const QTextBlock first = doc->findBlock(selection.selectionStart());
  const QTextBlock last = doc->findBlock(selection.selectionEnd());
  std::vector<QTextBlock> kept{first};
  if (last != first) kept.push_back(last);
  std::vector<int> breaks;  // the U+2028 between joined lines
  for (const QTextBlock& b : kept) {
    const QString text = b.text();
    for (qsizetype i = text.indexOf(kLine); i >= 0; i = text.indexOf(kLine, i + 1))
      breaks.push_back(b.position() + int(i));
  }
  if (breaks.empty()) {
    edit();
    return;
  }
  // One character for another: positions do not move. The paragraph end goes
  // in after the separator before the separator goes, so a cursor right
  // before or after it stays on its side of the line end. The split is a step
  // of its own in Qt's undo stack (the edit needs the new paragraphs laid out,
  // which Qt does only once a step is complete); Undo takes it back with the
  // edit, so the two are one step for the user.
  const int scroll = verticalScrollBar()->value();
  const int stepsBefore = doc->availableUndoSteps();
  QTextCursor c(doc);
  // Qt reports the whole edit block as one change over the paragraphs, which
  // would take the link marks inside for edited text; no character moves, so
  // the marks stay as they are.
  splittingLines = true;
  c.beginEditBlock();
  for (const int at : breaks) {
    c.setPosition(at + 1);
    c.insertBlock();
    c.setPosition(at);
    c.deleteChar();
  }
  c.endEditBlock();
  splittingLines = false;
  verticalScrollBar()->setValue(scroll);
  QList<int> splits = doc->property(kSplitSteps).value<QList<int>>();
  while (!splits.isEmpty() && splits.back() > stepsBefore) splits.removeLast();  // undone since
  splits.append(doc->availableUndoSteps());
  doc->setProperty(kSplitSteps, QVariant::fromValue(splits));
  edit();
}

void CQLTextBox::ForgetLoadedRanges(int position, int added) {
  if (note->KeptText().empty()) return;
  for (QTextBlock b = document()->findBlock(position); b.isValid() && b.position() <= position + added;
       b = b.next())
    b.setUserData(nullptr);
}

QString CQLTextBox::WithLineEnds(QString text, const QString& lineEnd) const {
  text.replace(kParagraph, lineEnd);
  if (note->JoinedLines()) text.replace(kLine, lineEnd);
  return text;
}

void CQLTextBox::PutText(notefile::NoteWriter& writer) const {
  const auto view = [](const QString& s) {
    return std::u16string_view(reinterpret_cast<const char16_t*>(s.constData()),
                               std::size_t(s.size()));
  };
  QTextDocument* doc = document();
  if (!note->JoinedLines()) {
    writer.Put(view(doc->toRawText()));
    return;
  }
  // A few thousand paragraphs: those not changed since the load come from the
  // text the note was decoded to, the others out of the document one at a
  // time, which costs less than one copy of it all.
  const std::string_view loaded(note->KeptText());
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    const auto* range = static_cast<const LoadedRange*>(b.userData());
    if (range && range->begin + range->size <= loaded.size())
      writer.PutUtf8(loaded.substr(range->begin, range->size));
    else
      writer.Put(view(b.text()));
    if (b.next().isValid()) writer.Put(std::u16string_view(u"\u2029"));
  }
}

Note::WriteResult CQLTextBox::WriteTo(const std::string& path) {
  const Note::WriteResult result =
      note->Write(path, [this](notefile::NoteWriter& writer) { PutText(writer); });
  if (result.outcome == Note::WriteResult::Written) SetModified(false);
  return result;
}

bool CQLTextBox::SaveFile(const std::string& path) {
  const Note::WriteResult result = WriteTo(path);
  switch (result.outcome) {
    case Note::WriteResult::Written:
      if (path == note->Path()) DismissBar();
      emit notePathChanged();
      return true;
    case Note::WriteResult::ReadOnly:
      Prompt::Inform(WindowOf(this), textstrings::kCannotSaveCaption,
                     textstrings::kCannotSavePrefix, path, textstrings::kReadOnlySaveText);
      return false;
    case Note::WriteResult::Unencodable:
      // Never written lossily: the text keeps its modified flag.
      Prompt::Inform(WindowOf(this), textstrings::kCannotSaveCaption,
                     textstrings::kCannotSavePrefix, path, textstrings::kUnencodableText);
      return false;
    case Note::WriteResult::Failed:
      Prompt::ReportError(WindowOf(this), CException(result.message));
      return false;
    case Note::WriteResult::Replaced:
      // Something else took the note's name (a link to another file, say):
      // nothing goes through it; the text may go elsewhere instead.
      // No keeps the text unsaved, whoever asked for the save.
      return SaveElsewhere(std::string(), false, textstrings::kReplacedText);
  }
  return false;
}

bool CQLTextBox::SaveIfModified(const std::string& name) { return SaveModified(name, false); }

bool CQLTextBox::SaveModified(const std::string& name, bool offerCancel) {
  if (!IsModified() || note->ReadOnly()) return true;
  const std::string path = note->Path();
  // A note whose file is gone is saved back to its place while its folder is
  // there; where the folder went too, the text is never dropped for it.
  if (path.empty() || (!File::Exists(path) && !Directory::Exists(Path::GetDirectoryName(path))))
    return SaveElsewhere(name, offerCancel, textstrings::kFolderGoneText);
  if (!name.empty()) {
    const int answer = offerCancel ? Prompt::AskSaveChangesOrCancel(WindowOf(this), name)
                                   : Prompt::AskSaveChanges(WindowOf(this), name);
    if (answer == Prompt::IDCANCEL) return false;
    if (answer != Prompt::IDYES) return true;
  }
  // Another program changed the file and the user has not said to keep this
  // text over it: the save asks before the other program's text goes.
  if (note->ChangedOnDisk() &&
      Prompt::Ask(WindowOf(this), textstrings::kOverwriteCaption, textstrings::kOverwritePrefix,
                  Path::GetFileName(path), textstrings::kOverwriteText) != Prompt::IDYES)
    return false;
  return SaveFile(path);
}

bool CQLTextBox::SaveElsewhere(const std::string& name, bool offerCancel, int textId) {
  const std::string shownName =
      !name.empty() ? name : note->Path().empty() ? boxName : Path::GetFileName(note->Path());
  const int buttons = name.empty() ? Prompt::YesNo : offerCancel ? Prompt::YesNoCancel : Prompt::YesNo;
  const int answer = Prompt::AskWith(WindowOf(this), textstrings::kFolderGoneCaption,
                                     textstrings::kFolderGonePrefix, shownName,
                                     textId, buttons);
  if (answer == Prompt::IDYES) return SaveUnderAnotherName();
  // Asked before the text is replaced, No lets it go; Ctrl+S keeps it.
  return answer == Prompt::IDNO && !name.empty();
}

bool CQLTextBox::SaveUnderAnotherName() {
  const std::string root = ownerFrame != nullptr ? ownerFrame->RootDirectory() : std::string();
  const std::string proposal = Path::Combine(
      root, note->Path().empty() ? std::string("main.txt") : Path::GetFileName(note->Path()));
  const std::string chosen = SaveAsDialog::Ask(this, proposal, root);
  if (chosen.empty() || !SaveFile(chosen)) return false;
  // The box now holds the file it was saved to: later saves go there.
  note->MoveTo(chosen);
  DismissBar();
  emit notePathChanged();
  return true;
}

bool CQLTextBox::SaveIfModifiedAsk() { return SaveIfModified(Path::GetFileName(note->Path())); }
bool CQLTextBox::SaveIfModifiedSilently() { return SaveIfModified(std::string()); }
bool CQLTextBox::SaveIfModifiedOrCancel(const std::string& name) { return SaveModified(name, true); }

bool CQLTextBox::SaveUnattended() {
  if (!IsModified() || note->ReadOnly()) return true;
  const std::string path = note->Path();
  // A file another program changed meanwhile is not written over unasked:
  // the text goes to the recovery folder, and neither is lost.
  if (!path.empty() && !note->ChangedOnDisk() &&
      (File::Exists(path) || Directory::Exists(Path::GetDirectoryName(path))) &&
      WriteTo(path).outcome == Note::WriteResult::Written)
    return true;
  // Nobody to ask, and the file cannot take the text: it goes where the next
  // start finds it and says so.
  const std::string bytes =
      note->RecoveryBytes([this](notefile::NoteWriter& writer) { PutText(writer); });
  // Failing the recovery folder, beside the note, else in the notebook.
  std::string fallback = path.empty() ? std::string() : Path::GetDirectoryName(path);
  if (fallback.empty() || !Directory::Exists(fallback))
    fallback = ownerFrame != nullptr ? ownerFrame->RootDirectory() : std::string();
  return !Recovery::Save(path.empty() ? boxName + ".txt" : Path::GetFileName(path), bytes, fallback)
              .empty();
}

void CQLTextBox::RebaseFilePath(const std::string& oldPath, const std::string& newName) {
  note->Rebase(oldPath, newName);
  emit notePathChanged();
}

void CQLTextBox::ReloadIfChanged() {
  const std::string path = note->Path();
  if (reloading || path.empty()) return;
  FileIdentity now;
  const bool changed = note->ChangedOnDisk(&now);
  if (IsModified()) {
    // Unsaved work is never replaced, and nothing here asks: the bar says what
    // happened and waits for the user's choice, the text stays as typed.
    if (changed)
      ShowChangedBar();
    else if (!File::Exists(path))
      ShowGoneBar();
    return;
  }
  if (!changed) return;
  reloading = true;
  LoadFile(path, true);
  // A reload that failed was told once; it is not told again on every focus.
  if (note->Path() == path && !(note->Identity() == now)) note->Acknowledge(now);
  reloading = false;
}

// ---------------------------------------------------------------- the bar

QString CQLTextBox::BarText(int id) { return QString::fromUtf8(LoadString(id).c_str()); }

void CQLTextBox::ShowBar(BarState state, const QString& message, std::vector<NoteBar::Action> actions) {
  if (state != BarState::Info && state == barState && bar->IsShown()) return;
  barState = state;
  bar->Show(message, std::move(actions));
}

void CQLTextBox::DismissBar() {
  barState = BarState::None;
  bar->Dismiss();
}

void CQLTextBox::ShowChangedBar() {
  const std::string name = Path::GetFileName(note->Path());
  ShowBar(BarState::Changed,
          QString::fromUtf8(Prompt::Join(LoadString(textstrings::kReloadPrefix),
                                         Prompt::Join(name, LoadString(textstrings::kChangedBarText)))
                                .c_str()),
          {{BarText(textstrings::kReloadButton),
            [this] {
              // The user's choice: the file's text replaces the box's.
              reloading = true;
              LoadFile(note->Path(), true);
              reloading = false;
            }},
           {BarText(textstrings::kKeepButton), [this] { KeepTextOverFile(); }}});
}

void CQLTextBox::KeepTextOverFile() {
  FileIdentity now;
  if (note->ChangedOnDisk(&now)) note->Acknowledge(now);
  // The text kept is no longer the file's at any step of its undo: undoing
  // every edit must not make it count as saved.
  SetModified(false);
  SetModified(true);
  if (SharesTextWith(peer)) peer->DismissBar();
}

void CQLTextBox::ShowGoneBar() {
  const std::string path = note->Path();
  const bool folderThere = Directory::Exists(Path::GetDirectoryName(path));
  std::vector<NoteBar::Action> actions;
  if (folderThere)
    actions.push_back({BarText(textstrings::kSaveBackButton), [this] {
                         Prompt::Guarded(WindowOf(this), [this] { SaveFile(note->Path()); });
                       }});
  actions.push_back({BarText(textstrings::kSaveAsButton),
                     [this] { Prompt::Guarded(WindowOf(this), [this] { SaveUnderAnotherName(); }); }});
  actions.push_back({BarText(textstrings::kCloseButton), {}});
  ShowBar(folderThere ? BarState::Gone : BarState::FolderGone,
          QString::fromUtf8(
              Prompt::Join(LoadString(textstrings::kReloadPrefix),
                           Prompt::Join(Path::GetFileName(path),
                                        LoadString(folderThere ? textstrings::kGoneBarText
                                                               : textstrings::kFolderGoneBarText)))
                  .c_str()),
          std::move(actions));
}

void CQLTextBox::PlaceBar() {
  const int height = bar->IsShown() ? bar->heightForWidth(width() - 2 * frameWidth()) : 0;
  const int shown = height > 0 ? height : bar->IsShown() ? bar->sizeHint().height() : 0;
  setViewportMargins(0, shown, 0, 0);
  if (bar->IsShown())
    bar->setGeometry(frameWidth(), frameWidth(), width() - 2 * frameWidth(), shown);
}

// ---------------------------------------------------------------- editing

std::string CQLTextBox::GetText() const {
  return qtbytes::ToUtf8(WithLineEnds(document()->toRawText(), QStringLiteral("\r\n")));
}

std::string CQLTextBox::GetSelectedText() const {
  return qtbytes::ToUtf8(WithLineEnds(textCursor().selectedText(), QStringLiteral("\r")));
}

bool CQLTextBox::InsertText(const std::string& text) {
  if (note->ReadOnly() || isReadOnly()) return false;
  QTextCursor c = textCursor();
  if (text.empty() && !c.hasSelection()) return true;
  // Not undoable: the document keeps no step for it (and drops the earlier ones,
  // as the text they refer to is no longer what they changed).
  document()->setUndoRedoEnabled(false);
  c.insertText(NormaliseLineEnds(qtbytes::FromUtf8(text)));
  document()->setUndoRedoEnabled(true);
  document()->setProperty(kSplitSteps, QVariant());
  setTextCursor(c);
  SetModified(true);
  return true;
}

void CQLTextBox::InsertLinkText(const std::string& text) {
  if (note->ReadOnly() || isReadOnly()) return;
  const QString inserted = NormaliseLineEnds(qtbytes::FromUtf8(text));
  QTextCursor c = textCursor();
  const int start = c.selectionStart();
  EditSplittingJoined([this, &inserted] {
    QTextCursor c = textCursor();
    c.insertText(inserted);  // one undo step
    setTextCursor(c);
  });
  if (!linksShown || inserted.isEmpty()) return;
  const bool modified = IsModified();
  // Marks the edit left touching the inserted text merge with the new one.
  links.Add(start, start + int(inserted.size()));
  UpdateVisibleMarks();
  SetModified(modified);
}

void CQLTextBox::Focus() { setFocus(Qt::OtherFocusReason); }

bool CQLTextBox::CanUndo() const { return document()->isUndoAvailable(); }
void CQLTextBox::Undo() {
  undo();
  // A split of joined lines made for an edit goes back with the edit.
  QTextDocument* doc = document();
  QList<int> splits = doc->property(kSplitSteps).value<QList<int>>();
  if (splits.isEmpty()) return;
  const int steps = doc->availableUndoSteps();
  while (!splits.isEmpty() && splits.back() > steps) splits.removeLast();
  if (!splits.isEmpty() && splits.back() == steps) {
    splits.removeLast();
    // Joining the lines again moves no character either (see EditSplittingJoined).
    splittingLines = true;
    undo();
    splittingLines = false;
  }
  doc->setProperty(kSplitSteps, QVariant::fromValue(splits));
}
bool CQLTextBox::HasSelection() const { return textCursor().hasSelection(); }

void CQLTextBox::CopyTextToClipboard(const std::string& text) const {
  // Paragraph ends in the platform's form.
#ifdef _WIN32
  const QString lineEnd = QStringLiteral("\r\n");
#else
  const QString lineEnd = QStringLiteral("\n");
#endif
  QString t = NormaliseLineEnds(qtbytes::FromUtf8(text));
  if (lineEnd != QStringLiteral("\n")) t.replace(QLatin1Char('\n'), lineEnd);
  if (QClipboard* clipboard = QGuiApplication::clipboard()) clipboard->setText(t);
}

void CQLTextBox::Cut() {
  if (isReadOnly()) return;
  std::string text = GetSelectedText();
  EditSplittingJoined([this] {
    QTextCursor c = textCursor();
    c.removeSelectedText();
    setTextCursor(c);
  });
  CopyTextToClipboard(text);
}

void CQLTextBox::Copy() {
  CopyTextToClipboard(GetSelectedText());
}

bool CQLTextBox::CanPaste() const {
  if (isReadOnly()) return false;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  const QMimeData* data = clipboard ? clipboard->mimeData() : nullptr;
  return data && data->hasText();
}

void CQLTextBox::Paste() {
  if (isReadOnly()) return;
  const QClipboard* clipboard = QGuiApplication::clipboard();
  if (!clipboard) return;
  // Plain text only; whatever formatting came with it is dropped.
  QString text = clipboard->text();
  if (text.isEmpty()) return;
  EditSplittingJoined([this, &text] {
    QTextCursor c = textCursor();
    c.insertText(NormaliseLineEnds(text));
    setTextCursor(c);
  });
}

void CQLTextBox::SelectRange(int position, int count) {
  const int end = document()->characterCount() - 1;
  const int from = std::clamp(position, 0, end);
  QTextCursor c(document());
  // The caret at the start of the match: the next F3 goes on from there, and
  // the view shows the match's beginning.
  c.setPosition(std::clamp(from + count, from, end));
  c.setPosition(from, QTextCursor::KeepAnchor);
  setTextCursor(c);
  ensureCursorVisible();
}

CQLTextBox::FindResult CQLTextBox::FindNext(const QString& term, bool pattern, bool backward) {
  if (term.isEmpty()) return FindResult::NotFound;
  const QTextDocument::FindFlags flags =
      backward ? QTextDocument::FindBackward : QTextDocument::FindFlags();
  const QRegularExpression expression(
      term, QRegularExpression::CaseInsensitiveOption | QRegularExpression::UseUnicodePropertiesOption);
  if (pattern && !expression.isValid()) return FindResult::NotFound;
  auto find = [&](const QTextCursor& from) {
    return pattern ? document()->find(expression, from, flags) : document()->find(term, from, flags);
  };
  // Forward from the end of the selection, backward from its start.
  QTextCursor from = textCursor();
  from.setPosition(backward ? from.selectionStart() : from.selectionEnd());
  QTextCursor found = find(from);
  FindResult result = FindResult::Found;
  if (found.isNull()) {
    QTextCursor edge(document());
    edge.movePosition(backward ? QTextCursor::End : QTextCursor::Start);
    found = find(edge);
    result = FindResult::Wrapped;
  }
  if (found.isNull() || !found.hasSelection()) return FindResult::NotFound;
  SelectRange(found.selectionStart(), found.selectionEnd() - found.selectionStart());
  return result;
}

void CQLTextBox::SelectAll() {
  // The line at the top of the box stays there.
  const int v = verticalScrollBar()->value();
  const int h = horizontalScrollBar()->value();
  selectAll();
  verticalScrollBar()->setValue(v);
  horizontalScrollBar()->setValue(h);
}

// ---------------------------------------------------------------- fonts

void CQLTextBox::LoadFont(const std::string& settingsPath, const std::string& section) {
  textFont.format = textfont::Read(settingsPath, section);
  ApplyFont();
}

void CQLTextBox::SaveFont(const std::string& settingsPath, const std::string& section) const {
  if (!textFont.changed) return;
  textfont::Write(textFont.format, settingsPath, section);
}

void CQLTextBox::ChooseFont() {
  FontChooser dialog(textFont.format, this);
  if (ModalDialog::Run(dialog) != QDialog::Accepted) return;
  textFont.format = dialog.Format();
  textFont.changed = true;
  ApplyFont();
}

void CQLTextBox::CopyFontFrom(const CQLTextBox& other) {
  textFont = other.textFont;
  ApplyFont();
}

void CQLTextBox::ApplyFont() {
  const bool modified = IsModified();
  setFont(fontconv::ToQFont(textFont.format));
  QPalette p = palette();
  p.setColor(QPalette::Text, fontconv::ToQColor(textFont.format.textColor));
  setPalette(p);
  SetModified(modified);
}

// ---------------------------------------------------------------- links
//
// A mark is display only: the sorted list `links` (used for hit tests) and,
// for the part of the note that is on screen, one extra selection per link with
// the link's look. Nothing goes into the document, so marking sets no modified
// flag and leaves the undo history alone. The list follows edits
// (OnContentsChange); the extra selections are rebuilt from it whenever the view
// is redrawn or scrolled, and only the visible links are drawn, so a key press
// costs the same in a small note and in one with a hundred thousand links.

void CQLTextBox::ShowLinks(bool on) {
  linksShown = on;
  if (on)
    MarkLinks();
  else
    UnmarkLinks();
}

namespace {
// Characters a slice of the marking scans while the window waits for it.
constexpr int kMarkSlice = 64 * 1024;
}  // namespace

void CQLTextBox::MarkLinks() {
  if (!linksShown) return;
  markFrom = 0;
  // The paragraphs on screen first, at once, and with them a whole short note;
  // then the rest, without blocking.
  const int lastOnScreen = cursorForPosition(viewport()->rect().bottomRight()).block().blockNumber();
  MarkSlice(kMarkSlice, lastOnScreen + 1);
  if (!MarkingDone()) {
    if (markTimer == nullptr) {
      markTimer = new QTimer(this);
      markTimer->setInterval(1);
      connect(markTimer, &QTimer::timeout, this, [this] {
        MarkSlice(kMarkSlice, -1);
        if (MarkingDone()) markTimer->stop();
      });
    }
    markTimer->start();
  }
}

void CQLTextBox::FinishMarking() {
  while (!MarkingDone()) MarkSlice(std::numeric_limits<int>::max(), -1);
  if (markTimer != nullptr) markTimer->stop();
}

void CQLTextBox::MarkSlice(int chars, int lastBlock) {
  if (markFrom < 0) return;
  QTextDocument* doc = document();
  // Whole paragraphs, one line end between them: the positions in this piece
  // are those of the document from the first paragraph's start. A link never
  // reaches over a line end, so none is cut by a slice's edge.
  QTextBlock block = doc->findBlock(markFrom);
  if (!block.isValid()) {
    markFrom = -1;
    return;
  }
  const int start = block.position();
  QString piece;
  for (; block.isValid(); block = block.next()) {
    piece += WithLineEnds(block.text(), QStringLiteral("\n"));
    piece += QLatin1Char('\n');
    if (piece.size() >= chars && block.blockNumber() >= lastBlock) {
      block = block.next();
      break;
    }
  }
  markFrom = block.isValid() ? block.position() : -1;
  std::vector<::LinkRanges::Range> found = ::LinkRanges::Scan(qtbytes::ToUtf8(piece));
  if (found.empty()) return;
  for (auto& r : found) {
    r.first += start;
    r.second += start;
  }
  const bool modified = IsModified();
  links.Merge(found);
  ScheduleMarksUpdate();
  SetModified(modified);
}

void CQLTextBox::UnmarkLinks() {
  const bool modified = IsModified();
  markFrom = -1;
  if (markTimer != nullptr) markTimer->stop();
  links.Clear();
  UpdateVisibleMarks();
  SetModified(modified);
}

void CQLTextBox::RefreshLinks() {
  if (!linksShown) return;
  UnmarkLinks();
  MarkLinks();
}

void CQLTextBox::ScheduleMarksUpdate() {
  if (marksPending || updatingMarks) return;
  marksPending = true;
  QMetaObject::invokeMethod(
      this, [this] { if (marksPending) UpdateVisibleMarks(); }, Qt::QueuedConnection);
}

void CQLTextBox::UpdateVisibleMarks() {
  if (updatingMarks) return;
  updatingMarks = true;
  marksPending = false;
  QList<QTextEdit::ExtraSelection> marks;
  if (!links.Empty()) {
    // The characters on screen and a few around them; scrolling brings the
    // next ones in (updateRequest).
    constexpr int kMargin = 256;
    const QRect view = viewport()->rect();
    const int from = std::max(0, cursorForPosition(view.topLeft()).position() - kMargin);
    const int to = cursorForPosition(view.bottomRight()).position() + kMargin;
    const QTextCharFormat look = LinkLook();
    // The paragraph of a composition draws its marks itself (paintEvent).
    const QTextBlock composing = ComposingBlock();
    const int composingFrom = composing.isValid() ? composing.position() : -1;
    const int composingTo = composing.isValid() ? composingFrom + composing.length() : -1;
    for (std::size_t i = links.FirstEndingAfter(from); i < links.Size(); ++i) {
      const auto r = links.At(i);
      if (r.first >= to) break;
      if (r.first < composingTo && r.second > composingFrom) continue;
      QTextEdit::ExtraSelection mark;
      mark.cursor = QTextCursor(document());
      mark.cursor.setPosition(r.first);
      mark.cursor.setPosition(r.second, QTextCursor::KeepAnchor);
      mark.format = look;
      marks.append(mark);
    }
  }
  // Marks that did not change are not redrawn.
  marksOnScreen = !marks.isEmpty();
  setExtraSelections(marks);
  updatingMarks = false;
}

void CQLTextBox::OnContentsChange(int position, int removed, int added) {
  if (splittingLines) return;
  // The marks on screen moved with the text; they are matched to the list
  // again when the edit is drawn (updateRequest). An input method's event in
  // this box or in the peer that shows the same text moves them when it ends.
  if (inputMethodChanges != nullptr)
    inputMethodChanges->push_back({position, removed, added});
  else if (!SharesTextWith(peer) || peer->inputMethodChanges == nullptr)
    links.Changed(position, removed, added);
  // A marking under way goes on from a change in what it had done already
  // (paragraphs scanned twice give the same marks).
  if (markFrom >= 0 && position < markFrom) markFrom = position;
}

std::vector<std::pair<int, int>> CQLTextBox::LinkRanges() const { return links.All(); }

std::pair<int, int> CQLTextBox::LinkAt(int p) const { return links.Holding(p); }

void CQLTextBox::ActivateLink(const std::string& text) {
  links::LinkKind kind;
  if (links::MatchUrl(text, 0).found)
    kind = links::LinkKind::Url;
  else if (links::MatchPath(text, 0).found)
    kind = links::LinkKind::Path;
  else if (links::MatchMail(text, 0).found)
    kind = links::LinkKind::Mail;
  else
    return;
  if (ownerFrame) ownerFrame->OpenLink(text, note->Path(), kind);
}

void CQLTextBox::OpenLinkAtSelection() {
  const QTextCursor c = textCursor();
  const int start = c.selectionStart(), end = c.selectionEnd();
  if (start < linkStart || linkEnd < end)
    ActivateLink(GetTextRange(start, end));
  else
    ActivateLink(GetTextRange(linkStart, linkEnd));
}

bool CQLTextBox::CanOpenLink() const {
  const QTextCursor c = textCursor();
  const int start = c.selectionStart(), end = c.selectionEnd();
  if (start >= linkStart && end <= linkEnd) return true;
  return start < end;
}

// ---------------------------------------------------------------- events

void CQLTextBox::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  if (bar->IsShown()) PlaceBar();
  // A new width has Qt lay the note out again from nothing.
  if (event->size().width() != event->oldSize().width()) CountJoinedLines({});
}

void CQLTextBox::paintEvent(QPaintEvent* event) {
  // Marks asked for since the last paint are drawn with it, not a frame later.
  if (marksPending) UpdateVisibleMarks();
  QPlainTextEdit::paintEvent(event);
  PaintMarksBesideComposition(event->region());
}

QTextCharFormat CQLTextBox::LinkLook() const {
  QTextCharFormat look;
  look.setFontUnderline(true);
  look.setForeground(palette().color(QPalette::Link));
  // A clear background: Qt draws a coloured text of a selection only where
  // no other one was drawn, and on a view scrolled to a fraction of a pixel
  // the areas of two marks on neighbouring lines of one paragraph overlap,
  // so every mark after the first of a wrapped paragraph would be dropped.
  // A selection with a background is always drawn.
  look.setBackground(Qt::transparent);
  return look;
}

QTextBlock CQLTextBox::ComposingBlock() const {
  const QTextBlock block = textCursor().block();
  const QTextLayout* layout = block.layout();
  return layout != nullptr && !layout->preeditAreaText().isEmpty() ? block : QTextBlock();
}

void CQLTextBox::PaintMarksBesideComposition(const QRegion& exposed) {
  // An input method's composition lies in its paragraph's layout, not in the
  // text. Qt draws extra selections there as if it were not, so a mark after
  // it would be drawn on the composition and the characters before the mark.
  // That paragraph's marks are drawn here instead, counted as the layout
  // counts: those after the composition move on by its length.
  const QTextBlock block = ComposingBlock();
  if (!block.isValid() || links.Empty()) return;
  QTextLayout* layout = block.layout();
  const int start = block.position(), end = start + block.length() - 1;
  const int at = layout->preeditAreaPosition();
  const int extra = int(layout->preeditAreaText().size());
  const QTextCharFormat look = LinkLook();
  QList<QTextLayout::FormatRange> ranges;
  for (std::size_t i = links.FirstEndingAfter(start); i < links.Size(); ++i) {
    const auto r = links.At(i);
    if (r.first >= end) break;
    int from = std::max(r.first, start) - start, to = std::min(r.second, end) - start;
    if (from >= at) from += extra;
    if (to > at) to += extra;  // a composition inside a link is part of it
    ranges.append(QTextLayout::FormatRange{from, to - from, look});
  }
  if (ranges.isEmpty()) return;
  const QPointF offset = blockBoundingGeometry(block).translated(contentOffset()).topLeft();
  QRegion area;
  for (const QTextLayout::FormatRange& range : ranges) {
    for (int n = 0; n < layout->lineCount(); ++n) {
      const QTextLine line = layout->lineAt(n);
      const int from = std::max(range.start, line.textStart());
      const int to = std::min(range.start + range.length, line.textStart() + line.textLength());
      if (from >= to) continue;
      const qreal x1 = line.cursorToX(from), x2 = line.cursorToX(to);
      area += QRectF(std::min(x1, x2), line.y(), std::abs(x2 - x1), line.height())
                  .translated(offset)
                  .toAlignedRect();
    }
  }
  area &= exposed;
  if (area.isEmpty()) return;
  // The mark's characters anew, in the link's look, over the plain ones.
  QPainter painter(viewport());
  painter.setClipRegion(area);
  for (const QRect& rect : area) painter.fillRect(rect, palette().color(QPalette::Base));
  layout->draw(&painter, offset, ranges, area.boundingRect());
}

void CQLTextBox::insertFromMimeData(const QMimeData* source) {
  // Dropped or middle-click text: plain text only, as a paste takes it.
  if (source == nullptr || !source->hasText() || isReadOnly()) return;
  EditSplittingJoined([this, source] {
    QTextCursor c = textCursor();
    c.insertText(NormaliseLineEnds(source->text()));
    setTextCursor(c);
  });
}

QMimeData* CQLTextBox::createMimeDataFromSelection() const {
  // The text as copying gives it: Qt's own form turns no-break spaces into
  // spaces, which a drag within the note would then write back.
  auto* data = new QMimeData;
  data->setText(WithLineEnds(textCursor().selectedText(), QStringLiteral("\n")));
  return data;
}

namespace {
// The keyboard lent to a menu (a context menu, or the menu bar opened with
// Alt): the pane keeps its focus for the commands chosen there.
bool LentToAMenu(const QFocusEvent* event) {
  return event->reason() == Qt::PopupFocusReason || event->reason() == Qt::MenuBarFocusReason;
}
}  // namespace

void CQLTextBox::focusInEvent(QFocusEvent* event) {
  QPlainTextEdit::focusInEvent(event);
  // Coming back from a menu is no new focus.
  if (LentToAMenu(event) && focused) return;
  focused = true;
  ReloadIfChanged();
}

void CQLTextBox::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (LentToAMenu(event)) return;
  focused = false;
}

int CQLTextBox::CharAtPoint(const QPoint& point) const {
  // cursorForPosition gives the nearest caret place; the character under the
  // point is the one after it, or before it when the point is left of the caret.
  const QTextCursor c = cursorForPosition(point);
  int p = c.position();
  if (point.x() < cursorRect(c).x() && p > c.block().position() &&
      document()->characterAt(p - 1) != kLine)
    --p;
  return p;
}

void CQLTextBox::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() != Qt::RightButton) setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    const auto link = LinkAt(CharAtPoint(point));
    if (link.first >= 0) {
      linkStart = link.first;
      linkEnd = link.second;
    }
  }
  if (event->button() == Qt::RightButton) {
    // The context menu comes through contextMenuEvent; the text never sees the press.
    event->accept();
    return;
  }
  if (note->JoinedLines() && event->button() == Qt::LeftButton && doubleClick.isValid() &&
      doubleClick.elapsed() < QApplication::doubleClickInterval() &&
      (point - doubleClickAt).manhattanLength() < QApplication::startDragDistance()) {
    // Qt's triple click selects the paragraph; here that is the line and its end,
    // as in a note loaded one line to a paragraph.
    doubleClick.invalidate();
    SelectLineAt(cursorForPosition(point).position());
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && !textCursor().hasSelection())
    dragAnchor = cursorForPosition(point).position();
  QPlainTextEdit::mousePressEvent(event);
}

void CQLTextBox::mouseMoveEvent(QMouseEvent* event) {
  if (dragAnchor >= 0 && (event->buttons() & Qt::LeftButton)) {
    // Character by character from the press point, not word by word.
    const int p = cursorForPosition(event->position().toPoint()).position();
    QTextCursor c(document());
    c.setPosition(std::min(dragAnchor, document()->characterCount() - 1));
    c.setPosition(p, QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
    event->accept();
    return;
  }
  QPlainTextEdit::mouseMoveEvent(event);
}

void CQLTextBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragAnchor = -1;
  QPlainTextEdit::mouseReleaseEvent(event);
}

void CQLTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const auto link = LinkAt(CharAtPoint(event->position().toPoint()));
    if (link.first >= 0) {
      // Opens the link once; no word gets selected.
      event->accept();
      ActivateLink(GetTextRange(link.first, link.second));
      return;
    }
  }
  if (event->button() == Qt::LeftButton) {
    doubleClick.start();
    doubleClickAt = event->position().toPoint();
  }
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

void CQLTextBox::SelectLineAt(int p) {
  const QTextBlock block = document()->findBlock(p);
  const QString text = block.text();
  const int at = p - block.position();
  const int start = at == 0 ? 0 : int(text.lastIndexOf(kLine, at - 1)) + 1;
  int end = int(text.indexOf(kLine, at));
  if (end < 0) end = int(text.size());
  QTextCursor c(document());
  c.setPosition(block.position() + start);
  c.setPosition(std::min(block.position() + end + 1, document()->characterCount() - 1),
                QTextCursor::KeepAnchor);
  setTextCursor(c);
}

void CQLTextBox::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (!ownerFrame) return;
  if (boxName != "textBox1" && boxName != "textBox2") return;
  // From the keyboard: just above and left of the box's corner.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(-1, -1))
                                                                   : event->globalPos();
  ownerFrame->ShowTextMenu(at);
}

void CQLTextBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (event->modifiers() & Qt::ShiftModifier) {
    if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down) {
      if (!textCursor().hasSelection()) keyAnchor = textCursor().position();
    }
    if (key == Qt::Key_Down) {
      ShiftDown();
      event->accept();
      return;
    }
  }
  if ((key == Qt::Key_Return || key == Qt::Key_Enter) && (event->modifiers() & Qt::ShiftModifier) &&
      !isReadOnly()) {
    // A line break inside a paragraph has no place in a plain-text note: it is a
    // paragraph end like any other.
    EditSplittingJoined([this] {
      QTextCursor c = textCursor();
      c.insertText(QStringLiteral("\n"));
      setTextCursor(c);
    });
    event->accept();
    return;
  }
  if (IsEditKey(*event))
    EditSplittingJoined([this, event] { QPlainTextEdit::keyPressEvent(event); });
  else
    QPlainTextEdit::keyPressEvent(event);
}

void CQLTextBox::inputMethodEvent(QInputMethodEvent* event) {
  const auto handle = [this, event] {
    FollowInputMethod([this, event] { QPlainTextEdit::inputMethodEvent(event); });
  };
  if (!event->commitString().isEmpty() || event->replacementLength() != 0)
    EditSplittingJoined(handle);
  else
    handle();
}

void CQLTextBox::FollowInputMethod(const std::function<void()>& handle) {
  // Qt reports every event of an input method as a change of the whole
  // paragraph the composition is laid out in, even when only the composition
  // changed: the marks of the links there would go at the first key of a
  // composition. They follow what the text itself did instead, found by
  // comparing the paragraph before and after.
  const QTextBlock block = textCursor().block();
  const int start = block.position();
  const QString before = block.text();
  const int caret = textCursor().position() - start;
  const int count = document()->characterCount();
  std::vector<std::array<int, 3>> reported;
  inputMethodChanges = &reported;
  handle();
  inputMethodChanges = nullptr;
  if (reported.empty()) return;

  const int length = int(before.size()) + document()->characterCount() - count;
  bool inBlock = length >= 0;
  for (const auto& [position, removed, added] : reported)
    inBlock = inBlock && position >= start && position + removed <= start + int(before.size()) + 1;
  if (!inBlock) {
    // Text changed beyond the paragraph: the marks follow Qt's account.
    for (const auto& [position, removed, added] : reported) MoveMarks(position, removed, added);
    return;
  }
  QTextCursor c(document());
  c.setPosition(start);
  c.setPosition(start + length, QTextCursor::KeepAnchor);
  const QString after = c.selectedText();
  // The change begins at the caret at the latest (text typed in "aa" after
  // the first a is not taken for typed after the second).
  qsizetype same = 0;
  const qsizetype shorter = std::min(before.size(), after.size());
  while (same < shorter && same < caret && before[same] == after[same]) ++same;
  qsizetype tail = 0;
  while (tail < shorter - same && before[before.size() - 1 - tail] == after[after.size() - 1 - tail])
    ++tail;
  const int removed = int(before.size() - same - tail), added = int(after.size() - same - tail);
  if (removed != 0 || added != 0) MoveMarks(start + int(same), removed, added);
}

void CQLTextBox::MoveMarks(int position, int removed, int added) {
  links.Changed(position, removed, added);
  if (SharesTextWith(peer)) peer->links.Changed(position, removed, added);
  ScheduleMarksUpdate();
  if (SharesTextWith(peer)) peer->ScheduleMarksUpdate();
}

bool CQLTextBox::ShiftDown() {
  // Extend by exactly one display line, keeping the moving end's column.
  const QTextCursor cur = textCursor();
  const int start = cur.selectionStart(), end = cur.selectionEnd();
  const int moving = start == keyAnchor ? end : start;
  QTextDocument* doc = document();
  QAbstractTextDocumentLayout* layout = doc->documentLayout();
  QTextBlock block = doc->findBlock(moving);
  if (!block.isValid()) return false;
  layout->blockBoundingRect(block);  // lays the paragraph out if it is not yet
  QTextLayout* tl = block.layout();
  const int rel = moving - block.position();
  const QTextLine line = tl->lineForTextPosition(rel);
  if (!line.isValid()) return false;
  const qreal x = line.cursorToX(rel);
  QTextBlock nextBlock = block;
  QTextLine next;
  if (line.lineNumber() + 1 < tl->lineCount()) {
    next = tl->lineAt(line.lineNumber() + 1);
  } else {
    nextBlock = block.next();
    while (nextBlock.isValid() && !nextBlock.isVisible()) nextBlock = nextBlock.next();
    if (!nextBlock.isValid()) return false;  // the last line: nothing changes
    layout->blockBoundingRect(nextBlock);
    if (nextBlock.layout()->lineCount() == 0) return false;
    next = nextBlock.layout()->lineAt(0);
  }
  const int target = nextBlock.position() + next.xToCursor(x);
  QTextCursor c(doc);
  c.setPosition(std::min(keyAnchor, doc->characterCount() - 1));
  c.setPosition(target, QTextCursor::KeepAnchor);
  setTextCursor(c);
  ensureCursorVisible();
  return true;
}
