#include "text/CQLTextBox.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QResizeEvent>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <algorithm>
#include <utility>

#include "fs/FileOps.h"
#include "platform/QtBytes.h"
#include "text/FontChooser.h"
#include "text/LinkMarks.h"
#include "text/NoteActions.h"
#include "text/NoteBar.h"
#include "text/NoteDocument.h"
#include "text/DocumentManager.h"
#include "text/TextNavigation.h"

namespace {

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
  marks_ = std::make_unique<LinkMarks>(*this);
  bar_ = new NoteBar(this);
  connect(bar_, &NoteBar::changed, this, &CQLTextBox::PlaceBar);
  connect(this, &QPlainTextEdit::updateRequest, this, [this] {
    if (!document_->Links().Empty() || marks_->OnScreen()) marks_->Schedule();
  });
  Show(std::make_shared<NoteDocument>());
  ApplyFont();
}

CQLTextBox::~CQLTextBox() {
  if (document_) {
    disconnect(document_.get(), nullptr, this, nullptr);
    document_->RemoveView();
  }
}

void CQLTextBox::Attach(const std::string& boxName, const std::string& rootDirectory,
                        DocumentManager* documents) {
  boxName_ = boxName;
  root_ = rootDirectory;
  documents_ = documents;
  if (documents_ != nullptr) documents_->Add(document_);
}

const std::string& CQLTextBox::FilePath() const { return document_->Path(); }
bool CQLTextBox::IsModified() const { return document_->IsModified(); }
void CQLTextBox::SetModified(bool modified) { document_->SetModified(modified); }
bool CQLTextBox::IsReadOnlyNote() const { return document_->ReadOnly(); }

// ---------------------------------------------------------------- documents

void CQLTextBox::LoadFile(const std::string& path, bool passive) {
  // One file, one text: a file another box shows is shown from its document,
  // so that an edit in either box is an edit of both.
  if (documents_ != nullptr)
    if (std::shared_ptr<NoteDocument> shown = documents_->Find(path, document_.get())) {
      Show(std::move(shown));
      return;
    }
  // Everything is read and decoded before the box changes: a load that fails
  // leaves file, text and modified flag as they were.
  NoteDocument::Read read = NoteDocument::ReadFile(path);
  if (read.outcome != NoteDocument::Read::Ok) {
    NoteActions::TellRead(*this, read, passive);
    return;
  }
  const notefile::Status status = read.read.decoded.status;
  // The document shown by the other box too (main.txt, now another note above)
  // stays with it; this box takes a document of its own.
  if (!document_->HoldsFile(path)) OwnDocument();
  document_->Take(std::move(read));
  if (linksShown_)
    document_->MarkLinks(cursorForPosition(viewport()->rect().bottomRight()).block().blockNumber());
  NoteActions::TellDecoded(*this, status, passive);
}

void CQLTextBox::Show(std::shared_ptr<NoteDocument> document) {
  if (document == document_) return;
  if (document_) {
    disconnect(document_.get(), nullptr, this, nullptr);
    document_->RemoveView();
  }
  marks_->Clear();
  linkStart_ = 0;
  linkEnd_ = -1;
  // The old document lives until the box has let go of its text.
  const std::shared_ptr<NoteDocument> old = std::exchange(document_, std::move(document));
  document_->Text()->setDefaultFont(font());
  setDocument(document_->Text());
  connect(document_.get(), &NoteDocument::aboutToReplace, this, [this] { OnDocumentReplaced(true); });
  connect(document_.get(), &NoteDocument::replaced, this, [this] { OnDocumentReplaced(false); });
  connect(document_.get(), &NoteDocument::marksChanged, this, [this] { marks_->Schedule(); });
  connect(document_.get(), &NoteDocument::pathChanged, this, &CQLTextBox::notePathChanged);
  connect(document_.get(), &NoteDocument::written, this, &CQLTextBox::noteWritten);
  connect(document_.get(), &NoteDocument::overwriting, this, &CQLTextBox::noteOverwriting);
  connect(document_.get(), &NoteDocument::viewsChanged, this, &CQLTextBox::OnViewsChanged);
  connect(document_.get(), &NoteDocument::diskKept, bar_, &NoteBar::Dismiss);
  connect(document_.get(), &NoteDocument::journalFailed, this, &CQLTextBox::journalFailed);
  connect(document_.get(), &NoteDocument::journalWorks, this, &CQLTextBox::journalWorks);
  document_->AddView();
  setReadOnly(document_->ReadOnly());
  if (linksShown_) document_->SetLinksShown(true);
  bar_->Dismiss();
  marks_->Schedule();
  emit notePathChanged();
}

void CQLTextBox::OnDocumentReplaced(bool before) {
  if (before) {
    // The marks of the old text go before the document changes (see
    // LinkMarks). A long note brings up the vertical scroll bar, which
    // narrows the view, and Qt then makes a layout object for every paragraph
    // of the new text just to clear it (three times the note's size at the
    // peak, and time): the bar is up before the text goes in, so the text
    // starts at its final width, and the usual policy is back afterwards.
    marks_->Clear();
    linkStart_ = 0;
    linkEnd_ = -1;
    barRaised_ = verticalScrollBarPolicy() == Qt::ScrollBarAsNeeded &&
                 !verticalScrollBar()->isVisibleTo(this);
    if (barRaised_) setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    return;
  }
  if (barRaised_) setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  barRaised_ = false;
  setReadOnly(document_->ReadOnly());
  // A text read anew is shown from its start, the caret before its first
  // character.
  setTextCursor(QTextCursor(document()));
  keyAnchor_ = 0;
  dragAnchor_ = -1;
  bar_->Dismiss();
}

void CQLTextBox::OnViewsChanged() {
  // Two boxes lay out one document at one width: they are as wide as each
  // other, so each keeps its scroll bar up while they share it, lest the bar
  // of one narrow the text of the other.
  setVerticalScrollBarPolicy(document_->Views() > 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAsNeeded);
}

NoteDocument& CQLTextBox::OwnDocument() {
  if (document_->Views() > 1) {
    auto own = std::make_shared<NoteDocument>();
    if (documents_ != nullptr) documents_->Add(own);
    Show(std::move(own));
  }
  return *document_;
}

// ---------------------------------------------------------------- editing

std::string CQLTextBox::GetText() const { return document_->GetText(); }

std::string CQLTextBox::GetSelectedText() const {
  return qtbytes::ToUtf8(document_->WithLineEnds(textCursor().selectedText(), QStringLiteral("\r")));
}

std::string CQLTextBox::GetTextRange(int start, int end) const {
  return document_->GetTextRange(start, end);
}

bool CQLTextBox::InsertText(const std::string& text) {
  if (document_->ReadOnly() || isReadOnly()) return false;
  QTextCursor c = textCursor();
  if (text.empty() && !c.hasSelection()) return true;
  document_->InsertWithoutUndo(c, NoteDocument::Normalised(qtbytes::FromUtf8(text)));
  setTextCursor(c);
  return true;
}

void CQLTextBox::InsertLinkText(const std::string& text) {
  if (document_->ReadOnly() || isReadOnly()) return;
  const QString inserted = NoteDocument::Normalised(qtbytes::FromUtf8(text));
  const int start = textCursor().selectionStart();
  EditSplittingJoined([this, &inserted] {
    QTextCursor c = textCursor();
    c.insertText(inserted);  // one undo step
    setTextCursor(c);
  });
  // Marks the edit left touching the inserted text merge with the new one.
  if (linksShown_ && !inserted.isEmpty()) document_->AddLink(start, start + int(inserted.size()));
}

void CQLTextBox::EditSplittingJoined(const std::function<void()>& edit) {
  if (document_->JoinedLines() && !isReadOnly()) {
    const QTextCursor selection = textCursor();
    const int scroll = verticalScrollBar()->value();
    document_->SplitJoinedAround(selection.selectionStart(), selection.selectionEnd());
    verticalScrollBar()->setValue(scroll);
  }
  edit();
}

void CQLTextBox::Focus() { setFocus(Qt::OtherFocusReason); }

bool CQLTextBox::CanUndo() const { return document()->isUndoAvailable(); }

void CQLTextBox::Undo() { StepHistory(&NoteDocument::Undo); }

bool CQLTextBox::CanRedo() const { return document()->isRedoAvailable(); }

void CQLTextBox::Redo() { StepHistory(&NoteDocument::Redo); }

void CQLTextBox::StepHistory(void (NoteDocument::*step)(QTextCursor*)) {
  QTextCursor c = textCursor();
  (document_.get()->*step)(&c);
  setTextCursor(c);
  ensureCursorVisible();
}

bool CQLTextBox::HasSelection() const { return textCursor().hasSelection(); }

void CQLTextBox::CopyTextToClipboard(const std::string& text) const {
  // Paragraph ends in the platform's form.
#ifdef _WIN32
  const QString lineEnd = QStringLiteral("\r\n");
#else
  const QString lineEnd = QStringLiteral("\n");
#endif
  QString t = NoteDocument::Normalised(qtbytes::FromUtf8(text));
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
    c.insertText(NoteDocument::Normalised(text));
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

CQLTextBox::FindResult CQLTextBox::FindNext(const search::Pattern& pattern, bool backward) {
  const QTextCursor c = textCursor();
  const textnav::Found found =
      textnav::FindNext(*document(), c.selectionStart(), c.selectionEnd(), pattern, backward);
  if (found.kind == textnav::Found::None) return FindResult::NotFound;
  SelectRange(found.start, found.end - found.start);
  return found.kind == textnav::Found::Wrapped ? FindResult::Wrapped : FindResult::Found;
}

void CQLTextBox::SelectAll() {
  // The line at the top of the box stays there.
  const int v = verticalScrollBar()->value();
  const int h = horizontalScrollBar()->value();
  selectAll();
  verticalScrollBar()->setValue(v);
  horizontalScrollBar()->setValue(h);
}

void CQLTextBox::insertFromMimeData(const QMimeData* source) {
  // Dropped or middle-click text: plain text only, as a paste takes it.
  if (source == nullptr || !source->hasText() || isReadOnly()) return;
  EditSplittingJoined([this, source] {
    QTextCursor c = textCursor();
    c.insertText(NoteDocument::Normalised(source->text()));
    setTextCursor(c);
  });
}

QMimeData* CQLTextBox::createMimeDataFromSelection() const {
  // The text as copying gives it: Qt's own form turns no-break spaces into
  // spaces, which a drag within the note would then write back.
  auto* data = new QMimeData;
  data->setText(document_->WithLineEnds(textCursor().selectedText(), QStringLiteral("\n")));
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
  if (LentToAMenu(event) && focused_) return;
  focused_ = true;
  NoteActions::ReloadIfChanged(*this);
}

void CQLTextBox::focusOutEvent(QFocusEvent* event) {
  QPlainTextEdit::focusOutEvent(event);
  if (LentToAMenu(event)) return;
  focused_ = false;
}

int CQLTextBox::CharAtPoint(const QPoint& point) const {
  // cursorForPosition gives the nearest caret place; the character under the
  // point is the one after it, or before it when the point is left of the caret.
  const QTextCursor c = cursorForPosition(point);
  int p = c.position();
  if (point.x() < cursorRect(c).x() && p > c.block().position() &&
      document()->characterAt(p - 1) != QChar(0x2028))
    --p;
  return p;
}

void CQLTextBox::mousePressEvent(QMouseEvent* event) {
  const QPoint point = event->position().toPoint();
  if (event->button() != Qt::RightButton) setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton) {
    const auto link = document_->Links().Holding(CharAtPoint(point));
    if (link.first >= 0) {
      linkStart_ = link.first;
      linkEnd_ = link.second;
    }
  }
  if (event->button() == Qt::RightButton) {
    // The context menu comes through contextMenuEvent; the text never sees the press.
    event->accept();
    return;
  }
  if (document_->JoinedLines() && event->button() == Qt::LeftButton && doubleClick_.isValid() &&
      doubleClick_.elapsed() < QApplication::doubleClickInterval() &&
      (point - doubleClickAt_).manhattanLength() < QApplication::startDragDistance()) {
    // Qt's triple click selects the paragraph; here that is the line and its end,
    // as in a note loaded one line to a paragraph.
    doubleClick_.invalidate();
    const textnav::Line line = textnav::LineAround(*document(), cursorForPosition(point).position());
    QTextCursor c(document());
    c.setPosition(line.start);
    c.setPosition(line.end, QTextCursor::KeepAnchor);
    setTextCursor(c);
    event->accept();
    return;
  }
  if (event->button() == Qt::LeftButton && !textCursor().hasSelection())
    dragAnchor_ = cursorForPosition(point).position();
  QPlainTextEdit::mousePressEvent(event);
}

void CQLTextBox::mouseMoveEvent(QMouseEvent* event) {
  if (dragAnchor_ >= 0 && (event->buttons() & Qt::LeftButton)) {
    // Character by character from the press point, not word by word.
    const int p = cursorForPosition(event->position().toPoint()).position();
    QTextCursor c(document());
    c.setPosition(std::min(dragAnchor_, document()->characterCount() - 1));
    c.setPosition(p, QTextCursor::KeepAnchor);
    setTextCursor(c);
    ensureCursorVisible();
    event->accept();
    return;
  }
  QPlainTextEdit::mouseMoveEvent(event);
}

void CQLTextBox::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) dragAnchor_ = -1;
  QPlainTextEdit::mouseReleaseEvent(event);
}

void CQLTextBox::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    const auto link = document_->Links().Holding(CharAtPoint(event->position().toPoint()));
    if (link.first >= 0) {
      // Opens the link once; no word gets selected.
      event->accept();
      ActivateLink(GetTextRange(link.first, link.second));
      return;
    }
  }
  if (event->button() == Qt::LeftButton) {
    doubleClick_.start();
    doubleClickAt_ = event->position().toPoint();
  }
  QPlainTextEdit::mouseDoubleClickEvent(event);
}

void CQLTextBox::contextMenuEvent(QContextMenuEvent* event) {
  event->accept();
  if (boxName_ != "textBox1" && boxName_ != "textBox2") return;
  // From the keyboard: just above and left of the box's corner.
  const QPoint at = event->reason() == QContextMenuEvent::Keyboard ? mapToGlobal(QPoint(-1, -1))
                                                                   : event->globalPos();
  emit contextMenuRequested(at);
}

void CQLTextBox::keyPressEvent(QKeyEvent* event) {
  const int key = event->key();
  if (event->modifiers() & Qt::ShiftModifier) {
    if (key == Qt::Key_Left || key == Qt::Key_Up || key == Qt::Key_Right || key == Qt::Key_Down) {
      if (!textCursor().hasSelection()) keyAnchor_ = textCursor().position();
    }
    if (key == Qt::Key_Down) {
      // Exactly one display line, keeping the moving end's column.
      const QTextCursor c = textCursor();
      const int moving = c.selectionStart() == keyAnchor_ ? c.selectionEnd() : c.selectionStart();
      const int target = textnav::LineBelow(*document(), moving);
      if (target >= 0) {
        QTextCursor to(document());
        to.setPosition(std::min(keyAnchor_, document()->characterCount() - 1));
        to.setPosition(target, QTextCursor::KeepAnchor);
        setTextCursor(to);
        ensureCursorVisible();
      }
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

void CQLTextBox::resizeEvent(QResizeEvent* event) {
  QPlainTextEdit::resizeEvent(event);
  if (bar_->IsShown()) PlaceBar();
  // A new width has Qt lay the note out again from nothing.
  if (event->size().width() != event->oldSize().width()) document_->CountJoinedLines();
}

void CQLTextBox::paintEvent(QPaintEvent* event) {
  // Marks asked for since the last paint are drawn with it, not a frame later.
  marks_->UpdateIfPending();
  QPlainTextEdit::paintEvent(event);
  marks_->PaintBesideComposition(event->region());
}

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
  emit linkActivated(text, document_->Path(), kind);
}

void CQLTextBox::OpenLinkAtSelection() {
  const QTextCursor c = textCursor();
  const int start = c.selectionStart(), end = c.selectionEnd();
  if (start < linkStart_ || linkEnd_ < end)
    ActivateLink(GetTextRange(start, end));
  else
    ActivateLink(GetTextRange(linkStart_, linkEnd_));
}

bool CQLTextBox::CanOpenLink() const {
  const QTextCursor c = textCursor();
  const int start = c.selectionStart(), end = c.selectionEnd();
  if (start >= linkStart_ && end <= linkEnd_) return true;
  return start < end;
}

void CQLTextBox::SetTextFont(const TextFont& font) {
  textFont_ = font;
  ApplyFont();
}

void CQLTextBox::ApplyFont() {
  const bool modified = IsModified();
  setFont(fontconv::ToQFont(textFont_.format));
  QPalette p = palette();
  p.setColor(QPalette::Text, fontconv::ToQColor(textFont_.format.textColor));
  setPalette(p);
  SetModified(modified);
}


void CQLTextBox::inputMethodEvent(QInputMethodEvent* event) {
  const auto handle = [this, event] {
    document_->FollowInputMethod(textCursor().block(), textCursor().position(),
                                 [this, event] { QPlainTextEdit::inputMethodEvent(event); });
  };
  if (!event->commitString().isEmpty() || event->replacementLength() != 0)
    EditSplittingJoined(handle);
  else
    handle();
}

// ---------------------------------------------------------------- links

void CQLTextBox::ShowLinks(bool on) {
  linksShown_ = on;
  document_->SetLinksShown(on);
  if (on) document_->MarkLinks(cursorForPosition(viewport()->rect().bottomRight()).block().blockNumber());
}

void CQLTextBox::RefreshLinks() {
  if (!linksShown_) return;
  document_->RefreshLinks();
  document_->MarkLinks(cursorForPosition(viewport()->rect().bottomRight()).block().blockNumber());
}

// ---------------------------------------------------------------- the bar

void CQLTextBox::PlaceBar() {
  // Above the text and as wide as it: the scroll bar runs beside the bar,
  // never over its end. Placed again whenever the view's width changes (the
  // scroll bar comes or goes: resizeEvent sees the viewport's resizes too).
  const QRect view = viewport()->geometry();
  int height = 0;
  if (bar_->IsShown()) {
    height = bar_->heightForWidth(view.width());
    if (height < 0) height = bar_->sizeHint().height();
  }
  setViewportMargins(0, height, 0, 0);
  if (bar_->IsShown()) bar_->setGeometry(view.x(), frameWidth(), view.width(), height);
}
